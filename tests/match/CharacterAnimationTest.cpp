// The third-person animation chooser: movement clip and class from the motor's flags and the held
// keys, upper-body clip from the selected weapon.
#include <gtest/gtest.h>

#include "character/CharacterMotor.h"
#include "match/CharacterAnimation.h"
#include "platform/anim/Animation.h"
#include "platform/input/Input.h"
#include "tests/fixtures/TestApp.h"
#include "weapons/WeaponManager.h"
#include "weapons/WeaponScript.h"

namespace bm {
namespace {

// Runs the animation chooser inside a real App, one frame at a time, and reads its choice back
// from its public strings. The fixture builds a player with a motor, a weapon holder with three
// weapons and a model that carries the clips and the chooser. A test sets the motor's flags, the
// held keys or the selected weapon, calls app.frame and compares the strings. The chooser keeps
// its last clip and class between frames, so the order of the frames within a test is part of what
// is tested.
struct Chooser : ::testing::Test {
    // Declared before app because app's initialiser reads its path; members are destroyed in
    // reverse order, so the directory also outlives the app.
    test::TempDir dir;
    App app{test::testOptions(dir.path())};
    CharacterMotor* motor = nullptr;
    CharacterAnimation* ca = nullptr;
    Animation* clips = nullptr;
    WeaponManager* slots = nullptr;
    WeaponScript* rifle = nullptr;
    WeaponScript* knife = nullptr;
    WeaponScript* odd = nullptr;

