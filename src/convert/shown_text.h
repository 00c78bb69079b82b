#pragma once

#include <string>
#include <string_view>

namespace vantrixer {

// Text from outside the program (file names, titles) as it may reach a terminal: control
// characters, which could move the cursor, clear the screen or start an escape sequence,
// are written as \xNN; so are the two-byte UTF-8 forms of the C1 controls. Letters of any
// script stay as they are. Every front end that prints names shows them this way.
std::string terminalSafe(std::string_view text);

}  // namespace vantrixer
