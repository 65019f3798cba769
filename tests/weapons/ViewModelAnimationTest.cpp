// The view-model animation players driven by the weapons.
#include <gtest/gtest.h>

#include "platform/anim/Animation.h"
#include "tests/fixtures/weapons/RigTest.h"
#include "platform/gui/ui/Image.h"
#include "weapons/SniperAnimation.h"
#include "weapons/WeaponPictureLoop.h"
#include "weapons/WeaponAnimation.h"

namespace bm {
namespace {

using test::RigTest;

// Follows one weapon through being selected, reloaded and put away, checking after each input
// which clip is playing. The steps build on each other: the take-in has to finish first, so that
// the player is idle when R is tapped.
TEST_F(RigTest, TakeInOnSelectionAndReloadScaledToTheReloadTime) {
    build();
    WeaponScript& gun = *rig.weapons[0];
    auto& anim = *gun.GetComponent<Animation>();
    EXPECT_TRUE(anim.IsPlaying("TakeIn"));
    run(1);
    EXPECT_FALSE(anim.isPlaying());
    gun.machineGun.bulletsLeft = 10;
    input().tap(KeyCode::R);
    frames(1);
    EXPECT_TRUE(anim.IsPlaying("Reload"));
    // Played at 1.5 / reloadTime, a clip stretch of 1.5 s lasts exactly reloadTime seconds. The
    // two runs that follow bracket the end: the clip still plays after 0.95 s and is over by about
    // 1.05 s.
    EXPECT_NEAR(anim.state("Reload")->speed, 1.5f / gun.machineGun.reloadTime, 1e-5f);
    run(0.95);
    EXPECT_TRUE(anim.IsPlaying("Reload"));
    run(0.1);
    EXPECT_FALSE(anim.IsPlaying("Reload"));
    input().tap(KeyCode::Alpha2);
    frames(1);
    EXPECT_TRUE(anim.IsPlaying("TakeOut"));
}

TEST_F(RigTest, SniperReloadQueuesBeginMiddleRepeatsAndEnd) {
    test::RigOptions o;
    o.weapons = {{"AWP", WeaponKind::MACHINE_GUN, true, true}};
    build(o);
    WeaponScript& rifle = *rig.weapons[0];
    auto& anim = *rifle.GetComponent<Animation>();
    run(1);
    rifle.machineGun.bulletsLeft = 3;
    rifle.machineGun.reloadTime = 2;
    input().tap(KeyCode::R);
    frames(1);
    // s = (0.5 + 0.3 x 4 + 0.5) / 2 = 1.1
    const float s = 1.1f;
    std::vector<std::string> order;
    std::vector<float> speeds;
    // Queued parts exist as cloned states next to the clips they came from, so the filter leaves
    // just the queue, in playing order.
    for (AnimationState* st : anim.states())
        if (st->isQueuedClone()) {
            order.push_back(st->sourceName());
            speeds.push_back(st->speed);
        }
    ASSERT_EQ(order, (std::vector<std::string>{"Reload_1_3", "Reload_2_3", "Reload_2_3", "Reload_2_3", "Reload_2_3",
                                               "Reload_3_3"}));
    EXPECT_NEAR(speeds[0], 0.5f * s, 1e-4f);
    EXPECT_NEAR(speeds[1], s / 1.4f, 1e-4f);
    EXPECT_NEAR(speeds[5], 0.5f * s, 1e-4f);
    EXPECT_TRUE(anim.IsPlaying("Reload_1_3")) << "nothing else plays, so the first part starts at once";
    // (2b + 1.4 m n + 2e) / s = (1 + 1.68 + 1) / 1.1 = 3.35 s in all
    run(3.2);
    // The first part takes 0.5 / 0.55 = 0.91 s and the four middle ones 0.3 x 1.4 / 1.1 = 0.38 s
    // each, so the last part starts at about 2.44 s and is still running here.
    EXPECT_TRUE(anim.IsPlaying("Reload_3_3"));
    run(0.5);
    EXPECT_FALSE(anim.isPlaying());
    EXPECT_EQ(anim.queuedCount(), 0);
}

TEST(WeaponPictureLoopTest, KeepsTheClipLoopingOnThePicturesPlayer) {
    test::TempDir dir;
    App app{test::testOptions(dir.path())};
    GameObject& picture = app.createObject("Picture");
    auto& image = picture.AddComponent<Image>();
    auto& anim = picture.AddComponent<Animation>();
    anim.AddClip(AnimationClip::Create("WeaponAnim", 0.3f));
    GameObject& menu = app.createObject("Menu");
    auto& keeper = menu.AddComponent<WeaponPictureLoop>();
    keeper.image = &image;
    app.frame(0.02f);
    // The keeper was given nothing but the image, so it must have found the player on the
    // picture's object by itself.
    EXPECT_EQ(keeper.anim.get(), &anim);
    // The clip ends at the end of a frame and is started again in the next one.
    int ends = 0;
    bool stoppedBefore = false;
    // Fifty frames of 0.02 s make one second, enough for a 0.3 s clip to end about three times.
    // Two stopped frames in a row would mean that the restart came late.
    for (int i = 0; i < 50; ++i) {
        app.frame(0.02f);
        const bool stopped = !anim.IsPlaying("WeaponAnim");
        EXPECT_FALSE(stopped && stoppedBefore) << "frame " << i;
        ends += stopped ? 1 : 0;
        stoppedBefore = stopped;
    }
    EXPECT_GE(ends, 2);
}

}  // namespace
}  // namespace bm
