#pragma once
// UTF-8 helpers shared by text input and the GUI's text fields and fonts.
#include <cstddef>
#include <string>
#include <string_view>

namespace bm::utf8 {

// Decodes the sequence at text[index] and advances index past it; a malformed or truncated
// sequence decodes as U+FFFD and advances by one byte, so every loop terminates.
char32_t decode(std::string_view text, std::size_t& index);
void append(std::string& out, char32_t codePoint);
std::size_t length(std::string_view text);
// The first `count` code points of text.
std::string prefix(std::string_view text, std::size_t count);
// Drops the last code point (no-op on empty text).
void popBack(std::string& text);

}  // namespace bm::utf8
