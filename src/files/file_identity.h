#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vantrixer {

// "-" as a file name: standard input where a file is read, standard output where one is
// written. Any other spelling ("./-") is a file of that name.
bool isStandardStream(const std::filesystem::path& name);

enum class StreamRole { input, output };

// Which file a name leads to, after every link: two names are the same file exactly when
// their identities are equal, however they are spelled (hard links included).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t node = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Nothing when the name leads to no regular file. "-" is the standard stream of `role`.
std::optional<FileIdentity> identifyFile(const std::filesystem::path& name, StreamRole role);

// Whether writing to `name` writes to this process's standard output: "-", or a name such as
// /dev/stdout that leads to the same open file.
bool isStandardOutput(const std::filesystem::path& name);

bool standardOutputIsTerminal();

}  // namespace vantrixer
