/*
 * Forwards the commands' text to the terminalSafe of the enclosing namespace.
 */
#include "cli/terminal_text.h"

#include "convert/shown_text.h"

namespace vantrixer::cli {

std::string terminalSafe(std::string_view text)
{
    return vantrixer::terminalSafe(text);
}

}  // namespace vantrixer::cli
