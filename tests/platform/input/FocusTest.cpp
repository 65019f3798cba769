// The focus rule: while a menu, dialog or text field holds the focus, the game's queries see nothing.
#include <gtest/gtest.h>

#include "platform/input/Input.h"

namespace bm {
namespace {

// Everything a game action reads, in one line, so a leak of any of them shows.
struct GameView {
    bool fire, fireDown, key, keyDown, touchFire, any;
    float look, move;
    bool operator==(const GameView&) const = default;
};
GameView seen(const Input& in) {
    return {in.GetMouseButton(0), in.GetMouseButtonDown(0), in.GetKey(KeyCode::R), in.GetKeyDown(KeyCode::R),
            in.touch().GetKey(KeyCode::G), in.anyKeyDown(), in.GetAxis("Mouse X"), in.GetAxisRaw("Vertical")};
}
constexpr GameView kNothing{false, false, false, false, false, false, 0.0f, 0.0f};

void pressEverything(Input& in) {
    in.click({100, 100});
    in.press(KeyCode::Mouse0);
    in.tap(KeyCode::R);
    in.press(KeyCode::W);
    in.moveMouseBy({40, 0});
}

TEST(Focus, AHolderHidesKeysButtonsAndAxesFromTheGameUntilTheFrameAfterItStops) {
    Input in;
    in.holdFocus();  // a menu that opened during the frame before
    pressEverything(in);
    in.typeText("r");
    in.beginFrame(0.02f);
    EXPECT_EQ(seen(in), kNothing);
    EXPECT_TRUE(in.uiKeyDown(KeyCode::R)) << "the GUI and the holder still see the keys";
    EXPECT_TRUE(in.uiKey(KeyCode::Mouse0));
    EXPECT_EQ(in.inputString(), "r") << "typing reaches the text field";
    EXPECT_EQ(in.mouseButtonEvents().size(), 2u);

    // The holder closed: nobody held the focus in that frame, so this one is free again.
    in.beginFrame(0.02f);
    EXPECT_FALSE(in.focusHeld());
    const GameView after = seen(in);
    EXPECT_FALSE(after.fire) << "the button pressed under the focus stays hidden until released";
    EXPECT_EQ(after.move, 0.0f) << "so does W";
    EXPECT_TRUE(in.uiKey(KeyCode::W));
    in.release(KeyCode::Mouse0);
    in.release(KeyCode::W);
    in.beginFrame(0.02f);
    in.press(KeyCode::Mouse0);
    in.beginFrame(0.02f);
    EXPECT_TRUE(in.GetMouseButtonDown(0)) << "a new press fires";
}

TEST(Focus, KeysHeldBeforeTheFocusReturnWhenItEnds) {
    Input in;
    in.press(KeyCode::W);
    in.beginFrame(0.02f);
    EXPECT_EQ(in.GetAxisRaw("Vertical"), 1.0f);
    in.holdFocus();
    EXPECT_EQ(in.GetAxisRaw("Vertical"), 0.0f) << "hidden from the moment a holder takes it";
    in.beginFrame(0.02f);
    EXPECT_FALSE(in.GetKey(KeyCode::W));
    in.beginFrame(0.02f);
    EXPECT_TRUE(in.GetKey(KeyCode::W)) << "still held, and pressed before the menu opened";
}

TEST(Focus, TouchButtonsAreHiddenButTheLayerAloneStillAnswersTheHolder) {
    Input in;
    in.touch().useDefaultLayout(1280, 720);
    const TouchControls::Button* menu = nullptr;
    for (const auto& b : in.touch().buttons())
        if (b.key == KeyCode::Tab) menu = &b;
    ASSERT_NE(menu, nullptr);
    in.holdFocus();
    in.touchDown(1, menu->area.center());
    in.beginFrame(0.02f);
    EXPECT_FALSE(in.touch().GetKeyDown(KeyCode::Tab));
    EXPECT_TRUE(in.touch().touchKeyDown(KeyCode::Tab)) << "the room menu closes on its own button";
}

}  // namespace
}  // namespace bm
