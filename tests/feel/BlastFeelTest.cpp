// Grenades and their bursts as a player meets them: a grenade never passes through a wall, one
// burst hurts each player once, less further away and not through a wall; and the bodies of the
// dead fall with their momentum and go away.
#include <gtest/gtest.h>

#include <cstdio>

#include "content/Content.h"
#include "match/PlayerDamage.h"
#include "match/RagdollController.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "tests/feel/FeelRange.h"
#include "weapons/ExplosionDamage.h"
#include "weapons/Projectile.h"
#include "weapons/WeaponManager.h"
#include "weapons/WeaponScript.h"

namespace bm::feel {
namespace {

// The parameter is the frame rate. Tests pass it to FeelRange, whose fixed step is 1 / fps, so a
// lower rate means longer steps between two looks at a moving object.
class BlastFeel : public ::testing::TestWithParam<int> {};

TEST_P(BlastFeel, AGrenadeAtAnySpeedUpToTheLaunchersOwnNeverPassesAThinWall) {
    FeelRange range(GetParam());
    range.spawn();
    int shots = 0, passed = 0;
    for (const char* name : {"Launcher", "M79", "RPG"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(range.select(name));
        WeaponScript& w = range.selected();
        // The launcher's own speed is read before the loops overwrite it, and it is put back once
        // this weapon's shots are done.
        const int own = w.grenadeLauncher.initialSpeed;
        for (int speed : {own / 3, own}) {
            for (float thickness : {0.1f, 0.2f}) {
                for (float distance : {1.7f, 2.45f}) {
                    w.grenadeLauncher.initialSpeed = speed;
                    w.grenadeLauncher.ammoCount = 5;
                    const float nearFace = distance;
                    // A box is placed by its centre, so half the thickness is added to keep the
                    // near face at the chosen distance: at 1.7 with a thickness of 0.2 the centre
                    // is at 1.8 and the far face at 1.9.
                    GameObject& wall = range.box("ThinWall", Vector3(0, FeelRange::kFloorY + 2, nearFace + thickness / 2),
                                                 Vector3(12, 6, thickness));
                    range.frame();
                    // Wait for the launcher to be ready, then one shot.
                    for (int i = 0; i < 5 * range.fps && w.isReload; ++i) range.frame();
                    range.hold(KeyCode::G, 0);
                    bool through = false;
                    for (int i = 0; i < 4 * range.fps; ++i) {
                        // A grenade counts as through once its centre is beyond the far face, 1.9
                        // in that example. The positions are read before each frame, and the loop
                        // ends when no projectile is left or after four seconds.
                        for (Projectile* p : range.app.FindObjectsOfType<Projectile>())
                            if (p->transform().position().z > nearFace + thickness) through = true;
                        range.frame();
                        if (range.app.FindObjectsOfType<Projectile>().empty()) break;
                    }
                    ++shots;
                    if (through) {
                        ++passed;
                        // ADD_FAILURE does not end the test, so the other combinations still run
                        // and the tally at the end covers them too.
                        ADD_FAILURE() << "a grenade at " << speed << " passed a wall " << thickness << " thick "
                                      << distance << " ahead";
                    }
                    // The wall must go before the next one is put up: left standing at 1.7, it
                    // would stop a grenade meant for the wall at 2.45.
                    range.app.Destroy(wall);
                    range.frame();
                }
            }
        }
        w.grenadeLauncher.initialSpeed = own;
    }
    std::printf("[feel] %d fps: %d of %d grenades passed a thin wall\n", range.fps, passed, shots);
}

// A stand-in body with the three hit colliders of the player template, hearing every damage
// message that reaches its root.
DamageCounter& dummy(FeelRange& range, Vector3 feet) {
    GameObject& root = range.app.createObject("Dummy");
    // The root sits one unit above the feet and the parts are placed around it. The legs, centred
    // at -0.5 and 0.9 high, reach from 0.05 to 0.95 above the feet; the head ends at 1.98.
    root.transform().setPosition(feet + Vector3(0, 1, 0));
    auto& counter = root.AddComponent<DamageCounter>();
    struct Part {
        const char* name;
        Vector3 at, size;
    };
    for (const Part& p : {Part{"Body", {0, 0.25f, 0}, {0.55f, 0.8f, 0.35f}}, Part{"Legs", {0, -0.5f, 0}, {0.45f, 0.9f, 0.3f}},
                          Part{"Head", {0, 0.82f, 0}, {0.32f, 0.32f, 0.32f}}}) {
        GameObject& g = range.app.createObject(p.name, &root);
        g.transform().localPosition = p.at;
        g.AddComponent<BoxCollider>(p.size);
    }
    return counter;
}

TEST_P(BlastFeel, OneBurstHurtsEachPlayerOnceLessFurtherAwayAndNotThroughAWall) {
    FeelRange range(GetParam());
    const Vector3 feet(0, FeelRange::kFloorY, 10);
    // Starts far above any expected damage, so the nearest burst passes the comparison and each
    // later one is measured against the burst before it.
    float last = 1e9f;
    for (float away : {1.0f, 2.0f, 3.5f}) {
        DamageCounter& body = dummy(range, feet);
        range.frame();
        range.app.InstantiateTemplate(content::kExplosion, feet + Vector3(away, 0.3f, 0));
        range.run(0.1);
        std::printf("[feel] %d fps: a burst %.1f away sent %zu damage messages, %.1f in all\n", range.fps, away,
                    body.hits.size(), body.total());
        // The dummy has three colliders under one root, so a burst that sent its damage per
        // collider would show up here as more than one hit.
        EXPECT_EQ(body.hits.size(), 1u) << away;
        EXPECT_LT(body.total(), last) << "less further away";
        // Copied before the dummy is destroyed, because the counter belongs to that object and the
        // reference must not be used afterwards.
        last = body.total();
        range.app.Destroy(body.gameObject());
        range.run(2.5);
    }
    DamageCounter& hidden = dummy(range, feet);
    // The cover fills x from 1 to 2, between the body and the burst at 2.5. The open bursts above
    // hurt even at 3.5, so the distance alone cannot explain a lack of hits here.
    range.box("Cover", feet + Vector3(1.5f, 1, 0), Vector3(1, 3, 3));
    range.frame();
    range.app.InstantiateTemplate(content::kExplosion, feet + Vector3(2.5f, 0.3f, 0));
    range.run(0.1);
    std::printf("[feel] %d fps: through a 1-unit wall a burst dealt %.1f\n", range.fps, hidden.total());
    EXPECT_TRUE(hidden.hits.empty());
}

TEST_P(BlastFeel, ABodyFallsWithItsMomentumAndGoesAfterAFewSeconds) {
    FeelRange range(GetParam());
    range.spawn();
    range.app.input().press(KeyCode::W);
    range.app.input().press(KeyCode::LeftShift);
    range.run(1.0);
    const Vector3 at = range.player->transform().position();
    range.player->GetComponent<PlayerDamage>()->DoDamage(500, PlayerRef{});
    // The run keys stay down through this frame, so the damage meets a player who is still
    // running.
    range.frame();
    range.app.input().release(KeyCode::W);
    range.app.input().release(KeyCode::LeftShift);
    RagdollController* rc = range.app.FindObjectOfType<RagdollController>();
    ASSERT_TRUE(rc);
    GameObject& body = rc->gameObject();
    range.run(0.5);
    // The player was spawned with yaw 0 and faces +z, so z is the distance forward.
    const Vector3 moved = body.transform().position() - at;
    std::printf("[feel] %d fps: the body of a running player moved %.2f forward in 0.5 s\n", range.fps, moved.z);
    EXPECT_GT(moved.z, 1.0f) << "it keeps the runner's momentum";
    double gone = 0;
    // The Ref turns false when the body is destroyed, which the plain reference cannot show. The
    // 30 second cap ends the wait for a body that stays.
    Ref<GameObject> ref(&body);
    while (ref && gone < 30) {
        range.frame();
        gone += range.dt;
    }
    std::printf("[feel] %d fps: the body went after %.1f s\n", range.fps, gone + 0.5);
    EXPECT_FALSE(ref) << "bodies do not pile up";
    EXPECT_LE(gone, 10);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, BlastFeel, ::testing::ValuesIn(kFrameRates),
                         [](const auto& info) { return std::to_string(info.param) + "fps"; });

}  // namespace
}  // namespace bm::feel
