#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace vantrixer {

// A whole number from `least` to `most` written in plain digits (no sign; leading zeros
// change nothing, so "02" and "016" are 2 and 16); nothing for anything else. Every front
// end reads its numbers this way.
inline std::optional<unsigned> parseWholeNumber(std::string_view text, unsigned least, unsigned most)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    text.remove_prefix(std::min(text.find_first_not_of('0'), text.size() - 1));
    if (text.size() > std::to_string(most).size()) {
        return std::nullopt;
    }
    const auto value = static_cast<unsigned>(std::stoul(std::string(text)));
    if (value < least || value > most) {
        return std::nullopt;
    }
    return value;
}

}  // namespace vantrixer