    Chooser() {
        GameObject& root = app.createObject("Player");
        motor = &root.AddComponent<CharacterMotor>();
        motor->setEnabled(false);  // the tests set its flags
        GameObject& weapons = app.createObject("Weapons", &root);
        slots = &weapons.AddComponent<WeaponManager>();
        auto weapon = [&](const char* name) {
            auto& w = app.createObject(name, &weapons).AddComponent<WeaponScript>();
            w.weaponName = name;
            return &w;
        };
        rifle = weapon("M4");
        knife = weapon("Knife");
        odd = weapon("Flare");
        GameObject& model = app.createObject("Model", &root);
        clips = &model.AddComponent<Animation>();
        ca = &model.AddComponent<CharacterAnimation>();
        animations& a = ca->Animations;
        // Each clip is created under the name of its own field, so one string serves both to
        // compare the chooser's answer and to look the clip up in the Animation component.
        for (auto [clip, name] : std::initializer_list<std::pair<animations::Clip*, const char*>>{
                 {&a.jumpPose, "jumpPose"},       {&a.stayIdle, "stayIdle"},       {&a.crouchIdle, "crouchIdle"},
                 {&a.proneIdle, "proneIdle"},     {&a.walkFront, "walkFront"},     {&a.walkBack, "walkBack"},
                 {&a.walkLeft, "walkLeft"},       {&a.walkRight, "walkRight"},     {&a.runFront, "runFront"},
                 {&a.crouchFront, "crouchFront"}, {&a.crouchLeft, "crouchLeft"},   {&a.crouchRight, "crouchRight"},
                 {&a.crouchBack, "crouchBack"},   {&a.proneFront, "proneFront"},   {&a.proneLeft, "proneLeft"},
                 {&a.proneRight, "proneRight"},   {&a.proneBack, "proneBack"},     {&a.pistolIdle, "pistolIdle"},
                 {&a.knifeIdle, "knifeIdle"},     {&a.gunIdle, "gunIdle"}}) {
            *clip = AnimationClip::Create(name, 1);
            clips->AddClip(*clip);
        }
        ca->weaponManager = slots;
        // The two lists decide the upper-body clip. The Flare is left out of both on purpose of
        // the last test, which needs a weapon that matches no list.
        ca->twoHandedWeapons = {rifle};
        ca->knivesNades = {knife};
        slots->SelectedWeapon = rifle;
    }
    void hold(std::initializer_list<KeyCode> keys) {
        // All four keys are released first, so that nothing held by an earlier case leaks into
        // this one; an empty list therefore means no key is held.
        for (KeyCode k : {KeyCode::W, KeyCode::A, KeyCode::S, KeyCode::D}) app.input().release(k);
        for (KeyCode k : keys) app.input().press(k);
    }
    void flags(bool grounded, bool walking, bool running, bool crouch, bool prone) {
        motor->grounded = grounded;
        motor->Walking = walking;
        motor->Running = running;
        motor->crouch = crouch;
        motor->prone = prone;
    }
};

// One chooser goes through all rows in order, so a row may expect a class left by the row before
// it. "standing still" expects Running only because "running with W" precedes it, and "in the air"
// expects Prone because of "prone with W". Moving a row can change what is right for its
// neighbours.
TEST_F(Chooser, MovementClipAndClassFromFlagsAndKeys) {
    struct Case {
        const char* what;
        bool grounded, walking, running, crouch, prone;
        std::initializer_list<KeyCode> keys;
        const char* clip;
        const char* type;
    } cases[] = {
        {"W and D walk front", true, true, false, false, false, {KeyCode::W, KeyCode::D}, "walkFront", "Walking"},
        {"A and S walk back", true, true, false, false, false, {KeyCode::A, KeyCode::S}, "walkBack", "Walking"},
        {"D and S walk back", true, true, false, false, false, {KeyCode::D, KeyCode::S}, "walkBack", "Walking"},
        {"A alone walks left", true, true, false, false, false, {KeyCode::A}, "walkLeft", "Walking"},
        {"running with W", true, true, true, false, false, {KeyCode::W}, "runFront", "Running"},
        {"standing still", true, false, false, false, false, {}, "stayIdle", "Running"},
        {"crouched still", true, false, false, true, false, {}, "crouchIdle", "Crouch"},
        {"crouched with D", true, true, false, true, false, {KeyCode::D}, "crouchRight", "Crouch"},
        {"both postures count as crouch", true, true, false, true, true, {KeyCode::S}, "crouchBack", "Crouch"},
        {"prone with W", true, true, false, false, true, {KeyCode::W}, "proneFront", "Prone"},
        {"in the air", false, true, false, false, false, {KeyCode::W}, "jumpPose", "Prone"},
    };
    for (const Case& c : cases) {
        flags(c.grounded, c.walking, c.running, c.crouch, c.prone);
        hold(c.keys);
        app.frame(0.02f);
        EXPECT_EQ(ca->animationSyncHelper, c.clip) << c.what;
        EXPECT_EQ(ca->animationType, c.type) << c.what << ": the jump and idle cases keep the class";
        // The string alone would not show that the clip was started, so the component is asked as
        // well.
        EXPECT_TRUE(clips->IsPlaying(c.clip)) << c.what;
    }
    EXPECT_EQ(clips->state("walkFront")->wrapMode, WrapMode::Loop);
    EXPECT_EQ(clips->state("jumpPose")->wrapMode, WrapMode::Default) << "the jump pose keeps its own mode";
}

TEST_F(Chooser, NoApplicableCaseKeepsTheLastClip) {
    flags(true, false, false, true, false);
    app.frame(0.02f);
    EXPECT_EQ(ca->animationSyncHelper, "crouchIdle");
    // Crouched and walking asks for a direction clip, but without a key there is no direction, so
    // crouchIdle stays.
    flags(true, true, false, true, false);  // crouched and walking, no key held
    hold({});
    app.frame(0.02f);
    EXPECT_EQ(ca->animationSyncHelper, "crouchIdle");
    flags(true, true, true, false, false);  // running without W
    hold({KeyCode::S});
    app.frame(0.02f);
    EXPECT_EQ(ca->animationSyncHelper, "crouchIdle");
    // The class follows the running flag even though no clip was chosen in that frame: clip and
    // class are updated independently.
    EXPECT_EQ(ca->animationType, "Running");
}

TEST_F(Chooser, UpperBodyClipFromTheSelectedWeapon) {
    flags(true, false, false, false, false);
    app.frame(0.02f);
    EXPECT_EQ(ca->activeWeapon, "M4");
    EXPECT_EQ(ca->animationForHands, "gunIdle");
    slots->SelectedWeapon = knife;
    app.frame(0.02f);
    EXPECT_EQ(ca->animationForHands, "knifeIdle");
    // The name of the active weapon still changes to Flare; only the hands' clip stays behind.
    slots->SelectedWeapon = odd;
    app.frame(0.02f);
    EXPECT_EQ(ca->activeWeapon, "Flare");
    EXPECT_EQ(ca->animationForHands, "knifeIdle") << "a weapon in no list leaves the last clip";
    flags(true, false, false, false, true);
    slots->SelectedWeapon = rifle;
    app.frame(0.02f);
    // The rifle would give gunIdle when standing. "Null" is an ordinary string that stands for no
    // clip, so it must be compared as text.
    EXPECT_EQ(ca->animationForHands, "Null") << "prone hands play nothing, whatever the weapon";
}

}  // namespace
}  // namespace bm
