/*
 * Checks the UTF-8 helpers for counting, decoding, cutting and appending. They work in code
 * points, not bytes, and malformed input becomes the replacement character U+FFFD instead of an
 * error.
 */
#include "platform/input/Utf8.h"

#include <gtest/gtest.h>

namespace bm {
namespace {

TEST(Utf8, DecodesAndCountsCodePoints) {
    struct Case {
        std::string text;
        std::size_t length;
    };
    const Case cases[] = {
        {"", 0}, {"abc", 3}, {"h\xC3\xA9", 2}, {"\xE2\x88\x9E", 1}, {"\xF0\x9F\x98\x80x", 2},
        // truncated and stray continuation bytes count one replacement each
        {"\xE2\x88", 2}, {"\x80\x80", 2}, {"\xC0\xAF", 1},
    };
    // A cut-off sequence counts once per byte, but the overlong pair C0 AF counts once as a whole.
    for (const Case& c : cases) EXPECT_EQ(utf8::length(c.text), c.length) << c.text;
}

TEST(Utf8, MalformedSequencesDecodeAsReplacement) {
    std::string overlong = "\xC0\xAF";
    // The index is passed by reference, and decode moves it past the bytes it used.
    std::size_t i = 0;
    EXPECT_EQ(utf8::decode(overlong, i), 0xFFFDu);
    std::string surrogate = "\xED\xA0\x80";
    i = 0;
    EXPECT_EQ(utf8::decode(surrogate, i), 0xFFFDu);
    // An encoded surrogate is consumed as one three-byte unit.
    EXPECT_EQ(i, 3u);
}

TEST(Utf8, PrefixAndPopBackKeepWholeCharacters) {
    std::string s = "a\xC3\xA9\xE2\x88\x9E";
    EXPECT_EQ(utf8::prefix(s, 2), "a\xC3\xA9");
    // A limit beyond the length returns the whole text.
    EXPECT_EQ(utf8::prefix(s, 10), s);
    utf8::popBack(s);
    EXPECT_EQ(s, "a\xC3\xA9");
    utf8::popBack(s);
    EXPECT_EQ(s, "a");
    std::string empty;
    utf8::popBack(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(Utf8, AppendEncodesEveryLength) {
    std::string out;
    for (char32_t cp : {U'A', U'\u00E9', U'\u221E', U'\U0001F600'}) utf8::append(out, cp);
    EXPECT_EQ(out, "A\xC3\xA9\xE2\x88\x9E\xF0\x9F\x98\x80");
    std::string bad;
    // A lone surrogate has no valid encoding, so U+FFFD is written instead.
    utf8::append(bad, 0xD800);
    EXPECT_EQ(bad, "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace bm
