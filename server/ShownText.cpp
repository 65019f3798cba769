/*
 * Filters a byte string in one pass: each round decodes the UTF-8 sequence at i, then copies it
 * unchanged or drops it. Dropped bytes and control characters use up none of maxCharacters.
 */
#include "server/ShownText.h"

#include <cstdint>

namespace bm::server {

std::string cleanShownText(const std::string& text, std::size_t maxCharacters) {
    std::string out;
    out.reserve(text.size());
    std::size_t characters = 0;
    std::size_t i = 0;
    while (i < text.size() && characters < maxCharacters) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        if (len == 0 || i + len > text.size()) {
            ++i;  // a stray continuation byte, an invalid lead byte or a cut-off sequence
            continue;
        }
        // Masks the length marker off the lead byte: for E2 82 AC, 0xe2 & 0x0f gives 2, and the
        // loop below builds 0x20ac.
        std::uint32_t cp = len == 1 ? c : c & (0x7f >> len);
        bool valid = true;
        for (std::size_t k = 1; k < len; ++k) {
            auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xc0) != 0x80) valid = false;
            cp = (cp << 6) | (b & 0x3f);
        }
        // Overlong forms, surrogates and values past Unicode are no characters either.
        static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
            // Steps one byte, not len, so a good character right after a bad lead byte is still
            // found.
            ++i;
            continue;
        }
        bool control = cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp < 0xa0);
        if (!control) {
            out.append(text, i, len);
            ++characters;
        }
        i += len;
    }
    return out;
}

}  // namespace bm::server
