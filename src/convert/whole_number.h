#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrixer {

// A whole number from `least` to `most` written in plain digits (no sign, no more digits
// than `most` has); nothing for anything else. Every front end reads its numbers this way.
inline std::optional<unsigned> parseWholeNumber(std::string_view text, unsigned least, unsigned most)
{
    if (text.empty() || text.size() > std::to_string(most).size() ||
        text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const auto value = static_cast<unsigned>(std::stoul(std::string(text)));
    if (value < least || value > most) {
        return std::nullopt;
    }
    return value;
}

}  // namespace vantrixer
