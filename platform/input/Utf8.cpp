/*
 * Converts between UTF-8 bytes and code points, with U+FFFD standing in for what is not a
 * character. length, prefix and popBack find character boundaries by stepping decode forward from
 * byte 0, so they agree on how malformed bytes are counted, and their cost grows with the text
 * they walk.
 */
#include "platform/input/Utf8.h"

namespace bm::utf8 {

// The caller must pass an index below text.size(), because the lead byte is read before any length
// check.
char32_t decode(std::string_view text, std::size_t& index) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(index);
    if (c < 0x80) {
        ++index;
        return c;
    }
    int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || index + static_cast<std::size_t>(extra) >= text.size()) {
        ++index;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload, 4 bits when extra is 2. E2 82 AC builds up as 0x2,
    // 0x82, 0x20AC.
    char32_t cp = c & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = byte(index + static_cast<std::size_t>(k));
        if ((cc & 0xC0) != 0x80) {
            ++index;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3Fu);
    }
    // Moving index before the range check consumes an overlong or surrogate sequence whole, as a
    // single U+FFFD.
    index += static_cast<std::size_t>(extra) + 1;
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0xFFFD;
    return cp;
}

void append(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::size_t length(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();) {
        decode(text, i);
        ++n;
    }
    return n;
}

std::string prefix(std::string_view text, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < text.size(); ++n) decode(text, i);
    return std::string(text.substr(0, i));
}

void popBack(std::string& text) {
    if (text.empty()) return;
    std::size_t last = 0;
    for (std::size_t i = 0; i < text.size();) {
        // last trails i by one decoded character, so it ends at the start of the final one.
        last = i;
        decode(text, i);
    }
    text.erase(last);
}

}  // namespace bm::utf8
