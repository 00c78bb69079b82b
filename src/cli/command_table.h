#pragma once

#include "cli/arguments.h"
#include "cli/cli.h"

#include <span>
#include <string>
#include <string_view>

namespace vantrixer::cli {

using CommandHandler = int (*)(std::span<const std::string> arguments, const Console& console);

// A subcommand: what the general help lists, its own help and options, and what runs it.
struct Command {
    std::string_view name;
    std::string_view synopsis;  // operands and main options, as the general help lists them
    std::string_view summary;   // one line
    std::string_view about;     // the help's head: the usage line and what the command does
    std::span<const OptionSpec> options;  // in the help's order, -h and -V last
    std::size_t optionColumn;   // where the options' texts start in the help
    std::string_view notes;     // the help's tail
    CommandHandler run;
};

// Every subcommand, in the general help's order.
std::span<const Command> commands();
// The command called `name`, or nothing.
const Command* findCommand(std::string_view name);

}  // namespace vantrixer::cli
