// How the shipped character feels on the move: the weapon stays with the view, shots fired while
// moving land in the crosshair, the sights come up quickly, and crouching and lying down lower
// the view and the body.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "character/CharacterMotor.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "tests/feel/FeelRange.h"
#include "weapons/Bullet.h"
#include "weapons/WeaponCrosshair.h"
#include "weapons/WeaponManager.h"
#include "weapons/WeaponScript.h"

namespace bm::feel {
namespace {

// Used to turn the camera's field of view into radians and the crosshair's angle back into
// degrees.
constexpr float kPi = 3.14159265f;

class MovementFeel : public ::testing::TestWithParam<int> {};

// One stretch of play: keys held together for a while, with optional jumps.
struct Move {
    const char* name;
    std::vector<KeyCode> keys;
    double seconds;
    bool jumps = false;
};

// The list is built on the first call and shared by the tests; the shooting test leaves out the
// entry with jumps.
const std::vector<Move>& moves() {
    static const std::vector<Move> all = {
        {"walk", {KeyCode::W}, 2.0},
        {"run", {KeyCode::W, KeyCode::LeftShift}, 2.0},
        {"strafe left", {KeyCode::A}, 1.5},
        {"strafe right", {KeyCode::D}, 1.5},
        {"walk back", {KeyCode::S}, 1.5},
        {"jump while walking", {KeyCode::W}, 3.0, true},
    };
    return all;
}

TEST_P(MovementFeel, TheMuzzleStaysAtItsRestPositionInTheViewWhileMoving) {
    FeelRange range(GetParam());
    range.spawn();
    // Taken after spawn() has let the player land and draw his weapon, so the drift is measured
    // from a weapon at rest.
    const Vector3 rest = range.muzzleInCamera();
    float worst = 0;
    for (const Move& m : moves()) {
        SCOPED_TRACE(m.name);
        for (KeyCode k : m.keys) range.app.input().press(k);
        float drift = 0;
        const int n = static_cast<int>(m.seconds * range.fps);
        for (int i = 0; i < n; ++i) {
            // A jump every 0.8 s, starting with the first frame: at 30 fps that is every 24th
            // frame, so frames 0, 24, 48 and 72 of the 90.
            if (m.jumps && i % (range.fps * 4 / 5) == 0) range.app.input().tap(KeyCode::Space);
            range.frame();
            drift = std::max(drift, (range.muzzleInCamera() - rest).magnitude());
        }
        for (KeyCode k : m.keys) range.app.input().release(k);
        // A second without keys lets the player come to a stop, so one move does not carry over
        // into the next one's drift.
        range.run(1.0);
        std::printf("[feel] %d fps, %s: muzzle drift %.3f\n", range.fps, m.name, drift);
        EXPECT_LE(drift, 0.15f);
        worst = std::max(worst, drift);
    }
    ::testing::Test::RecordProperty("muzzle_drift", std::to_string(worst));
}

// A shot in flight, with the view it was fired from.
struct Shot {
    // A Ref, because the bullet may be destroyed while the shot is still in the list; track()
    // checks it before use.
    Ref<GameObject> bullet;
    Vector3 eye, forward;
    float coneDegrees = 0;  // half-angle of the crosshair's circle
    bool landed = false;
    Vector3 at;
};

TEST_P(MovementFeel, ShotsFiredWhileMovingHitTheWallInsideTheCrosshair) {
    FeelRange range(GetParam());
    range.spawn();
    // A 20 x 4 wall 30 units ahead, at eye height.
    range.box("Wall", Vector3(0, FeelRange::kFloorY + 2, 30.5f), Vector3(20, 4, 1));
    auto* crosshair = range.player->GetComponentInChildren<WeaponCrosshair>();
    ASSERT_TRUE(crosshair);
    std::vector<Shot> shots;
    // These addresses are only compared, never followed, so it does not matter that a bullet
    // behind one may be gone.
    std::vector<const Bullet*> seen;
    // Has to run after every frame: it pairs a new bullet with the camera of the frame in which it
    // first appears, and it can read a hit only while the bullet still exists.
    auto track = [&] {
        for (Bullet* b : range.app.FindObjectsOfType<Bullet>()) {
            if (std::find(seen.begin(), seen.end(), b) != seen.end()) continue;
            seen.push_back(b);
            Shot s;
            s.bullet = &b->gameObject();
            const Camera& cam = range.camera();
            s.eye = cam.transform().position();
            s.forward = cam.transform().forward();
            const float radius = std::max(crosshair->distance * 0.5f, 1.0f);
            const float H = static_cast<float>(range.app.screen().height);
            // Half the screen height spans half the field of view, so the circle's radius in
            // pixels scales that tangent. With a radius of 36 on a height of 720 and a 60 degree
            // view, 0.1 x tan 30 gives a half-angle of about 3.3 degrees.
            s.coneDegrees = std::atan(radius / (H * 0.5f) * std::tan(cam.fieldOfView * 0.5f * kPi / 180)) * 180 / kPi;
            shots.push_back(s);
        }
        for (Shot& s : shots)
            if (!s.landed && s.bullet)
                if (auto* b = s.bullet->GetComponent<Bullet>(); b && b->hasHit) {
                    // Set once, so the point of impact is not overwritten in later frames.
                    s.landed = true;
                    s.at = s.bullet->transform().position();
                }
    };
    for (const Move& m : moves()) {
        if (m.jumps) continue;
        for (KeyCode k : m.keys) range.app.input().press(k);
        range.run(0.5);  // up to speed
        for (int shot = 0; shot < 5; ++shot) {
            // Takes out the kick of the previous shot, so each shot starts from a level view aimed
            // at the wall and not above it.
            range.levelView();
            range.app.input().tap(KeyCode::G);
            for (int i = 0; i < range.fps / 4; ++i) {
                range.frame();
                track();
            }
        }
        for (KeyCode k : m.keys) range.app.input().release(k);
        // One more second of frames gives the last bullets time to land and be recorded before the
        // shots are judged.
        for (int i = 0; i < range.fps; ++i) {
            range.frame();
            track();
        }
    }
    int inside = 0;
    for (const Shot& s : shots) {
        // The wall is centred at 30.5 and one unit thick, so its near face is at z = 30. Lost
        // shots and hits elsewhere still count in the total and lower the share.
        if (!s.landed || std::fabs(s.at.z - 30) > 0.05f) {
            std::printf("[feel] a shot %s at (%.2f, %.2f, %.2f)\n", s.landed ? "landed" : "was lost", s.at.x, s.at.y, s.at.z);
            continue;
        }
        const float angle = Vector3::Angle(s.at - s.eye, s.forward);
        if (angle <= s.coneDegrees) ++inside;
        else std::printf("[feel] a shot landed %.2f degrees off the crosshair's centre (circle %.2f)\n", angle, s.coneDegrees);
    }
    const float share = shots.empty() ? 0.0f : static_cast<float>(inside) / static_cast<float>(shots.size());
    std::printf("[feel] %d fps: %d of %zu shots fired while moving hit the wall inside the crosshair (%.0f%%)\n",
                range.fps, inside, shots.size(), share * 100);
    // Five moves without jumps times five presses make 25 shots. The minimum keeps a good share
    // from resting on a handful of bullets; with all 25, at least 24 must be inside.
    EXPECT_GE(shots.size(), 20u);
    EXPECT_GE(share, 0.95f);
}

TEST_P(MovementFeel, TheSightsComeUpWithinAThirdOfASecond) {
    FeelRange range(GetParam());
    range.spawn();
    // Loops over a copy of the list, so switching weapons inside the loop cannot disturb the
    // iteration.
    for (const Ref<WeaponScript>& w : std::vector<Ref<WeaponScript>>(range.manager().allWeapons)) {
        if (!w || w->kind == WeaponKind::KNIFE) continue;
        SCOPED_TRACE(w->weaponName);
        ASSERT_TRUE(range.select(w->weaponName));
        Camera& cam = range.camera();
        const float from = cam.fieldOfView;
        const float to = static_cast<float>(w->Aim.toFov);
        range.tap(KeyCode::Z);
        double seconds = range.dt;  // the tap's own frame
        // The sights count as up when a tenth of the zoom is left: going from 60 to 40 degrees,
        // that is within 2 degrees of 40. The 3 second cap ends the wait if the zoom never gets
        // there.
        while (std::fabs(cam.fieldOfView - to) > 0.1f * std::fabs(from - to) && seconds < 3) {
            range.frame();
            seconds += range.dt;
        }
        std::printf("[feel] %d fps, %s: sights up (90%% of the zoom) in %.3f s\n", range.fps, w->weaponName.c_str(),
                    seconds);
        EXPECT_LE(seconds, 0.3);
        // The second tap lowers the sights again, so the next weapon's starting field of view is
        // read without zoom.
        range.tap(KeyCode::Z);
        range.run(1.0);
    }
}

// The world height of the view and of the head's bone. The owner's own copy has no hit
// colliders (nothing hits him on his own device); on the other players' copies they ride on
// these bones, moved by the same clips from the stream.
struct Heights {
    float eye, head;
};

Heights heights(FeelRange& range) {
    const Transform* head = range.player->transform().Find("Model/Hips/Spine/Chest/Neck/HeadBone");
    // ASSERT_TRUE cannot be used in a function that returns a value, so a missing bone is reported
    // here and the height falls back to 0.
    EXPECT_TRUE(head) << "the template's head bone";
    return {range.camera().transform().position().y, head ? head->position().y : 0.0f};
}

TEST_P(MovementFeel, CrouchingAndLyingDownLowerTheViewAndTheHitBoxes) {
    FeelRange range(GetParam());
    range.spawn();
    const Heights stand = heights(range);
    range.tap(KeyCode::C);
    range.run(1.0);
    const Heights crouch = heights(range);
    // The same key stands the player up again, so the prone measurement starts from standing and
    // not from the crouch.
    range.tap(KeyCode::C);
    range.run(1.0);
    const Heights up = heights(range);
    range.tap(KeyCode::LeftControl);
    range.run(1.5);
    const Heights prone = heights(range);
    std::printf("[feel] %d fps: crouch lowers the eye by %.2f and the head by %.2f; prone by %.2f and %.2f\n",
                range.fps, stand.eye - crouch.eye, stand.head - crouch.head, stand.eye - prone.eye,
                stand.head - prone.head);
    EXPECT_GE(stand.eye - crouch.eye, 0.5f);
    EXPECT_GE(stand.head - crouch.head, 0.5f);
    EXPECT_NEAR(up.eye, stand.eye, 0.05f) << "standing up again restores the view";
    EXPECT_NEAR(up.head, stand.head, 0.05f);
    EXPECT_GE(stand.eye - prone.eye, 1.1f);
    EXPECT_GE(stand.head - prone.head, 1.1f);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, MovementFeel, ::testing::ValuesIn(kFrameRates),
                         [](const auto& info) { return std::to_string(info.param) + "fps"; });

}  // namespace
}  // namespace bm::feel
