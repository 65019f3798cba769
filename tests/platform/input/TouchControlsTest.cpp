/*
 * Drives the on-screen touch layer of Input and checks what it reports as axes and keys. Touches
 * are queued with touchDown, touchMove and touchUp, and beginFrame turns them into the state that
 * the next queries see, so each check follows a beginFrame. Queries on in.touch() combine the
 * layer with the keyboard and mouse, while the same queries on Input itself must stay unaffected
 * by touches.
 */
#include "platform/input/TouchControls.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "platform/input/Input.h"

namespace bm {
namespace {

// A phone-like layout: stick bottom left, a reload button, the look area on the right.
struct TouchFixture : ::testing::Test {
    Input in;
    void SetUp() override {
        in.pushScreenSize(1000, 500);
        in.touch().addStick(Rect(0, 250, 400, 250), 80.0f);
        ASSERT_TRUE(in.touch().addButton(Rect(900, 400, 100, 100), "r", "Reload"));
        // The factor 0.1 scales finger travel in pixels to mouse axis units.
        in.touch().setLookArea(Rect(500, 0, 500, 500), 0.1f);
        in.beginFrame(0.016f);
    }
};

TEST_F(TouchFixture, StickReportsAxesThroughTheLayerOnly) {
    // The first contact becomes the stick's centre, wherever it lands in the area. A move is
    // measured from there and divided by the radius of 80, so 40 px gives 0.5.
    in.touchDown(1, {200, 400});
    in.touchMove(1, {240, 400});  // 40 px right of where it touched: half the radius
    in.beginFrame(0.016f);
    EXPECT_FLOAT_EQ(in.touch().GetAxis("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(in.touch().GetAxisRaw("Horizontal"), 0.5f);
    EXPECT_EQ(in.GetAxis("Horizontal"), 0.0f) << "the plain keyboard never sees the layer";
    in.touchMove(1, {200, 200});  // 200 px up: clamped to length 1, up is positive
    in.beginFrame(0.016f);
    EXPECT_FLOAT_EQ(in.touch().GetAxis("Vertical"), 1.0f);
    EXPECT_NEAR(in.touch().GetAxis("Horizontal"), 0.0f, 1e-6f);
    in.touchUp(1, {200, 200});
    in.beginFrame(0.016f);
    EXPECT_EQ(in.touch().GetAxis("Vertical"), 0.0f);
}

TEST_F(TouchFixture, StickMergesWithTheKeyboardAndClamps) {
    struct Case {
        KeyCode key;
        float expectRaw;
    };
    // The stick adds 0.5 to the keyboard's raw value and the sum is held within -1 to 1: D gives 1
    // + 0.5, cut to 1, A gives -1 + 0.5 = -0.5, and no key leaves 0.5.
    const Case cases[] = {{KeyCode::D, 1.0f}, {KeyCode::A, -0.5f}, {KeyCode::None, 0.5f}};
    for (const Case& c : cases) {
        // A new Input for each case keeps a key pressed in one case from leaking into the next.
        Input fresh;
        fresh.touch().addStick(Rect(0, 250, 400, 250), 80.0f);
        if (c.key != KeyCode::None) fresh.press(c.key);
        fresh.touchDown(1, {200, 400});
        fresh.touchMove(1, {240, 400});
        fresh.beginFrame(0.016f);
        EXPECT_FLOAT_EQ(fresh.touch().GetAxisRaw("Horizontal"), c.expectRaw) << keyCodeName(c.key);
    }
}

TEST_F(TouchFixture, ButtonReportsAsItsKey) {
    in.touchDown(2, {950, 450});
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.touch().GetKeyDown(KeyCode::R));
    EXPECT_TRUE(in.touch().GetKey("r"));
    EXPECT_FALSE(in.GetKeyDown(KeyCode::R));
    // A second frame without new events ends the down edge but keeps the key held.
    in.beginFrame(0.016f);
    EXPECT_FALSE(in.touch().GetKeyDown(KeyCode::R));
    EXPECT_TRUE(in.touch().GetKey(KeyCode::R));
    in.touchUp(2, {950, 450});
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.touch().GetKeyUp(KeyCode::R));
    EXPECT_FALSE(in.touch().GetKey(KeyCode::R));
    // A tap within one frame is down, held and up in that frame, like a key.
    in.touchDown(4, {950, 450});
    in.touchUp(4, {950, 450});
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.touch().GetKeyDown(KeyCode::R));
    EXPECT_TRUE(in.touch().GetKey(KeyCode::R));
    EXPECT_TRUE(in.touch().GetKeyUp(KeyCode::R));
}

TEST_F(TouchFixture, KeyboardStillAnswersThroughTheLayer) {
    in.press(KeyCode::Tab);
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.touch().GetKeyDown(KeyCode::Tab));
}

