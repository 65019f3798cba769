/*
 * Checks that key names turn into key codes and back, and that mouse button numbers map to key
 * codes. Names go through keyCodeFromName, which answers an empty optional for text it does not
 * know, while keyCodeName and mouseButtonKey fall back to None for numbers out of range.
 */
#include "platform/input/KeyCode.h"

#include <gtest/gtest.h>

namespace bm {
namespace {

TEST(KeyCode, NamesResolveLikeTheEngine) {
    struct Case {
        const char* name;
        std::optional<KeyCode> key;
    };
    // A key may have two spellings, as "left shift" and "LeftShift" do. A partial match such as
    // "left shiftx" must not resolve.
    const Case cases[] = {
        {"r", KeyCode::R},          {"R", KeyCode::R},
        {"space", KeyCode::Space},  {"left shift", KeyCode::LeftShift},
        {"left ctrl", KeyCode::LeftControl}, {"up", KeyCode::UpArrow},
        {"escape", KeyCode::Escape}, {"return", KeyCode::Return},
        {"1", KeyCode::Alpha1},     {"[1]", KeyCode::Keypad1},
        {"f12", KeyCode::F12},      {"mouse 0", KeyCode::Mouse0},
        {"LeftShift", KeyCode::LeftShift}, {"Alpha2", KeyCode::Alpha2},
        {"menu", KeyCode::Menu},    {"tab", KeyCode::Tab},
        {"", std::nullopt},         {"left shiftx", std::nullopt},
        {"Count", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(keyCodeFromName(c.name), c.key) << "name '" << c.name << "'";
}

TEST(KeyCode, EveryEnumeratorNameRoundTrips) {
    // Relies on the key codes running without a gap from 1 to kKeyCodeCount - 1.
    for (int i = 1; i < kKeyCodeCount; ++i) {
        KeyCode k = static_cast<KeyCode>(i);
        std::string_view name = keyCodeName(k);
        ASSERT_FALSE(name.empty()) << i;
        EXPECT_EQ(keyCodeFromName(name), k) << name;
    }
    EXPECT_EQ(keyCodeName(static_cast<KeyCode>(-3)), "None");
}

TEST(KeyCode, MouseButtonsMapToKeys) {
    EXPECT_EQ(mouseButtonKey(0), KeyCode::Mouse0);
    EXPECT_EQ(mouseButtonKey(2), KeyCode::Mouse2);
    EXPECT_EQ(mouseButtonKey(5), KeyCode::None);
    EXPECT_EQ(mouseButtonKey(-1), KeyCode::None);
}

}  // namespace
}  // namespace bm
