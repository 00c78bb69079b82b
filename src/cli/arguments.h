#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrixer::cli {

struct OptionSpec {
    std::string_view longName;  // without the leading "--"
    char shortName;             // 0 when there is none
    bool takesValue;
    std::string_view valueName = {};    // what the help calls the value: FILE, DIR, N
    std::string_view description = {};  // the help's text for it, lines split by '\n'
};

// A value that names a file or a folder (checked for an unexpanded ~, completed as a path).
inline bool namesPath(const OptionSpec& option)
{
    return option.valueName == "FILE" || option.valueName == "DIR";
}

struct ParsedArguments {
    std::vector<std::string> operands;
    std::map<std::string, std::string, std::less<>> values;  // by long name; the last one wins
    std::set<std::string, std::less<>> flags;                 // by long name

    bool has(std::string_view name) const { return flags.count(name) != 0 || values.count(name) != 0; }
    std::optional<std::string> value(std::string_view name) const;
};

// GNU-style: "--name value", "--name=value", "-x value", "-xVALUE", bundled short flags, and
// "--" ending the options (so that a file named "-game.sgm" can be given).
// On a mistake returns nothing and sets `error` to a sentence for the user; an unknown long
// option names the nearest known one.
std::optional<ParsedArguments> parseArguments(std::span<const std::string> arguments,
                                              std::span<const OptionSpec> options, std::string& error);

}  // namespace vantrixer::cli
