/*
 * Sorts a command's argument strings into operands, valued options and flags, guided by a table of
 * option specs. One pass from left to right treats each argument as an operand, a long option or a
 * group of short ones, and an option that needs a value may consume the argument after it. Long
 * and short spellings end in the same store step, keyed by long name, so callers cannot tell which
 * was typed. The first mistake sets the error text and discards everything gathered so far.
 */
#include "cli/arguments.h"
#include "cli/suggestions.h"

#include <algorithm>

namespace vantrixer::cli {

// Empty both for an option that was not given and for a flag, since flags live in their own set;
// has() covers both.
std::optional<std::string> ParsedArguments::value(std::string_view name) const
{
    const auto found = values.find(name);
    if (found == values.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<ParsedArguments> parseArguments(std::span<const std::string> arguments,
                                              std::span<const OptionSpec> options, std::string& error)
{
    ParsedArguments parsed;
    const auto byLong = [&](std::string_view name) {
        return std::find_if(options.begin(), options.end(),
                            [&](const OptionSpec& option) { return option.longName == name; });
    };
    const auto byShort = [&](char name) {
        return std::find_if(options.begin(), options.end(),
                            [&](const OptionSpec& option) { return option.shortName == name; });
    };
    const auto store = [&](const OptionSpec& option, std::string value) {
        if (option.takesValue) {
            // Assignment, not insert, lets a repeated option replace its earlier value.
            parsed.values[std::string(option.longName)] = std::move(value);
        } else {
            parsed.flags.insert(std::string(option.longName));
        }
    };

    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The length test makes an empty string and a lone "-" operands, and keeps them out of the
        // option branches below.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            parsed.operands.push_back(argument);
            continue;
        }
        // Must come before the long-option test, which would otherwise look up an empty name.
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument.starts_with("--")) {
            const std::size_t equals = argument.find('=');
            // For "--rom=a.gba" the equals sign is at 5, so three characters from position 2 give
            // "rom".
            const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const auto option = byLong(name);
            if (option == options.end()) {
                std::vector<std::string_view> known;
                for (const OptionSpec& candidate : options) {
                    known.push_back(candidate.longName);
                }
                error = "unknown option '--" + name + "'" + didYouMean(name, known, "--");
                return std::nullopt;
            }
            if (!option->takesValue) {
                if (equals != std::string::npos) {
                    error = "option '--" + name + "' takes no value";
                    return std::nullopt;
                }
                store(*option, {});
            } else if (equals != std::string::npos) {
                // Only the first equals sign splits, so the value may contain more of them, and
                // "--name=" stores an empty value.
                store(*option, argument.substr(equals + 1));
            } else if (i + 1 < arguments.size()) {
                // The next argument is taken as it stands, even when it starts with a dash;
                // advancing i keeps the loop from reading it again.
                store(*option, arguments[++i]);
            } else {
                error = "option '--" + name + "' needs a value";
                return std::nullopt;
            }
            continue;
        }
        for (std::size_t at = 1; at < argument.size(); ++at) {
            const auto option = byShort(argument[at]);
            if (option == options.end()) {
                error = std::string("unknown option '-") + argument[at] + "'";
                return std::nullopt;
            }
            if (!option->takesValue) {
                store(*option, {});
                continue;
            }
            // With a flag q and a valued option o, "-qofile" stores q, then "file" for o.
            if (at + 1 < argument.size()) {
                store(*option, argument.substr(at + 1));
            } else if (i + 1 < arguments.size()) {
                store(*option, arguments[++i]);
            } else {
                error = std::string("option '-") + argument[at] + "' needs a value";
                return std::nullopt;
            }
            break;
        }
    }
    return parsed;
}

}  // namespace vantrixer::cli