TEST_F(TouchFixture, TheMouseButtonsFireAndAimOnADesktop) {
    // Through the layer, mouse button 0 acts as G and button 1 as Z.
    in.pushMouseButton(0, true);
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.touch().GetKeyDown(KeyCode::G));
    EXPECT_TRUE(in.touch().GetKey(KeyCode::G));
    EXPECT_FALSE(in.touch().GetKey(KeyCode::Z));
    EXPECT_FALSE(in.GetKey(KeyCode::G)) << "the plain keyboard is left alone";
    // Both changes fall into one frame, so the release of G and the press of Z must be reported
    // together.
    in.pushMouseButton(0, false);
    in.pushMouseButton(1, true);
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.touch().GetKeyUp(KeyCode::G));
    EXPECT_TRUE(in.touch().GetKeyDown(KeyCode::Z));
}

TEST_F(TouchFixture, LookAreaDragIsMouseMotion) {
    // Touching down only sets the reference point, so the first frame shows no motion.
    in.touchDown(5, {700, 100});
    in.beginFrame(0.016f);
    EXPECT_EQ(in.touch().GetAxis("Mouse X"), 0.0f);
    // The finger moves 50 px right and 20 px up, which the factor 0.1 turns into 5 and 2. Screen y
    // grows downwards, so the sign of the vertical part is flipped.
    in.touchMove(5, {750, 80});
    in.beginFrame(0.016f);
    EXPECT_FLOAT_EQ(in.touch().GetAxis("Mouse X"), 5.0f);
    EXPECT_FLOAT_EQ(in.touch().GetAxis("Mouse Y"), 2.0f) << "up on screen is positive";
    EXPECT_EQ(in.GetAxis("Mouse X"), 0.0f);
    in.beginFrame(0.016f);
    EXPECT_EQ(in.touch().GetAxis("Mouse X"), 0.0f) << "a still finger does not look";
}

TEST_F(TouchFixture, FingersAreMatchedToOneControlEach) {
    // The button lies inside the look area: the button wins, and the look area ignores that finger.
    in.touchDown(6, {950, 450});
    // This move would give a Mouse X of 4 if the look area also followed the finger.
    in.touchMove(6, {990, 480});
    in.touchDown(7, {10, 10});  // on no control
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.touch().GetKey(KeyCode::R));
    EXPECT_EQ(in.touch().GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(in.touch().GetAxis("Horizontal"), 0.0f);
}

TEST_F(TouchFixture, DisabledLayerReportsNothing) {
    // The flag is cleared before the touch arrives, so the button must not pick it up.
    in.touch().enabled = false;
    in.touchDown(2, {950, 450});
    in.beginFrame(0.016f);
    EXPECT_FALSE(in.touch().GetKey(KeyCode::R));
    // A key name that does not resolve makes addButton return false.
    EXPECT_FALSE(in.touch().addButton(Rect(), "no such key"));
}

TEST(TouchControls, DefaultLayoutCoversTheGameControls) {
    Input in;
    in.touch().useDefaultLayout(1280, 720);
    std::vector<KeyCode> keys;
    for (const auto& b : in.touch().buttons()) {
        keys.push_back(b.key);
        // Only the centre of a button has to be on the screen; its edges are not checked.
        EXPECT_TRUE(Rect(0, 0, 1280, 720).Contains(b.area.center())) << keyCodeName(b.key);
    }
    for (KeyCode k : {KeyCode::G, KeyCode::Z, KeyCode::R, KeyCode::Space, KeyCode::C, KeyCode::LeftControl,
                      KeyCode::LeftShift, KeyCode::Alpha2, KeyCode::F, KeyCode::Tab, KeyCode::T})
        EXPECT_NE(std::find(keys.begin(), keys.end(), k), keys.end()) << keyCodeName(k);
    EXPECT_EQ(in.touch().sticks().size(), 1u);
    EXPECT_TRUE(in.touch().hasLookArea());
}

}  // namespace
}  // namespace bm
