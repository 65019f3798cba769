// The weapon display: ammunition counter, slot bar, crosshair and scope, read from the draw list.
#include <gtest/gtest.h>

#include "platform/gui/Gui.h"
#include "tests/fixtures/weapons/RigTest.h"
#include "weapons/AmmoDisplay.h"
#include "weapons/SniperScope.h"
#include "weapons/WeaponCrosshair.h"

namespace bm {
namespace {

using test::RigTest;

// Renders weapon rigs frame by frame and checks the display through the draw list: the boxes,
// their rectangles, texts and colours. SetUp fixes the screen at 1280 by 720, since the expected
// rectangles are worked out from that size, but builds no rig; the tests do that themselves, with
// the default four weapons or their own options. The lookups return pointers into the app's
// current draw list, so the tests look entries up again after stepping frames. Changes made to a
// weapon or the crosshair show up once another frame has been drawn.
struct Hud : RigTest {
    void SetUp() override {
        app.screen().width = 1280;
        app.screen().height = 720;
    }
    const DrawList& drawn() { return app.gui().drawList(); }
    // Finds the counter by its exact place rather than its text: x 1170 and y 665 with a size of
    // 100 by 45 leave 10 pixels free at the right and at the bottom. Returns null when no box sits
    // exactly there.
    const DrawEntry* counter() {
        for (const DrawEntry& e : drawn())
            if (e.kind == DrawKind::Box && e.rect == Rect(1280 - 110, 720 - 55, 100, 45)) return &e;
        return nullptr;
    }
    // Keeps the drawing order, which the test of the four lines relies on: left, right, upper,
    // lower.
    std::vector<const DrawEntry*> crosshairLines() {
        std::vector<const DrawEntry*> out;
        for (const DrawEntry& e : drawn())
            if (e.kind == DrawKind::Box && e.styleName == "crosshair") out.push_back(&e);
        return out;
    }
    // Needs a built rig whose weapon holder carries the component, because the pointer is
    // dereferenced without a check.
    WeaponCrosshair& crosshair() { return *rig.weaponHolder->GetComponent<WeaponCrosshair>(); }
};

TEST_F(Hud, CounterShowsClipAndReserveTheGrenadeCountOrInfinity) {
    struct Case {
        WeaponKind kind;
        const char* expected;
    } cases[] = {
        {WeaponKind::MACHINE_GUN, "40 | 15"},
        {WeaponKind::SHOTGUN, "40 | 15"},
        {WeaponKind::GRENADE_LAUNCHER, "20"},
        {WeaponKind::KNIFE, "\xE2\x88\x9E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Declared before the App, so it is destroyed after it and the directory outlasts the app
        // that was given its path. Each case gets its own app, leaving the fixture's app without a
        // rig.
        test::TempDir d;
        App a{test::testOptions(d.path())};
        a.screen().width = 1280;
        a.screen().height = 720;
        test::RigOptions o;
        o.weapons = {{"Gun", c.kind, c.kind == WeaponKind::KNIFE}};
        test::buildPlayer(a, o);
        a.frames(2, kDt);
        EXPECT_NE(a.gui().drawList().find(DrawKind::Box, c.expected), nullptr) << a.gui().drawList().describe();
    }
}

TEST_F(Hud, CounterFollowsShotsAndTheSlotBarListsTheWeapons) {
    build();
    const DrawEntry* c = counter();
    ASSERT_NE(c, nullptr) << drawn().describe();
    EXPECT_EQ(c->text, "40 | 15");
    EXPECT_EQ(c->color.a, 1.0f) << "the counter's box is not faded over the scene";
    rig.weapons[0]->machineGun.bulletsLeft = 7;
    frames(1);
    EXPECT_EQ(counter()->text, "7 | 15");
    const char* names[] = {"MK16", "Shotgun", "Launcher", "Knife"};
    // Four slots share the 1280 pixels, 320 each, so the boxes start at x 0, 320, 640 and 960.
    for (int i = 0; i < 4; ++i) {
        const DrawEntry* slot = drawn().find(DrawKind::Box, names[i]);
        ASSERT_NE(slot, nullptr) << names[i];
        EXPECT_EQ(slot->rect, Rect(320.0f * static_cast<float>(i), 0, 320, 30));
        // Every slot's box is drawn whole; an unselected one shows in grey text, not faded away.
        EXPECT_EQ(slot->color.a, 1.0f) << names[i];
        // Slot 0 is left out because it is the selected one and may still be brightening; it is
        // checked after thirty more frames.
        if (i > 0) {
            EXPECT_NEAR(slot->contentColor.r, 0.7f, 1e-4f) << names[i];
        }
    }
    frames(30);
    EXPECT_NEAR(drawn().find(DrawKind::Box, "MK16")->contentColor.r, 1.0f, 0.01f) << "the selected slot lights up";
}

TEST_F(Hud, SlotHighlightFadesOutJumpsAndFadesIn) {
    build();
    frames(30);
    input().tap(KeyCode::Alpha2);
    // The display keeps its own currentWeapon, which lags behind the key: one frame after the tap
    // it still holds the old weapon while the highlight fades, and it has jumped to the new one by
    // the eleventh.
    frames(1);
    auto* display = rig.weaponHolder->GetComponent<AmmoDisplay>();
    EXPECT_EQ(display->currentWeapon.get(), rig.weapons[0]);
    frames(10);
    EXPECT_EQ(display->currentWeapon.get(), rig.weapons[1]);
    frames(30);
    EXPECT_NEAR(drawn().find(DrawKind::Box, "Shotgun")->contentColor.r, 1.0f, 0.01f);
    EXPECT_NEAR(drawn().find(DrawKind::Box, "MK16")->contentColor.r, 0.7f, 1e-4f);
}

TEST_F(Hud, CrosshairGapFollowsMovementAndFire) {
    build();
    freezeMotor();
    WeaponCrosshair& ch = crosshair();
    rig.motor->Walking = true;
    rig.motor->movement.velocity = Vector3(0, 0, 5);
    run(3);
    // Walking gives 60 plus twice the speed, so a velocity of 5 settles at 70. Standing still
    // settles at 40 and steady fire at 120; three seconds give the gap time to settle each time.
    EXPECT_NEAR(ch.distance, 60 + 2 * 5, 0.1f);
    rig.motor->Walking = false;
    run(3);
    EXPECT_NEAR(ch.distance, 40, 0.1f);
    // A clip this large cannot run dry in three seconds of fire, which would close the gap again.
    rig.weapons[0]->machineGun.bulletsLeft = 100000;
    input().press(KeyCode::G);
    run(3);
    EXPECT_NEAR(ch.distance, 120, 0.1f);
    input().release(KeyCode::G);
    run(3);
    EXPECT_NEAR(ch.distance, 40, 0.1f);
}

TEST_F(Hud, CrosshairCloseWithAnEmptyClip) {
    build();
    // The single round is spent at once and G stays pressed, so the gap has to stay under 60
    // although the fire key is down; sustained fire would take it to 120.
    rig.weapons[0]->machineGun.bulletsLeft = 1;
    rig.weapons[0]->machineGun.clips = 100;
    input().press(KeyCode::G);
    run(0.5);
    ASSERT_TRUE(rig.weapons[0]->noBullets);
    EXPECT_LT(crosshair().distance, 60.0f);
}

TEST_F(Hud, SemiAutomaticClicksWidenTheGapUntilTwoHundredForty) {
    test::RigOptions o;
    o.weapons = {{"SR25", WeaponKind::MACHINE_GUN, true}};
    build(o);
    freezeMotor();
    run(3);
    WeaponCrosshair& ch = crosshair();
    const float rest = ch.distance;
    EXPECT_NEAR(rest, 40, 0.1f);
    std::vector<float> seen;
    for (int i = 0; i < 5; ++i) {
        // Press and release are both queued before the one frame, so a click shorter than a frame
        // still has to count as a shot.
        input().pushMouseButton(0, true);
        input().pushMouseButton(0, false);
        frames(1);
        seen.push_back(ch.distance);
    }
    // The limit is tested before the 60 is added: 220 is below 240 and still grows to 280, where
    // the fifth click adds nothing.
    const float expected[] = {100, 160, 220, 280, 280};  // grows while below 4 x 60
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(seen[i], expected[i], 0.05f) << "click " << i;
}

TEST_F(Hud, CrosshairLinesAroundTheCentreAndHiddenWhileAimed) {
    build();
    freezeMotor();
    run(3);
    WeaponCrosshair& ch = crosshair();
    ch.distance = 40;
    // With the dynamic gap switched off, the rectangles can be compared exactly instead of within
    // a tolerance.
    ch.dynamicCrosshair = false;
    frames(1);
    auto lines = crosshairLines();
    ASSERT_EQ(lines.size(), 4u) << drawn().describe();
    // The gap of 40 lies between the inner ends: the left line covers x 605 to 620 and the right
    // one starts at 660. Vertically, the upper line covers y 325 to 340 and the lower one starts
    // at 380.
    EXPECT_EQ(lines[0]->rect, Rect((1280 - 40) * 0.5f - 15, (720 - 1) * 0.5f, 15, 1));
    EXPECT_EQ(lines[1]->rect, Rect((1280 + 40) * 0.5f, (720 - 1) * 0.5f, 15, 1));
    EXPECT_EQ(lines[2]->rect, Rect((1280 - 1) * 0.5f, (720 - 40) * 0.5f - 15, 1, 15));
    EXPECT_EQ(lines[3]->rect, Rect((1280 - 1) * 0.5f, (720 + 40) * 0.5f, 1, 15));
    rig.weapons[0]->aimed = true;
    frames(1);
    EXPECT_TRUE(crosshairLines().empty());
    // Aiming is cleared first, so that the wide gap alone accounts for the missing lines; 361 is
    // just over half of 720.
    rig.weapons[0]->aimed = false;
    ch.defaultDistance = 361;
    frames(1);
    EXPECT_TRUE(crosshairLines().empty()) << "a gap beyond half the screen height hides it";
}

TEST_F(Hud, ScopeCoversTheScreenWhileAimed) {
    app.screen().width = 1920;
    app.screen().height = 1080;
    test::RigOptions o;
    o.weapons = {{"AWP", WeaponKind::MACHINE_GUN, true, true}};
    build(o);
    WeaponScript& rifle = *rig.weapons[0];
    auto& scope = *rifle.GetComponent<SniperScope>();
    scope.scopeTexture = TextureRef{7, 512, 256};
    GameObject& model = app.createObject("RifleModel", &rifle.gameObject());
    scope.objectsToDeactivate = {&model};
    frames(1);
    // No texture is drawn before aiming, so the single one found later must be the scope.
    EXPECT_TRUE(drawn().findAll(DrawKind::Texture).empty());
    input().tap(KeyCode::Z);
    frames(2);
    ASSERT_TRUE(rifle.aimed);
    auto textures = drawn().findAll(DrawKind::Texture);
    ASSERT_EQ(textures.size(), 1u);
    // The picture reaches 12 pixels past both sides of the 1920 pixel screen, from -12 to 1932,
    // and fills its height exactly.
    EXPECT_EQ(textures[0]->rect, Rect(-12, 0, 1944, 1080));
    EXPECT_FALSE(model.activeSelf());
    input().tap(KeyCode::Z);
    frames(1);
    // The second tap ends the aim, and the hidden model must come back rather than stay off.
    EXPECT_TRUE(model.activeSelf());
}

}  // namespace
}  // namespace bm
