// What the other players see of a player: the streamed state on his remote copies, team mates in
// team deathmatch, and the shots his copies replay without damage.
#include <gtest/gtest.h>

#include "frontend/DrawPlayerName.h"
#include "match/CharacterAnimation.h"
#include "match/HeadLook.h"
#include "match/PlayerDamage.h"
#include "match/PlayerNetworkController.h"
#include "match/RoomMultiplayerMenu.h"
#include "match/WeaponSync.h"
#include "match/WeaponShotRelay.h"
#include "platform/anim/Animation.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "tests/fixtures/match/MatchWorld.h"
#include "tests/fixtures/match/SyncFixtures.h"
#include "weapons/Bullet.h"
#include "weapons/Projectile.h"
#include "weapons/WeaponScript.h"

namespace bm {
namespace {

using namespace match;
using test::MatchClient;
using test::MatchWorld;

// Plays a small match in which Alice owns a player and Bob watches its copy, and checks what
// reaches Bob's device. The fixture's start must run first: it enters both, waits for the copies,
// switches off the owner's CharacterAnimation and begins to record Bob's incoming calls. Tests
// then write the owner's fields by hand, and the stream carries them to the copy's
// PlayerNetworkController. Shots take the other path, as remote calls that the copy replays. The
// lookup helpers accept null and return null when nothing is found.
PlayerNetworkController* pncOf(GameObject* g) { return g ? g->GetComponent<PlayerNetworkController>() : nullptr; }

// Null passes through, so lookups can be nested without a check at each stage. The path is
// relative to the given object, with slashes between the levels.
GameObject* child(GameObject* g, std::string_view path) {
    Transform* t = g ? g->transform().Find(path) : nullptr;
    return t ? &t->gameObject() : nullptr;
}

// Objects already destroyed but still listed are left out, so the size is the number of living
// ones. The pointers do not own the objects and should not be kept across steps that may destroy
// them.
std::vector<GameObject*> roots(App& app, std::string_view name) {
    std::vector<GameObject*> out;
    for (auto& r : app.rootObjects())
        if (r->name() == name && !r->isDestroyed()) out.push_back(r.get());
    return out;
}

// Holds copies of the method and its arguments, as the tests read them long after the callback
// that received the event has returned.
struct RecordedCall {
    std::string method;
    std::vector<Value> args;
};

// Alice owns the player whose copy Bob (and Carol, when asked for) watches.
struct Sync : ::testing::Test {
    // The clients belong to this world. The two pointers below stay null until start has added
    // them, so the accessors further down may not be used earlier.
    MatchWorld w{test::syncMap()};
    MatchClient* a = nullptr;
    MatchClient* b = nullptr;
    std::vector<RecordedCall> bobCalls;
    // Declared last and so destroyed first, before the list its callback appends to and before the
    // world that delivers the calls.
    Subscription recorder;

