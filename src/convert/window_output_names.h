#pragma once

#include <optional>
#include <string>

namespace vantrixer {

// The window names its output by counting characters, whatever the chosen name ends with:
// the last five give way to ".sv0" (game1.sgm -> game.sv0, game.sgm -> gam.sv0) and the last
// four to "1.sgm" (game.sv0 -> game1.sgm), so the two undo each other. Characters, not bytes:
// a UTF-8 name is never cut inside a character. Nothing for a name too short for its rule.
inline constexpr std::size_t sv0RuleReplaces = 5;
inline constexpr std::size_t sgmRuleReplaces = 4;

std::optional<std::string> sv0NameFor(const std::string& chosenName);
std::optional<std::string> sgmNameFor(const std::string& chosenName);

}  // namespace vantrixer
