/*
 * Copies the text byte by byte, escaping control characters and cutting with "..." once maxBytes
 * input bytes have passed.
 */
#include "misc/shown_text.h"

#include <cstdio>

namespace tq {

std::string ShownText(std::string_view text, size_t maxBytes) {
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const unsigned next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
        // The cut is tested only at a byte that is not a UTF-8 continuation byte, so a multi-byte
        // character is never split.
        if ((c & 0xC0) != 0x80 && i >= maxBytes) return shown + "...";
        // A C1 character is C2 followed by 80..9F. Its second byte is the one shown, so C2 85
        // becomes \x85, and both bytes are consumed.
        const bool c1 = c == 0xC2 && next >= 0x80 && next <= 0x9F;  // U+0080..U+009F
        if (c < 0x20 || c == 0x7F || c1) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c1 ? next : unsigned{c});
            shown += escaped;
            if (c1) ++i;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

}  // namespace tq
