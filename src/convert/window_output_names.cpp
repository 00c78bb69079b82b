/*
 * Cuts a fixed count of UTF-8 characters off the chosen name's end and appends the new ending.
 */
#include "convert/window_output_names.h"

namespace vantrixer {
namespace {

bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// `name` without its last `count` characters; nothing when it has fewer.
std::optional<std::string> withoutLastCharacters(const std::string& name, std::size_t count)
{
    std::size_t end = name.size();
    for (std::size_t removed = 0; removed < count; ++removed) {
        // Tested before each step, so a name of exactly `count` characters yields an empty stem,
        // not nothing.
        if (end == 0) {
            return std::nullopt;
        }
        --end;
        // Backs up to the lead byte, so both bytes of "é" (C3 A9) count as one character.
        while (end > 0 && isContinuationByte(name[end])) {
            --end;
        }
    }
    return name.substr(0, end);
}

}  // namespace

std::optional<std::string> sv0NameFor(const std::string& chosenName)
{
    auto stem = withoutLastCharacters(chosenName, sv0RuleReplaces);
    if (!stem) {
        return std::nullopt;
    }
    return *stem + ".sv0";
}

std::optional<std::string> sgmNameFor(const std::string& chosenName)
{
    auto stem = withoutLastCharacters(chosenName, sgmRuleReplaces);
    // An empty stem passes: ".sv0" gives "1.sgm".
    if (!stem) {
        return std::nullopt;
    }
    return *stem + "1.sgm";
}

}  // namespace vantrixer
