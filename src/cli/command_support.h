#pragma once

#include "cli/arguments.h"
#include "cli/cli.h"
#include "convert/output_checks.h"
#include "convert/whole_number.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrixer::cli {

// What a subcommand does first: parse its options, or show its help. Nothing is returned
// when the command is done already (help shown, or a usage error reported); `exitStatus`
// then holds its status.
struct ParsedCommand {
    std::optional<ParsedArguments> arguments;
    int exitStatus = exitSuccess;
};

// How many operands a command takes: at least one, or a count it checks itself.
enum class OperandRule { atLeastOne, counted };

// `checkOptions` judges the option values before the operands are counted, so that a value
// mistaken for an option's (`--scale game1.sgm`) is named rather than "no input file given".
using OptionCheck = std::function<std::optional<std::string>(const ParsedArguments&)>;

// `command` is a name in the command table, which gives its options and help. -h and -V
// are answered here for every command, and a path left with an unexpanded ~ is refused.
ParsedCommand parseCommand(std::span<const std::string> arguments, const char* command, const Console& console,
                           OperandRule operands = OperandRule::atLeastOne, const OptionCheck& checkOptions = {});


// "-" names no file to form an output name from, so it needs -o: the usage mistake.
std::optional<std::string> streamUsageMistake(std::span<const std::string> inputs,
                                              const std::optional<std::string>& output);

// `-o -` with a terminal as standard output: binary data (`what`) would only garble it.
std::optional<std::string> refusalToWriteTerminal(const std::optional<std::string>& output,
                                                  const char* what = "a save state");

// "1" to "10"; nothing for anything else.
std::optional<int> parseSlot(const std::string& text);

// -j N: a whole number of parallel conversions from 1 to 1,024; nothing for anything else.
std::optional<unsigned> parseJobCount(const std::string& text);
unsigned defaultJobCount();

// Makes `folder` and the folders above it that are missing, adding those it made to `made`,
// deepest first. What went wrong, if anything (then nothing made stays): the system's words.
std::optional<std::string> makeFolders(const std::filesystem::path& folder,
                                       std::vector<std::filesystem::path>& made);

// The folder an output FILE of -o goes into, made if it is missing as --out-dir's is (its
// sentence names `output`). Nothing to make for standard output, nor for a name that ends
// in a separator, which is a folder and refused as the output.
std::optional<std::string> makeOutputFolder(const std::filesystem::path& output,
                                            std::vector<std::filesystem::path>& made);

// The folders of an output: --out-dir's, or the folder -o's file goes into, made if missing
// and added to `made`; the error line when one cannot be made.
std::optional<std::string> makeOutputFolders(const std::optional<std::filesystem::path>& outDir,
                                             const std::optional<std::filesystem::path>& output,
                                             std::vector<std::filesystem::path>& made);

// Removes the folders `made` again, deepest first, as long as nothing went into them.
void removeFoldersLeftEmpty(const std::vector<std::filesystem::path>& made);

}  // namespace vantrixer::cli
