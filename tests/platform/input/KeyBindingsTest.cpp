// Key bindings: the game asks about an action's default key and is answered from the bound key.
#include <gtest/gtest.h>

#include <set>

#include "platform/input/Input.h"
#include "platform/input/KeyBindings.h"

namespace bm {
namespace {

// An action is named by its default key, so GetKey(KeyCode::G) asks about fire whichever key it is
// bound to. The ui queries take the key that was really pressed, here K.
TEST(KeyBindings, EveryQueryOfAnActionFollowsItsKeyAndTheOldKeyGoesQuiet) {
    Input in;
    ASSERT_TRUE(in.bindings().bind(KeyCode::G, KeyCode::K));  // fire on K
    ASSERT_TRUE(in.bindings().bind(KeyCode::D, KeyCode::L));  // strafe right on L

    in.press(KeyCode::K);
    in.press(KeyCode::L);
    in.beginFrame(0.02f);
    EXPECT_TRUE(in.GetKeyDown(KeyCode::G));
    EXPECT_TRUE(in.GetKey(KeyCode::G));
    EXPECT_TRUE(in.touch().GetKey(KeyCode::G)) << "the touch layer's merged query";
    EXPECT_FLOAT_EQ(in.GetAxisRaw("Horizontal"), 1.0f) << "the movement axis follows the binding";
    EXPECT_TRUE(in.uiKeyDown(KeyCode::K)) << "the menus see the key as pressed";

    // K goes up in the same frame as G goes down, so the release reported for G can come only from
    // K, and a press reported for it could come only from the old key.
    in.release(KeyCode::K);
    in.release(KeyCode::L);
    in.press(KeyCode::G);
    in.press(KeyCode::D);
    in.beginFrame(0.02f);
    EXPECT_TRUE(in.GetKeyUp(KeyCode::G)) << "releasing K is fire's release";
    EXPECT_FALSE(in.GetKeyDown(KeyCode::G)) << "G no longer fires";
    EXPECT_FLOAT_EQ(in.GetAxisRaw("Horizontal"), 0.0f) << "D no longer strafes";
    in.release(KeyCode::G);
    in.release(KeyCode::D);

    // The left mouse button still fires: it is fire's fixed second button.
    in.press(KeyCode::Mouse0);
    // K came up a frame earlier and G has just been released, so only the mouse button can hold
    // fire here.
    in.beginFrame(0.02f);
    EXPECT_TRUE(in.touch().GetKey(KeyCode::G));

    // The focus rule holds for bound keys too.
    in.holdFocus();
    in.press(KeyCode::K);
    in.beginFrame(0.02f);
    EXPECT_FALSE(in.GetKey(KeyCode::G));
}

TEST(KeyBindings, TakingAnotherActionsKeySwapsSoEveryKeyDrivesOneAction) {
    KeyBindings keys;
    // Binding to a key in use swaps the two: fire goes from G to R, and reload from R to G.
    ASSERT_TRUE(keys.bind(KeyCode::G, KeyCode::R));  // fire on reload's key
    EXPECT_EQ(keys.key(KeyCode::G), KeyCode::R);
    EXPECT_EQ(keys.key(KeyCode::R), KeyCode::G) << "reload takes fire's old key";
    // The swap uses the present keys, not the defaults: crouch gives up C and takes G, so reload
    // moves from G to C. Fire stays on R.
    ASSERT_TRUE(keys.bind(KeyCode::C, KeyCode::G));  // crouch on G, which reload now has
    EXPECT_EQ(keys.key(KeyCode::R), KeyCode::C);
    std::set<KeyCode> used;
    // The set's insert reports false for a key it already holds, so two actions sharing a key fail
    // with the second one's label.
    for (const KeyAction& a : keyActions()) EXPECT_TRUE(used.insert(keys.key(a.defaultKey)).second) << a.label;
    EXPECT_FALSE(keys.isDefault());
    keys.reset();
    EXPECT_TRUE(keys.isDefault());
    for (const KeyAction& a : keyActions()) EXPECT_EQ(keys.key(a.defaultKey), a.defaultKey);
}

TEST(KeyBindings, MenuKeysTheFixedMouseButtonsAndNonActionsAreRefused) {
    struct Case {
        KeyCode action, key;
        bool accepted;
    };
    const Case cases[] = {
        {KeyCode::G, KeyCode::Escape, false},    {KeyCode::G, KeyCode::Return, false},
        {KeyCode::G, KeyCode::Backspace, false}, {KeyCode::W, KeyCode::UpArrow, false},
        {KeyCode::Z, KeyCode::Mouse0, false},    {KeyCode::G, KeyCode::Mouse1, false},
        {KeyCode::G, KeyCode::None, false},      {KeyCode::G, KeyCode::Count, false},
        {KeyCode::K, KeyCode::J, false},  // K is no action
        {KeyCode::G, KeyCode::Mouse2, true},     {KeyCode::Tab, KeyCode::F1, true},
    };
    for (const Case& c : cases) {
        // New bindings for each case, so an accepted key cannot cause a swap in a later one.
        KeyBindings keys;
        EXPECT_EQ(keys.bind(c.action, c.key), c.accepted) << keyCodeName(c.action) << " -> " << keyCodeName(c.key);
        // A refused bind leaves the action on its default key. For K, which is no action, key()
        // gives back K itself.
        EXPECT_EQ(keys.key(c.action), c.accepted ? c.key : c.action);
    }
}

TEST(KeyBindings, KeysAreNamedForPlayers) {
    // Mouse codes count from 0 but their labels from 1, so Mouse2 reads "Mouse 3". The left shift
    // is named without its side, the right control with it.
    const std::pair<KeyCode, const char*> cases[] = {
        {KeyCode::G, "G"},           {KeyCode::Alpha2, "2"},           {KeyCode::LeftShift, "Shift"},
        {KeyCode::Mouse2, "Mouse 3"}, {KeyCode::F11, "F11"},            {KeyCode::Keypad5, "Keypad 5"},
        {KeyCode::Space, "Space"},    {KeyCode::RightControl, "R Ctrl"}, {KeyCode::PageUp, "Page Up"},
    };
    for (auto [key, label] : cases) EXPECT_EQ(keyLabel(key), label);
}

}  // namespace
}  // namespace bm
