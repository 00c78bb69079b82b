#pragma once

// The checks every front end makes before it writes an output: that it replaces nothing it
// should keep, and none of the files it reads.

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace vantrixer {

// An existing output is kept unless --force, as gzip does; the refusal as a sentence.
std::optional<std::string> refusalToReplace(const std::filesystem::path& output, bool force);

// A file a command reads, and what it is to the user ("the save state", "the cartridge image").
struct NamedInput {
    std::filesystem::path file;  // empty: not given
    const char* role;
};

// An output that is one of the inputs, however spelled (links, "..", hard links, "-" for a
// redirected standard stream), is refused with or without --force: the sentence.
std::optional<std::string> refusalToOverwriteInput(const std::filesystem::path& output,
                                                   std::span<const NamedInput> inputs);

// Binary data (`what`: "a save state", "a picture") bound for standard output while that is a
// terminal would only garble it: the refusal as a sentence.
std::optional<std::string> refusalToWriteTerminal(const std::filesystem::path& output, const char* what);

}  // namespace vantrixer
