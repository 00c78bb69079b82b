/*
 * Copies text byte by byte and writes control characters as visible hex escapes. Other bytes pass
 * through unchanged.
 */
#include "convert/shown_text.h"

#include <cstdio>

namespace vantrixer {
namespace {

void appendEscaped(std::string& shown, unsigned char byte)
{
    // An escape such as \x1B takes four characters and the closing null, so eight bytes are
    // enough.
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    shown += escaped;
}

}  // namespace

std::string terminalSafe(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c0 = byte < 0x20 || byte == 0x7F;
        // U+0080 to U+009F: 0xC2 followed by 0x80 to 0x9F.
        const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c0) {
            appendEscaped(shown, byte);
        } else if (c1) {
            // Both bytes are escaped and the index moves past the second: C2 9B becomes \xC2\x9B,
            // while C2 A9, a printable character, is copied as it is.
            appendEscaped(shown, byte);
            appendEscaped(shown, static_cast<unsigned char>(text[++i]));
        } else {
            shown += text[i];
        }
    }
    return shown;
}

}  // namespace vantrixer
