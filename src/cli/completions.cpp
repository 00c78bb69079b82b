/*
 * Builds three shell scripts as strings, for bash, zsh and fish, from the table that commands()
 * returns. Each public function walks the table command by command and option by option, and lets
 * valueKind decide what a shell may offer as an option's value. Small helpers turn table texts
 * into word lists, case patterns and quoted strings; since each shell escapes differently, the
 * quoting is chosen per script. No state is kept between calls and nothing is written to disk.
 */
#include "cli/completions.h"

#include "cli/command_table.h"

#include <string_view>

namespace vantrixer::cli {
namespace {

// What may follow an option: nothing for a plain switch, a path, one of a fixed list of words, or
// (other) a value that is required but cannot be suggested.
enum class ValueKind { none, file, folder, choice, other };

// The kind is read from the placeholder that the help prints, so wording matters: FILE and DIR
// must match exactly, and a new spelling such as PATH would fall to `other` and lose path
// completion.
ValueKind valueKind(const OptionSpec& option)
{
    if (!option.takesValue) {
        return ValueKind::none;
    }
    if (option.valueName == "FILE") {
        return ValueKind::file;
    }
    if (option.valueName == "DIR") {
        return ValueKind::folder;
    }
    // A bar marks a list: "eeprom|sram|flash" is a choice, while a placeholder without one is
    // `other`.
    return option.valueName.find('|') != std::string_view::npos ? ValueKind::choice : ValueKind::other;
}

// "eeprom|sram|flash" -> "eeprom sram flash"
std::string choices(const OptionSpec& option)
{
    // The scripts split the result at spaces, so a choice must not contain one itself.
    std::string words(option.valueName);
    for (char& c : words) {
        c = c == '|' ? ' ' : c;
    }
    return words;
}

// A help text of several lines, as one.
std::string oneLine(std::string_view text)
{
    // Each line break becomes exactly one space, so spaces that follow a break stay in the text as
    // well.
    std::string line(text);
    for (char& c : line) {
        c = c == '\n' ? ' ' : c;
    }
    return line;
}

// Puts `escape` in front of each character of `text` that occurs in `characters`; the character
// itself stays. With ":" and a backslash, "a:b" becomes "a\:b".
std::string replaced(std::string_view text, std::string_view characters, std::string_view escape)
{
    std::string out;
    for (const char c : text) {
        if (characters.find(c) != std::string_view::npos) {
            out += escape;
        }
        out += c;
    }
    return out;
}

// A text inside single quotes, for bash and zsh.
std::string quotedForSh(std::string_view text)
{
    // Inside single quotes sh knows no escape at all, so a quote has to close the string, add an
    // escaped quote and open it again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// Names in table order with one space between them. "help" is not added here; the scripts offer it
// separately.
std::string commandNames()
{
    std::string names;
    for (const Command& command : commands()) {
        names += (names.empty() ? "" : " ") + std::string(command.name);
    }
    return names;
}

// Every word is added with a space before it, and the first space is cut off at the end. The
// command needs at least one option, because substr(1) of an empty string throws.
std::string optionWords(const Command& command)
{
    std::string words;
    for (const OptionSpec& option : command.options) {
        if (option.shortName != 0) {
            words += std::string(" -") + option.shortName;
        }
        words += " --" + std::string(option.longName);
    }
    return words.substr(1);
}

// "-o|--output" as a case pattern, for the options whose value is of `kind`.
std::string casePattern(const Command& command, ValueKind kind, const OptionSpec* only = nullptr)
{
    // Every spelling gets a leading bar and the first bar is dropped: "|-o|--output" becomes
    // "-o|--output". The result is empty when no option fits, and a caller must then leave out the
    // branch, since bash rejects a case branch without a pattern. `only` is compared by address,
    // so it must point into command.options and not at a copy.
    std::string pattern;
    for (const OptionSpec& option : command.options) {
        if (valueKind(option) != kind || (only != nullptr && &option != only)) {
            continue;
        }
        if (option.shortName != 0) {
            pattern += std::string("|-") + option.shortName;
        }
        pattern += "|--" + std::string(option.longName);
    }
    return pattern.empty() ? pattern : pattern.substr(1);
}

}  // namespace

std::string bashCompletion()
{
    // The script takes the first word without a leading dash as the command and offers command
    // names until there is one. For --output=ga bash passes the words --output, = and ga, so the
    // option is two words back; with nothing after the = the current word is the = itself and has
    // to be emptied.
    std::string script =
        "# bash completion for vantrixer-cli, made from its command table.\n"
        "_vantrixer_cli_files()\n"
        "{\n"
        "    compopt -o filenames 2>/dev/null\n"
        "    mapfile -t COMPREPLY < <(compgen \"$1\" -- \"$2\")\n"
        "}\n"
        "\n"
        "_vantrixer_cli()\n"
        "{\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} option=${COMP_WORDS[COMP_CWORD-1]} command= i\n"
        "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        "        if [[ ${COMP_WORDS[i]} != -* ]]; then\n"
        "            command=${COMP_WORDS[i]}\n"
        "            break\n"
        "        fi\n"
        "    done\n"
        "    if [[ -z $command ]]; then\n"
        "        mapfile -t COMPREPLY < <(compgen -W " +
        quotedForSh(commandNames() + " help -h --help -V --version") +
        " -- \"$cur\")\n"
        "        return\n"
        "    fi\n"
        "    # bash splits --name=value at the =\n"
        "    if [[ $cur == = ]]; then\n"
        "        cur=\n"
        "    elif [[ $option == = ]]; then\n"
        "        option=${COMP_WORDS[COMP_CWORD-2]}\n"
        "    fi\n"
        "    case $command in\n"
        "    help)\n"
        "        mapfile -t COMPREPLY < <(compgen -W " +
        quotedForSh(commandNames()) +
        " -- \"$cur\")\n"
        "        return\n"
        "        ;;\n";
    // The inner case looks at the word before the cursor. Each of its branches returns, so the
    // code after it runs only when that word does not ask for a value.
    for (const Command& command : commands()) {
        script += "    " + std::string(command.name) + ")\n        case $option in\n";
        if (const std::string files = casePattern(command, ValueKind::file); !files.empty()) {
            script += "        " + files + ") _vantrixer_cli_files -f \"$cur\"; return ;;\n";
        }
        if (const std::string folders = casePattern(command, ValueKind::folder); !folders.empty()) {
            script += "        " + folders + ") _vantrixer_cli_files -d \"$cur\"; return ;;\n";
        }
        // Options with choices get a branch each, because each has its own word list; file and
        // folder options can share one.
        for (const OptionSpec& option : command.options) {
            if (valueKind(option) == ValueKind::choice) {
                script += "        " + casePattern(command, ValueKind::choice, &option) +
                          ") mapfile -t COMPREPLY < <(compgen -W " + quotedForSh(choices(option)) +
                          " -- \"$cur\"); return ;;\n";
            }
        }
        // Returning without matches keeps the script from offering file names where, say, a number
        // is expected.
        if (const std::string others = casePattern(command, ValueKind::other); !others.empty()) {
            script += "        " + others + ") return ;;\n";
        }
        // A word that starts with a dash gets the command's options; any other leaves the case and
        // reaches the file completion at the end of the script.
        script += "        esac\n"
                  "        if [[ $cur == -* ]]; then\n"
                  "            mapfile -t COMPREPLY < <(compgen -W " +
                  quotedForSh(optionWords(command)) +
                  " -- \"$cur\")\n"
                  "            return\n"
                  "        fi\n"
                  "        ;;\n";
    }
    script +=
        "    *) return ;;\n"
        "    esac\n"
        "    _vantrixer_cli_files -f \"$cur\"\n"
        "}\n"
        "complete -F _vantrixer_cli vantrixer-cli\n";
    return script;
}

std::string zshCompletion()
{
    // _describe splits name and summary at a colon, so colons within the summary are escaped.
    const auto described = [](std::string_view name, std::string_view summary) {
        return quotedForSh(std::string(name) + ":" + replaced(summary, ":", "\\"));
    };
    std::string list;
    for (const Command& command : commands()) {
        list += "    " + described(command.name, command.summary) + "\n";
    }
    // In the `argument` state the double colon of '*::argument' narrows $words to the arguments,
    // which makes $words[1] the command. "help" joins the list only in the `command` state, so
    // `help` does not offer itself. ret turns 0 once something was added.
    std::string script =
        "#compdef vantrixer-cli\n"
        "# zsh completion for vantrixer-cli, made from its command table.\n"
        "_vantrixer-cli()\n"
        "{\n"
        "  local curcontext=$curcontext state line ret=1\n"
        "  local -a commands=(\n" +
        list +
        "  )\n"
        "  _arguments -C \\\n"
        "    '(- *)'{-h,--help}'[show the help]' \\\n"
        "    '(- *)'{-V,--version}'[show the version]' \\\n"
        "    '1:command:->command' \\\n"
        "    '*::argument:->argument' && ret=0\n"
        "  case $state in\n"
        "  command)\n"
        "    commands+=('help:show the help of a command')\n"
        "    _describe -t commands command commands && ret=0\n"
        "    ;;\n"
        "  argument)\n"
        "    case $words[1] in\n"
        "    help) _describe -t commands command commands && ret=0 ;;\n";
    for (const Command& command : commands()) {
        script += "    " + std::string(command.name) + ")\n      _arguments -s -S";
        for (const OptionSpec& option : command.options) {
            // _arguments takes the description in square brackets, so brackets within it need a
            // backslash: "slot [1]" becomes "[slot \[1\]]".
            const std::string text = "[" + replaced(oneLine(option.description), "[]", "\\") + "]";
            std::string value;
            // The value part reads :message:action. The lone space as the action of `other` shows
            // the message and offers no matches.
            switch (valueKind(option)) {
            case ValueKind::none: break;
            case ValueKind::file: value = ":" + std::string(option.valueName) + ":_files"; break;
            case ValueKind::folder: value = ":" + std::string(option.valueName) + ":_directories"; break;
            case ValueKind::choice: value = ":type:(" + choices(option) + ")"; break;
            case ValueKind::other: value = ":" + std::string(option.valueName) + ": "; break;
            }
            // The = allows --output=x as well as --output x; the + on the short name likewise
            // allows -ox and -o x.
            const std::string longName = "--" + std::string(option.longName) + (option.takesValue ? "=" : "");
            script += " \\\n        ";
            if (option.shortName != 0) {
                const std::string shortName = std::string("-") + option.shortName + (option.takesValue ? "+" : "");
                // The list in parentheses withdraws both spellings once one is used. The braces
                // stay outside the quotes so that zsh expands them into two specifications, as in
                // '(-o --output)'{-o+,--output=}'[...]'.
                script += quotedForSh("(-" + std::string(1, option.shortName) + " --" + std::string(option.longName) +
                                      ")") +
                          "{" + shortName + "," + longName + "}" + quotedForSh(text + value);
            } else {
                script += quotedForSh(longName + text + value);
            }
        }
        script += " \\\n        '*:file:_files' && ret=0\n      ;;\n";
    }
    script +=
        "    esac\n"
        "    ;;\n"
        "  esac\n"
        "  return ret\n"
        "}\n"
        "_vantrixer-cli \"$@\"\n";
    return script;
}

std::string fishCompletion()
{
    // Unlike sh, fish has escapes within single quotes, for the backslash and the quote, so both
    // get a backslash: it's becomes 'it\'s'.
    const auto quoted = [](std::string_view text) { return "'" + replaced(text, "\\'", "\\") + "'"; };
    std::string script =
        "# fish completion for vantrixer-cli, made from its command table.\n"
        "complete -c vantrixer-cli -f\n"
        "complete -c vantrixer-cli -n __fish_use_subcommand -s h -l help -d 'show the help'\n"
        "complete -c vantrixer-cli -n __fish_use_subcommand -s V -l version -d 'show the version'\n"
        "complete -c vantrixer-cli -n __fish_use_subcommand -a help -d 'show the help of a command'\n"
        "complete -c vantrixer-cli -n '__fish_seen_subcommand_from help' -a " +
        quoted(commandNames()) + "\n";
    for (const Command& command : commands()) {
        const std::string when = " -n " + quoted("__fish_seen_subcommand_from " + std::string(command.name));
        script += "complete -c vantrixer-cli -n __fish_use_subcommand -a " + std::string(command.name) +
                  " -d " + quoted(command.summary) + "\n";
        // The -f at the top of the script turns file names off everywhere; -F brings them back
        // once this command has been typed.
        script += "complete -c vantrixer-cli" + when + " -F\n";
        for (const OptionSpec& option : command.options) {
            script += "complete -c vantrixer-cli" + when;
            if (option.shortName != 0) {
                script += std::string(" -s ") + option.shortName;
            }
            script += " -l " + std::string(option.longName);
            // -r demands a value, and -x is -r together with -f, so a folder, choice or other
            // value is not mixed with plain file names.
            switch (valueKind(option)) {
            case ValueKind::none: break;
            case ValueKind::file: script += " -r -F"; break;
            case ValueKind::folder: script += " -x -a '(__fish_complete_directories)'"; break;
            case ValueKind::choice: script += " -x -a " + quoted(choices(option)); break;
            case ValueKind::other: script += " -x"; break;
            }
            script += " -d " + quoted(oneLine(option.description)) + "\n";
        }
    }
    return script;
}

}  // namespace vantrixer::cli