    // Returns void because ASSERT_TRUE can only be used in such a function.
    void start(const char* mode, const char* teamA, const char* teamB) {
        a = &w.add("Alice");
        b = &w.add("Bob");
        // Registered on both apps before either enters, since each device creates its own weapons
        // and pellets from this content.
        for (MatchClient* c : {a, b}) test::registerSyncContent(c->app);
        w.enter(*a, mode);
        w.enter(*b, mode);
        pick(*a, teamA);
        pick(*b, teamB);
        ASSERT_TRUE(w.waitForCopies());
        w.steps(5);
        // Subscribed only after joining, spawning and settling, so bobCalls holds just what the
        // test itself causes and its size can be compared exactly.
        recorder = b->client().rpcReceived.subscribe([this](const net::RpcEvent& e) { bobCalls.push_back({e.method, e.args}); });
        // The owner's chooser is driven by the tests here, not by a motor.
        owner()->GetComponentInChildren<CharacterAnimation>()->setEnabled(false);
    }
    // Any name other than the two teams, such as "battle" in a deathmatch, leads to the join
    // button.
    void pick(MatchClient& c, const char* team) {
        if (std::string(team) == kTeamRed) c.rmm()->TeamRedSelect();
        else if (std::string(team) == kTeamBlue) c.rmm()->TeamBlueSelect();
        else c.rmm()->JoinButton();
    }
    // The first argument names whose player it is, the second on whose device to look. owner and
    // copy are thus the same player seen from Alice's and from Bob's side.
    GameObject* owner() { return w.playerObject(*a, *a); }
    GameObject* copy() { return w.playerObject(*a, *b); }
    CharacterAnimation* chooser() { return owner()->GetComponentInChildren<CharacterAnimation>(); }
    PlayerNetworkController* remote() { return pncOf(copy()); }
    // The weapon must exist under FirstPerson on the owner, as the result of the lookup is used
    // without a check.
    WeaponScript* firstPerson(const char* weapon) {
        return child(owner(), std::string("FirstPerson/") + weapon)->GetComponent<WeaponScript>();
    }
    GameObject* model(const char* weapon) { return child(copy(), std::string("ThirdPersonWeapons/") + weapon); }
    // Alice selects a weapon and Bob's copy shows it.
    void show(const char* weapon) {
        // Only for weapons that have a model on the copy. For an unknown name model returns null
        // while the copy keeps its last shown weapon, so the wait below would run out.
        chooser()->activeWeapon = weapon;
        ASSERT_TRUE(w.runUntil([&] { return remote()->currentActiveWeapon.get() == model(weapon); }, 3));
    }
};

// The copy is drawn between the updates it has, a little behind the newest: it glides at its
// player's pace, ends exactly where its player stops, and takes a jump no runner makes at once.
TEST_F(Sync, ARemoteCopyFollowsThePathSmoothlyStopsWhereItsPlayerStopsAndTakesATeleportAtOnce) {
    start(kModeTeamDeathmatch, kTeamRed, kTeamBlue);
    const float speed = 5;
    Vector3 at(0, 0, 0);
    owner()->transform().setPosition(at);
    // Lets the copy settle at the origin, so the run starts from a known place on both devices.
    w.runFor(0.5);
    float longestStep = 0;
    Vector3 shown = copy()->transform().position();
    for (int i = 0; i < 100; ++i) {
        at.x += speed * MatchWorld::kDt;
        owner()->transform().setPosition(at);
        w.step();
        const Vector3 now = copy()->transform().position();
        // The first 26 steps are not measured: the copy trails its player and needs a moment to
        // reach an even pace. Its displacement per frame should then be close to speed * kDt.
        if (i > 25) longestStep = std::max(longestStep, (now - shown).magnitude());
        shown = now;
    }
    EXPECT_LT(longestStep, 2 * speed * MatchWorld::kDt) << "the copy moves in jerks";
    EXPECT_LT(shown.x, at.x);
    // At speed 5, a lag of 0.4 s allows the copy to be at most 2 units behind. The check before it
    // demands that it is behind at all, because it is drawn between updates it already has.
    EXPECT_GT(shown.x, at.x - speed * 0.4f) << "the copy trails by more than 0.4 s";

    owner()->transform().setRotation(Quaternion::Euler(0, 90, 0));
    w.runFor(1.0);
    EXPECT_LT((copy()->transform().position() - at).magnitude(), 1e-3f);
    // The received rotation must match exactly, while the rotation shown may still be easing
    // towards it and gets half a degree of tolerance.
    EXPECT_EQ(remote()->correctPlayerRot, Quaternion::Euler(0, 90, 0));
    EXPECT_LT(Quaternion::Angle(copy()->transform().rotation(), Quaternion::Euler(0, 90, 0)), 0.5f);

    const Vector3 far = at + Vector3(100, 0, 0);
    owner()->transform().setPosition(far);
    // Looking after every step catches a glide that the final position would hide. The copy may be
    // near the old place or near the new one, but nowhere in the 98 units between.
    for (int i = 0; i < 50; ++i) {
        w.step();
        const float x = copy()->transform().position().x;
        EXPECT_TRUE(x < at.x + 1 || x > far.x - 1) << "the copy flew through the teleport, at x " << x;
    }
    EXPECT_LT((copy()->transform().position() - far).magnitude(), 1e-3f);
    EXPECT_EQ(copy()->tag(), kTagRemote);
    EXPECT_NE(owner()->tag(), kTagRemote);
}

TEST_F(Sync, ACopyTakesTheStreamedNameTeamClipsAndWeapon) {
    start(kModeTeamDeathmatch, kTeamRed, kTeamBlue);
    chooser()->animationSyncHelper = "walkFront";
    chooser()->animationType = kWalking;
    chooser()->animationForHands = "gunIdle";
    show(test::kShotgun);
    // show has only waited for the weapon, so the clip gets a wait of its own. The 20 steps after
    // it let the clips play and pose the model.
    ASSERT_TRUE(w.runUntil([&] { return remote()->MovementAnimation == "walkFront"; }, 3));
    w.steps(20);

    PlayerNetworkController* pnc = remote();
    EXPECT_EQ(copy()->name(), "Alice");
    EXPECT_EQ(pnc->playerTeam, kTeamRed);
    EXPECT_EQ(pnc->animType, kWalking);
    Animation* clips = pnc->clipPlayer();
    ASSERT_TRUE(clips);
    AnimationState* walk = clips->state("walkFront");
    EXPECT_TRUE(clips->IsPlaying("walkFront"));
    EXPECT_EQ(walk->layer, 1);
    EXPECT_EQ(walk->wrapMode, WrapMode::Loop);
    EXPECT_FLOAT_EQ(walk->speed, 1.5f) << "the walking speed of the copy's template";
    AnimationState* arms = clips->state("gunIdle");
    EXPECT_TRUE(clips->IsPlaying("gunIdle"));
    // The arm clip lies on a higher layer than the walk but is limited to the two shoulders, so
    // both can play at once and the walk keeps the legs.
    EXPECT_EQ(arms->layer, 4);
    // An assertion, because the next lines index both entries. Exactly two after many frames also
    // shows that the shoulders are not added again in each frame.
    ASSERT_EQ(arms->mixingTransforms().size(), 2u);
    EXPECT_EQ(arms->mixingTransforms()[0].object.get(), child(copy(), "Model/Spine/ShoulderR"));
    EXPECT_EQ(arms->mixingTransforms()[1].object.get(), child(copy(), "Model/Spine/ShoulderL"));
    EXPECT_EQ(pnc->mixedAnimations, std::vector<std::string>{"gunIdle"});
    // The pose reaches the model: the walk swings the leg, the arm clip the right shoulder.
    EXPECT_NE(child(copy(), "Model/LegL")->transform().localRotation, Quaternion::identity());
    EXPECT_NE(child(copy(), "Model/Spine/ShoulderR")->transform().localRotation, Quaternion::identity());

    for (const char* weapon : {test::kRifle, test::kShotgun, test::kLauncher, test::kKnife})
        EXPECT_EQ(model(weapon)->activeSelf(), std::string(weapon) == test::kShotgun) << weapon;
    EXPECT_FALSE(child(copy(), "FirstPerson")->activeSelf()) << "the first-person weapons are the owner's";
    EXPECT_FALSE(child(owner(), "ThirdPersonWeapons")->activeSelf()) << "the third-person models are the copies'";
    EXPECT_FALSE(child(owner(), "Model")->GetComponent<HeadLook>()) << "the owner drops the head look";
}

TEST_F(Sync, AnUnknownWeaponHidesEveryModelAndShotsGoToTheLastShownOne) {
    start(kModeTeamDeathmatch, kTeamRed, kTeamBlue);
    show(test::kKnife);
    // Set directly and not through show, whose wait needs a model of that name. prevWeap tells
    // that the name has arrived although no model matches it.
    chooser()->activeWeapon = "Bazooka";
    ASSERT_TRUE(w.runUntil([&] { return remote()->prevWeap == "Bazooka"; }, 3));
    for (const char* weapon : {test::kRifle, test::kShotgun, test::kLauncher, test::kKnife})
        EXPECT_FALSE(model(weapon)->activeSelf()) << weapon;
    EXPECT_EQ(remote()->currentActiveWeapon.get(), model(test::kKnife));
}

TEST_F(Sync, NullForTheUpperBodyStartsAndStopsNothing) {
    start(kModeTeamDeathmatch, kTeamRed, kTeamBlue);
    chooser()->animationForHands = "gunIdle";
    ASSERT_TRUE(w.runUntil([&] { return remote()->currentBlendedAnimation == "gunIdle"; }, 3));
    // Waiting until the name has reached the copy matters: without it the checks below would pass
    // simply because nothing had changed yet.
    chooser()->animationForHands = kNullClip;
    ASSERT_TRUE(w.runUntil([&] { return remote()->currentBlendedAnimation == kNullClip; }, 3));
    w.steps(10);
    Animation* clips = remote()->clipPlayer();
    EXPECT_TRUE(clips->IsPlaying("gunIdle")) << "the arm clip already playing goes on";
    EXPECT_EQ(remote()->mixedAnimations, std::vector<std::string>{"gunIdle"});
    // The name stands for no clip at all, so the copy must not have made an animation state for
    // it.
    EXPECT_FALSE(clips->state(kNullClip));
}

// The last field is the expected outcome: whether Bob should treat Alice's copy as a team mate.
struct TeamCase {
    const char* mode;
    const char* teamA;
    const char* teamB;
    bool mate;
};

// Sync already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class SyncTeams : public Sync, public ::testing::WithParamInterface<TeamCase> {};

TEST_P(SyncTeams, TeamMatesTakeNoDamageAndShowNameTagsOthersNeither) {
    const TeamCase c = GetParam();
    start(c.mode, c.teamA, c.teamB);
    w.steps(10);
    PlayerDamage* damage = copy()->GetComponent<PlayerDamage>();
    auto* tag = copy()->GetComponent<DrawPlayerName>();
    EXPECT_EQ(tag->enabled(), c.mate);
    if (std::string(c.mode) == kModeTeamDeathmatch) {
        EXPECT_EQ(damage->disableDamage, c.mate);
    }
    // A hit on the copy on Bob's device: a mate's copy keeps its health.
    child(copy(), "Body")->SendMessageUpwards(kMsgApplyDamage, Value{std::int32_t{20}});
    w.steps(10);
    EXPECT_FLOAT_EQ(damage->currentHp.get(), c.mate ? 100.0f : 80.0f);
}

// In the deathmatch row both players carry the same team name and are still not mates, so equal
// names alone must not decide it.
INSTANTIATE_TEST_SUITE_P(Modes, SyncTeams,
                         ::testing::Values(TeamCase{kModeTeamDeathmatch, kTeamRed, kTeamRed, true},
                                           TeamCase{kModeTeamDeathmatch, kTeamRed, kTeamBlue, false},
                                           TeamCase{kModeDeathmatch, "battle", "battle", false}));

TEST_F(Sync, AShotgunShotArrivesAsEightHarmlessPelletsAndOneSound) {
    start(kModeTeamDeathmatch, kTeamRed, kTeamBlue);
    show(test::kShotgun);
    // Fires through the owner's real weapon, so Alice gets her own pellets at once and Bob gets
    // his from the call.
    firstPerson(test::kShotgun)->fireOneShot();
    ASSERT_TRUE(w.runUntil([&] { return !roots(b->app, test::kPellet).empty(); }, 2));

    // One call stands for the whole shot. Its second argument, 8, is the number of pellets, which
    // the copy creates itself.
    ASSERT_EQ(bobCalls.size(), 1u);
    EXPECT_EQ(bobCalls[0].method, kRpcSyncWeapons);
    ASSERT_EQ(bobCalls[0].args.size(), 2u);
    EXPECT_EQ(valueAs<std::string>(bobCalls[0].args[0]), std::string(kSyncShotGun));
    EXPECT_EQ(valueAs<float>(bobCalls[0].args[1]), 8.0f);

    auto pellets = roots(b->app, test::kPellet);
    EXPECT_EQ(pellets.size(), 8u);
    // The same pellets exist on both devices. Only the shooter's may do damage, or one shot would
    // count twice.
    for (GameObject* p : pellets) EXPECT_FALSE(p->GetComponent<Bullet>()->doDamage);
    EXPECT_TRUE(model(test::kShotgun)->GetComponent<AudioSource>()->isPlaying());
    EXPECT_EQ(AudioSystem::of(b->app).mixer().voiceCount(), 1u);
    // Gives a call wrongly sent back to Alice time to arrive; she would then have 16 pellets
    // instead of 8.
    w.steps(5);
    auto own = roots(a->app, test::kPellet);
    EXPECT_EQ(own.size(), 8u) << "only the owner's own pellets: Others excludes him";
    for (GameObject* p : own) EXPECT_TRUE(p->GetComponent<Bullet>()->doDamage);
}

TEST_F(Sync, ARemoteGrenadeIsPushedWithTheLaunchForceAndNeverTouchesItsThrower) {
    start(kModeTeamDeathmatch, kTeamRed, kTeamBlue);
    show(test::kLauncher);
    // Called on the network controller and not by firing the weapon, so the test deals only with
    // the grenade that the call creates for Bob.
    pncOf(owner())->syncGrenadeLauncher(static_cast<float>(test::kGrenadeSpeed));
    GameObject* grenade = nullptr;
    ASSERT_TRUE(w.runUntil([&] {
        auto g = roots(b->app, test::kGrenade);
        grenade = g.empty() ? nullptr : g.front();
        return grenade != nullptr;
    }, 2));
    EXPECT_TRUE(grenade->GetComponent<Projectile>()->isRemote);
    const Vector3 forward = child(copy(), "ThirdPersonWeapons/Launcher/Muzzle")->transform().forward();
    // Force mode: one fixed step of 1000 units of force on a body of mass 1.
    const float dt = b->app.time().fixedDeltaTime;
    auto* body = grenade->GetComponent<Rigidbody>();
    // Stops at the first movement, when one step of force has acted. The speed is force * dt /
    // mass: with a fixed step of 0.02 s, for example, 1000 * 0.02 / 1 = 20. Only x and z are
    // compared, the axes gravity does not act on.
    w.runUntil([&] { return body->velocity().magnitude() > 0; }, 1);
    const Vector3 v = body->velocity();
    EXPECT_NEAR(v.x, forward.x * 1000 * dt, 1e-3f);
    EXPECT_NEAR(v.z, forward.z * 1000 * dt, 1e-3f);
    Collider* own = grenade->GetComponent<Collider>();
    // The argument true includes colliders on inactive objects, such as those under the copy's
    // hidden first-person weapons.
    for (Collider* c : copy()->GetComponentsInChildren<Collider>(true))
        EXPECT_TRUE(Physics::GetIgnoreCollision(*own, *c)) << c->gameObject().name();
    w.steps(10);
    EXPECT_FALSE(grenade->isDestroyed()) << "it has touched nothing of its thrower";
}

TEST_F(Sync, TwoMachineGunShotsKeepTheFlashUntilAfterTheSecond) {
    start(kModeTeamDeathmatch, kTeamRed, kTeamBlue);
    show(test::kRifle);
    MeshRenderer* flash = child(model(test::kRifle), "Muzzle/Flash")->GetComponent<MeshRenderer>();
    EXPECT_FALSE(flash->enabled()) << "hidden at set-up";
    double second = -1;
    // Each call overwrites the time, so after two calls it holds that of the second.
    Subscription s = b->client().rpcReceived.subscribe([&](const net::RpcEvent&) { second = b->app.time().time; });
    pncOf(owner())->syncMachineGun(0);
    // The gap is shorter than the 0.04 s a flash lasts. The first shot's hide would come due about
    // 0.02 s after the second shot, while the second flash must still be visible.
    w.step(0.02f);
    pncOf(owner())->syncMachineGun(0);
    ASSERT_TRUE(w.runUntil([&] { return bobCalls.size() == 2; }, 1));
    // `second` is the frame start of the second shot's delivery; the flash hides 0.04 s after it.
    while (b->app.time().time < second + 0.035) {
        EXPECT_TRUE(flash->enabled()) << "at " << b->app.time().time - second;
        w.step(0.005f);
    }
    w.runFor(0.02, 0.005f);
    EXPECT_FALSE(flash->enabled());
    // The flash is shared but the shots are not: each call has created one pellet of its own.
    EXPECT_EQ(roots(b->app, test::kPellet).size(), 2u);
}

}  // namespace
}  // namespace bm
