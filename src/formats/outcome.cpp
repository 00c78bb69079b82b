/*
 * Builds failure texts from system error numbers and groups digits for messages.
 */
#include "formats/outcome.h"

#include <cstring>

namespace vantrixer {

Outcome Outcome::systemFailure(Failure kind, const char* what, int errorNumber)
{
    return failure(kind, std::string(what) + ": " + std::strerror(errorNumber));
}

std::string groupedNumber(unsigned long long value)
{
    std::string digits = std::to_string(value);
    // Goes right to left so insertions don't shift later positions: 1234567 gets commas at 4, then
    // 1.
    for (auto at = static_cast<long>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    }
    return digits;
}

}  // namespace vantrixer
