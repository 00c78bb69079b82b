#include "cli/suggestions.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace vantrixer::cli {
namespace {

char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Edits from one name to the other, a swap of neighbours counting as one: "tosv0" is one
// from "to-sv0", "froce" one from "force".
std::size_t editDistance(std::string_view a, std::string_view b)
{
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1])) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// Short names are one edit from many others: allow more edits only as names get longer.
std::size_t tolerance(std::string_view name)
{
    return name.size() <= 4 ? 1 : name.size() <= 8 ? 2 : 3;
}

}  // namespace

std::string didYouMean(std::string_view typed, std::span<const std::string_view> known, std::string_view prefix)
{
    std::size_t best = tolerance(typed) + 1;
    std::vector<std::string_view> nearest;
    for (const std::string_view name : known) {
        const std::size_t distance = editDistance(typed, name);
        if (distance < best) {
            best = distance;
            nearest.clear();
        }
        if (distance == best) {
            nearest.push_back(name);
        }
    }
    // A name cut short is what was meant too: "extract", "--out".
    if (nearest.empty() && typed.size() >= 2) {
        for (const std::string_view name : known) {
            if (name.size() > typed.size() && editDistance(typed, name.substr(0, typed.size())) == 0) {
                nearest.push_back(name);
            }
        }
    }
    if (nearest.empty()) {
        return {};
    }
    std::string text = "; did you mean ";
    for (std::size_t i = 0; i < nearest.size(); ++i) {
        text += i == 0 ? "" : i + 1 == nearest.size() ? " or " : ", ";
        text += "'" + std::string(prefix) + std::string(nearest[i]) + "'";
    }
    return text + "?";
}

}  // namespace vantrixer::cli
