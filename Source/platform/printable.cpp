/*
 * Both public functions step through the bytes with the same decoder and the same test, so what
 * one reports as disguising the other writes as an escape.
 */
#include "printable.h"

namespace {
bool disguises(char32_t c) {
    return c == 0x061C || c == 0x180E || c == 0x200B || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
           (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

// The character of two or three bytes that starts at `i` (every one that
// disguises is of those), and its length in `size`; 0 for anything else.
char32_t characterAt(const std::string& text, size_t i, size_t& size) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const auto follows = [&](size_t k) { return k < text.size() && (byte(k) & 0xC0) == 0x80; };
    const unsigned char c = byte(i);
    if ((c & 0xE0) == 0xC0 && follows(i + 1)) {
        size = 2;
        return (char32_t(c & 0x1F) << 6) | (byte(i + 1) & 0x3F);
    }
    if ((c & 0xF0) == 0xE0 && follows(i + 1) && follows(i + 2)) {
        size = 3;
        // E2 80 AE gives 0x2000 | 0 | 0x2E = 0x202E.
        return (char32_t(c & 0x0F) << 12) | (char32_t(byte(i + 1) & 0x3F) << 6) |
               (byte(i + 2) & 0x3F);
    }
    // Stray, cut-off and four-byte sequences advance one byte at a time, so the callers' loops
    // always move on.
    size = 1;
    return 0;
}
} // namespace

std::string printable(const std::string& text, size_t longest) {
    const char* digits = "0123456789abcdef";
    std::string out;
    size_t i = 0;
    // `longest` counts bytes read, not written: escapes can make the result longer, and a
    // three-byte character starting just below the limit is still taken whole.
    while (i < text.size() && i < longest) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t size = 1;
        const char32_t wide = c >= 0x80 ? characterAt(text, i, size) : 0;
        if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else if (disguises(wide)) {
            out += "\\u";
            // Four digits are enough, since disguises accepts nothing above 0xFFFB.
            for (int shift = 12; shift >= 0; shift -= 4) {
                out += digits[(wide >> shift) & 15];
            }
        } else {
            out.append(text, i, size);
        }
        i += size;
    }
    return i < text.size() ? out + "..." : out;
}

char32_t disguisingCharacter(const std::string& text, size_t& at) {
    for (size_t i = 0; i < text.size();) {
        size_t size = 1;
        const char32_t c = characterAt(text, i, size);
        // The 0 for undecoded bytes is not disguising, so the scan passes them; `at` stays
        // untouched unless something is found.
        if (disguises(c)) {
            at = i;
            return c;
        }
        i += size;
    }
    return 0;
}
