/*
 * Builds the wording that failure reasons use: system error text, hexadecimal values and grouped
 * decimals.
 */
#include "state/outcome.h"

#include <cstdio>
#include <cstring>

namespace vantrixer {

Outcome Outcome::systemFailure(Failure kind, const char* what, int errorNumber)
{
    return failure(kind, std::string(what) + ": " + std::strerror(errorNumber));
}

std::string hexValue(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
    return text;
}

std::string groupedNumber(unsigned long long value)
{
    std::string digits = std::to_string(value);
    // Going from the right keeps the positions still to come valid: 731738 gets a comma at 3, then
    // the loop ends at 0.
    for (auto at = static_cast<long>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    }
    return digits;
}

}  // namespace vantrixer
