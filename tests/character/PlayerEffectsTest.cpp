// Slow motion, the flashlight and the control switch.
#include <gtest/gtest.h>

#include "weapons/EnableHelper.h"
#include "character/Flashlight.h"
#include "character/SlowMotionEffect.h"
#include "platform/audio/AudioSource.h"
#include "platform/gui/Gui.h"
#include "platform/render/Light.h"
#include "tests/fixtures/weapons/RigTest.h"

namespace bm {
namespace {

using test::RigTest;

// Steps the rig through effects that a key or a tagged object switches, and reads the state back
// after the frame that should change it. This fixture leaves it to each test to add its effect
// component to the finished rig, while the control switch fixture prepares its object before the
// build. Time scale and fixed step belong to the whole app, so the slow motion tests read them
// there and not from the component.
struct Effects : RigTest {
    void SetUp() override { build(); }
};

TEST_F(Effects, QTogglesSlowMotionAndBack) {
    auto& slow = rig.root->AddComponent<SlowMotionEffect>();
    GameObject& speaker = app.createObject("Speaker");
    auto& source = speaker.AddComponent<AudioSource>();
    input().tap(KeyCode::Q);
    frames(1);
    EXPECT_TRUE(slow.slowMotion);
    EXPECT_EQ(app.time().timeScale, 0.5f);
    // Time halves but the fixed step drops to a quarter, so a real second holds 0.5 / 0.005 = 100
    // fixed steps instead of 1 / 0.02 = 50.
    EXPECT_EQ(app.time().fixedDeltaTime, 0.005f);
    EXPECT_EQ(source.pitch, 0.5f);
    GameObject& later = app.createObject("Later");
    auto& lateSource = later.AddComponent<AudioSource>();
    // Created during slow motion with a pitch of its own. The next toggle overwrites it with 1, so
    // pitches are set on the sources found at that moment, not restored from remembered values.
    lateSource.pitch = 0.8f;
    EXPECT_NE(app.gui().drawList().find(DrawKind::Box, "Slow Mo: True"), nullptr);
    input().tap(KeyCode::Q);
    frames(1);
    EXPECT_FALSE(slow.slowMotion);
    EXPECT_EQ(app.time().timeScale, 1.0f);
    EXPECT_EQ(app.time().fixedDeltaTime, 0.02f);
    EXPECT_EQ(source.pitch, 1.0f);
    EXPECT_EQ(lateSource.pitch, 1.0f) << "every source present at the toggle";
    const DrawEntry* box = app.gui().drawList().find(DrawKind::Box, "Slow Mo: False");
    ASSERT_NE(box, nullptr);
    // Above the health box at the bottom right, clear of the kill feed and the reward button.
    EXPECT_EQ(box->rect, Rect(static_cast<float>(app.screen().width - 220), static_cast<float>(app.screen().height - 90), 210, 30));
    EXPECT_EQ(box->color.a, 1.0f);
}

// A pause is a time scale of 0; a toggle here would write 0.5 and set the paused game running.
TEST_F(Effects, QDoesNothingWhilePaused) {
    auto& slow = rig.root->AddComponent<SlowMotionEffect>();
    app.time().timeScale = 0;
    input().tap(KeyCode::Q);
    frames(1);
    EXPECT_FALSE(slow.slowMotion);
    EXPECT_EQ(app.time().timeScale, 0.0f);
}

TEST_F(Effects, GTogglesTheFlashlightAndFiresTheWeapon) {
    GameObject& lamp = app.createObject("Lamp", rig.cameraHolder);
    auto& light = lamp.AddComponent<Light>(LightType::Point);
    auto& flash = rig.root->AddComponent<Flashlight>();
    flash.flashLight = &light;
    // The first frame brings the light in line with turnOn, which starts false.
    frames(1);
    EXPECT_FALSE(light.enabled());
    input().tap(KeyCode::G);
    frames(1);
    EXPECT_TRUE(flash.turnOn);
    EXPECT_TRUE(light.enabled());
    // G is also a fire key: holding it turns the light off again, and by the end the relay has
    // counted shots.
    input().press(KeyCode::G);
    frames(3);
    input().release(KeyCode::G);
    EXPECT_FALSE(light.enabled());
    EXPECT_GT(rig.relay("MK16").fired, 0);
}

// The switch object is tagged and already inactive when the helper is added, so the helper has to
// find an inactive object. The two frames let it look the object up and turn the controls off
// before a test begins.
struct ControlSwitch : RigTest {
    GameObject* switchObject = nullptr;
    EnableHelper* helper = nullptr;
    void SetUp() override {
        GameObject& s = app.createObject("ControlSwitch");
        s.setTag("EnableHelper");
        s.SetActive(false);
        switchObject = &s;
        build();
        helper = &rig.root->AddComponent<EnableHelper>();
        frames(2);
    }
};

TEST_F(ControlSwitch, ControlsFollowTheSwitchObjectWithinOneFixedStep) {
    EXPECT_EQ(helper->enablerReferenceObject.get(), switchObject);
    EXPECT_FALSE(rig.motor->canControl);
    EXPECT_FALSE(rig.manager->enabled());
    EXPECT_FALSE(rig.weapons[0]->enabled());
    EXPECT_FALSE(rig.bodyLook->enabled());
    EXPECT_FALSE(rig.viewLook->enabled());
    // Key and axis stay held across the switch-on below, so the weapon later fires without a new
    // press.
    input().press(KeyCode::G);
    input().setAxis("Mouse X", 1);
    frames(5);
    EXPECT_EQ(rig.relay("MK16").fired, 0) << "no fire without control";
    EXPECT_EQ(rig.root->transform().localEulerAngles().y, 0.0f) << "no turn without control";

    switchObject->SetActive(true);
    frames(1);
    EXPECT_TRUE(rig.motor->canControl);
    EXPECT_TRUE(rig.manager->enabled());
    EXPECT_TRUE(rig.weapons[0]->enabled());
    EXPECT_TRUE(rig.bodyLook->enabled());
    EXPECT_TRUE(rig.viewLook->enabled());
    frames(3);
    EXPECT_GT(rig.relay("MK16").fired, 0);

    switchObject->SetActive(false);
    frames(1);
    EXPECT_FALSE(rig.motor->canControl);
    EXPECT_FALSE(rig.manager->enabled());
    EXPECT_FALSE(rig.viewLook->enabled());
    input().clearAxes();
}

}  // namespace
}  // namespace bm
