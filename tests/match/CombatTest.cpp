// Hits, deaths, kill credit, team scores, team swaps and the ragdoll's respawn across clients.
#include <gtest/gtest.h>

#include "match/HitBox.h"
#include "match/MatchValues.h"
#include "match/PlayerDamage.h"
#include "match/RagdollController.h"
#include "match/RecordingLeaderboard.h"
#include "match/RoomMultiplayerMenu.h"
#include "match/KillFeed.h"
#include "platform/physics/Rigidbody.h"
#include "profile/PendingBonuses.h"
#include "platform/gui/Gui.h"
#include "tests/fixtures/match/MatchWorld.h"

namespace bm {
namespace {

using namespace match;
using test::MatchClient;
using test::MatchWorld;

// Plays small matches between several complete clients and checks that health, deaths, kills,
// scores and ragdolls agree on each device. A shot is a damage message sent to a collider of the
// target's copy on the shooter's device; after some steps the tests read the owner's character,
// the player properties and the room scores. Results need those steps to travel between the
// clients, so reading straight after a shot would show the old state. Duel holds the two-player
// setup, and the last test builds its own world of four.
PlayerDamage* damageOf(GameObject* g) { return g ? g->GetComponent<PlayerDamage>() : nullptr; }

// Reads the player's property as his own client holds it. A missing key or one of another type
// gives -1, which can't be mistaken for a count of 0.
int intOf(MatchClient& c, const char* key) {
    return intProperty(c.client().localPlayer()->properties(), key).value_or(-1);
}

std::vector<GameObject*> ragdolls(App& app) {
    std::vector<GameObject*> out;
    // Ragdolls are recognised by name among the root objects. Those already marked as destroyed
    // are skipped, and the returned pointers own nothing, so they should not be kept over steps
    // that may remove the body.
    for (auto& r : app.rootObjects())
        if (r->name() == test::kRagdoll && !r->isDestroyed()) out.push_back(r.get());
    return out;
}

// Two (or more) players in a match with their characters and every copy in place.
struct Duel : ::testing::Test {
    MatchWorld w;
    MatchClient* a = nullptr;  // the shooter
    MatchClient* b = nullptr;  // the target

    void start(const char* mode, bool sameTeam = false) {
        a = &w.add("Alice");
        b = &w.add("Bob");
        // The recorders are installed before anyone enters, so that no report of the match can go
        // elsewhere.
        for (MatchClient* c : {a, b}) setLeaderboardReporter(c->app, std::make_shared<RecordingLeaderboard>());
        w.enter(*a, mode, 600);
        w.enter(*b, mode);
        // The mode is a C string; wrapping it in std::string compares the text and not the two
        // pointers.
        if (std::string(mode) == kModeTeamDeathmatch) {
            a->rmm()->TeamRedSelect();
            if (sameTeam) b->rmm()->TeamRedSelect();
            else b->rmm()->TeamBlueSelect();
        } else {
            a->rmm()->JoinButton();
            b->rmm()->JoinButton();
        }
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(w.waitForCopies());
        w.steps(3);  // the copies start and get their hit boxes
    }
    // What a bullet of `shooter` does on hitting `part` of `target`'s copy on the shooter's device.
    void shoot(MatchClient& shooter, MatchClient& target, const char* part, int damage) {
        GameObject* copy = w.playerObject(target, shooter);
        ASSERT_TRUE(copy);
        GameObject* collider = nullptr;
        for (auto& child : copy->children())
            if (child->name() == part) collider = child.get();
        ASSERT_TRUE(collider);
        // The message starts at the collider and climbs to the character, which gives a hit box on
        // that part the chance to add its extra damage.
        collider->SendMessageUpwards(kMsgApplyDamage, Value{std::int32_t{damage}});
    }
    // Needs a living character: without one damageOf returns null, which is dereferenced here.
    float ownHp(MatchClient& c) { return damageOf(c.rmm()->Player.get())->currentHp.get(); }
};

// Health goes 100, 80, 60, 40, 20, 0 over five hits, and death needs a hit beyond that, so the
// sixth one kills.
TEST_F(Duel, FiveHitsOfTwentyLeaveZeroAndAliveTheSixthKills) {
    start(kModeTeamDeathmatch);
    for (int i = 1; i <= 5; ++i) {
        shoot(*a, *b, "Body", 20);
        w.steps(8);
        EXPECT_FLOAT_EQ(ownHp(*b), 100.0f - 20.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(damageOf(w.playerObject(*b, *a))->currentHp.get(), ownHp(*b)) << "every copy keeps the same health";
    }
    EXPECT_FALSE(damageOf(b->rmm()->Player.get())->weKilled) << "a health of exactly 0 is still alive";
    EXPECT_EQ(intOf(*b, kPropDeaths), 0);
    shoot(*a, *b, "Body", 20);
    w.steps(8);
    EXPECT_TRUE(damageOf(b->rmm()->Player.get())->weKilled);
    EXPECT_EQ(intOf(*b, kPropDeaths), 1);
    ASSERT_TRUE(w.runUntil([&] { return !b->rmm()->Player; }, 1)) << "the owner destroys the dead character";
}

TEST_F(Duel, AColliderWithExtraDamageAddsItToTheHit) {
    start(kModeTeamDeathmatch);
    auto* copy = w.playerObject(*b, *a);
    ASSERT_TRUE(copy);
    HitBox* head = nullptr;
    for (auto& child : copy->children())
        if (child->name() == "Head") head = child->GetComponent<HitBox>();
    ASSERT_TRUE(head);
    EXPECT_FLOAT_EQ(head->maxDamage, test::kHeadExtraDamage);
    EXPECT_EQ(w.playerObject(*b, *b)->GetComponentsInChildren<HitBox>().size(), 0u)
        << "the own character has no hit boxes on its owner's device";
    shoot(*a, *b, "Head", 20);
    w.steps(8);
    // A body hit of 20 leaves 80, while the head leaves 100 - (20 + 30) = 50: the hit box added
    // 30.
    EXPECT_FLOAT_EQ(ownHp(*b), 50.0f);
    EXPECT_GT(damageOf(copy)->fadeValue, 0.5f) << "the shooter sees the hit marker";
}

TEST_F(Duel, ATeamMatesCopyTakesNoDamageAndShowsNoMarker) {
    start(kModeTeamDeathmatch, /*sameTeam=*/true);
    PlayerDamage* copy = damageOf(w.playerObject(*b, *a));
    // Set by hand before the shot. The same head hit costs 50 points in the test above, so an
    // untouched 100 shows that both the base and the extra damage were dropped.
    copy->disableDamage = true;  // what the state synchroniser sets for a team mate's copy
    shoot(*a, *b, "Head", 20);
    w.steps(8);
    EXPECT_FLOAT_EQ(ownHp(*b), 100.0f);
    EXPECT_FLOAT_EQ(copy->currentHp.get(), 100.0f);
    EXPECT_EQ(copy->fadeValue, 0.0f);
    // The marker may be missing from the draw list or be drawn fully transparent; both count as
    // not shown.
    for (auto& e : a->app.gui().drawList())
        if (e.kind == DrawKind::Texture && e.image == test::kHitMark) { EXPECT_EQ(e.color.a, 0.0f); }
}

TEST_F(Duel, AKillIsCreditedOnlyOnTheKillersDeviceAndReportedToTheLeaderboard) {
    start(kModeTeamDeathmatch);
    auto* board = recordingLeaderboard(a->app);
    ASSERT_TRUE(board);
    for (int kill = 1; kill <= 3; ++kill) {
        ASSERT_TRUE(w.runUntil([&] {
            // Just after a death the old character can still be there with weKilled set, so its
            // existence isn't enough to tell that Bob has respawned. Alice also needs her new copy
            // before she can hit it.
            PlayerDamage* own = damageOf(b->rmm()->Player.get());
            return own && !own->weKilled && w.playerObject(*b, *a);
        }, 8));
        w.steps(8);
        // The head is needed for a kill in one hit: 100 on the body would leave exactly 0, which
        // is still alive.
        shoot(*a, *b, "Head", 100);
        w.steps(8);
        EXPECT_EQ(intOf(*a, kPropKills), kill);
        EXPECT_EQ(intOf(*b, kPropDeaths), kill);
        EXPECT_EQ(intOf(*b, kPropKills), 0) << "the victim gets no kill";
        // ASSERT and not EXPECT, because the next line calls back() on the list.
        ASSERT_EQ(board->reports().size(), static_cast<std::size_t>(kill));
        EXPECT_EQ(board->reports().back().score, kill);
        EXPECT_TRUE(a->app.log().contains("Successfully reported score " + std::to_string(kill)));
    }
    EXPECT_EQ(board->reports()[0].score, 1);
    EXPECT_EQ(board->reports()[2].score, 3);
    EXPECT_EQ(board->reports()[0].leaderboardId.size(), 18u);
    EXPECT_TRUE(recordingLeaderboard(b->app)->reports().empty());
    EXPECT_TRUE(pendingBonuses(a->app).exp5.get());
    EXPECT_TRUE(pendingBonuses(a->app).tools5.get());
    EXPECT_FALSE(pendingBonuses(b->app).exp5.get());
    w.steps(5);
    EXPECT_EQ(a->rmm()->team2Score, 3) << "a red kill raises Team2Score";
    EXPECT_EQ(b->rmm()->team2Score, 3);
    EXPECT_EQ(b->rmm()->team1Score, 0);
    // Every device left a ragdoll for the death (the earlier ones have gone after their few
    // seconds); the feed announced the kills everywhere.
    EXPECT_GE(ragdolls(a->app).size(), 1u);
    EXPECT_GE(ragdolls(b->app).size(), 1u);
    // Skipping ends the test here, so the feed checks come last and the counts above have been
    // checked by then.
    if (test::sceneViewCallsRefused(*a)) GTEST_SKIP() << test::kSceneViewsRefused;
    ASSERT_FALSE(b->feed()->lines.empty());
    auto& line = b->feed()->lines.back();
    EXPECT_EQ(line.killer, "Alice");
    EXPECT_EQ(line.killed, "Bob");
    EXPECT_EQ(line.middleText, "killed");
}

TEST_F(Duel, ASecondHitAfterTheDeathChangesNothing) {
    start(kModeDeathmatch);
    // Both shots go out before any step runs, so the second is sent before either device has dealt
    // with the death. One kill and one death must come out of the two.
    shoot(*a, *b, "Body", 150);
    shoot(*a, *b, "Body", 150);
    w.steps(8);
    EXPECT_EQ(intOf(*a, kPropKills), 1);
    EXPECT_EQ(intOf(*b, kPropDeaths), 1);
    w.steps(3);
    EXPECT_EQ(a->rmm()->team1Score, 1) << "a deathmatch kill raises Team1Score";
    EXPECT_EQ(a->rmm()->team2Score, 0);
}

TEST_F(Duel, ATeamSwapLeavesARagdollEverywhereAndCountsNoDeath) {
    start(kModeTeamDeathmatch);
    // The Ref turns false once the object is destroyed, which is how the test sees the old
    // character go while a new one takes its place.
    Ref<GameObject> before = b->rmm()->Player;
    b->rmm()->TeamRedSelect();
    w.steps(6);
    EXPECT_FALSE(before) << "the owner destroys the character";
    EXPECT_EQ(ragdolls(a->app).size(), 1u);
    EXPECT_EQ(ragdolls(b->app).size(), 1u);
    EXPECT_EQ(intOf(*b, kPropDeaths), 0);
    EXPECT_EQ(intOf(*a, kPropKills), 0);
    // The ragdoll's countdown spawns him in the new team.
    ASSERT_TRUE(w.runUntil([&] { return static_cast<bool>(b->rmm()->Player); }, 6));
    // The red side spawns at x of 20 or more; the ragdoll test below finds the blue side at
    // negative x, so the position tells the teams apart.
    EXPECT_GE(b->rmm()->Player->transform().position().x, 20.0f);
    EXPECT_EQ(b->rmm()->Player->name(), "Bob");
}

TEST_F(Duel, TheRagdollCountsDownAndRespawnsThePlayerInHisTeamAfterTimerSeconds) {
    start(kModeTeamDeathmatch);
    shoot(*a, *b, "Body", 200);
    // The victim's device runs the call in the step it arrives in; find that moment.
    ASSERT_TRUE(w.runUntil([&] { return !ragdolls(b->app).empty(); }, 1));
    // Bob's own clock, read in the step in which his ragdoll appears, is the zero point for the
    // five seconds measured below.
    double deathAt = b->app.time().time;
    GameObject* body = ragdolls(b->app).front();
    auto* controller = body->GetComponent<RagdollController>();
    ASSERT_TRUE(controller);
    // Taken while the controller still exists, so that its camera can be checked after the
    // controller has gone.
    Ref<GameObject> ownCam = controller->cam;
    // On the killer's device the ragdoll gave up its camera.
    w.step();
    auto* atKiller = ragdolls(a->app).front()->GetComponent<RagdollController>();
    EXPECT_FALSE(atKiller->cam);

    std::vector<std::string> shown;
    double respawnAt = -1;
    bool gone = false;
    // Collected once at the start, inactive ones included, so that the same bodies are watched
    // before and after they freeze.
    auto bodies = body->GetComponentsInChildren<Rigidbody>(true);
    ASSERT_EQ(bodies.size(), 2u);
    Ref<GameObject> corpse(body);
    // Half a second more than the countdown: long enough to see the respawn, short enough to find
    // the body still there.
    while (b->app.time().time < deathAt + 5.5) {
        w.step();
        const auto* label = b->app.gui().drawList().findContaining(DrawKind::Label, "Respawn in: ");
        // The label is drawn again in each frame, so only a changed text is recorded; the list
        // then holds one entry per second shown.
        if (label && (shown.empty() || shown.back() != label->text)) {
            shown.push_back(label->text);
            // The box is 150 wide and starts at 565, which centres it on 640 in a screen of 1280.
            EXPECT_EQ(label->rect.x, 1280 / 2 - 75);
            EXPECT_EQ(label->rect.y, 720 / 2 - 15);
            EXPECT_EQ(label->rect.width, 150);
        }
        if (!b->rmm()->Player) gone = true;
        // A player counts as respawned only after he has been seen missing, or the dead character,
        // still present for a moment, would be taken for the new one.
        if (respawnAt < 0 && gone && b->rmm()->Player) {
            respawnAt = b->app.time().time;
            EXPECT_TRUE(bodies[0]->isKinematic) << "the body freezes at the respawn";
        }
        if (respawnAt < 0) { EXPECT_FALSE(bodies[0]->isKinematic); }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Respawn in: 4", "Respawn in: 3", "Respawn in: 2", "Respawn in: 1"}));
    ASSERT_GT(respawnAt, 0);
    EXPECT_NEAR(respawnAt - deathAt, 5.0, 0.05);
    EXPECT_LT(b->rmm()->Player->transform().position().x, 0) << "in the blue team he had";
    EXPECT_FALSE(ownCam);
    EXPECT_FALSE(body->GetComponent<RagdollController>()) << "the controller ends, the body stays a little longer";
    EXPECT_FALSE(body->isDestroyed());
    w.runFor(1.0);
    EXPECT_FALSE(corpse) << "and goes a few seconds after the death";
}

TEST(TeamScore, SimultaneousKillsOfOneTeamAreAllCounted) {
    MatchWorld w;
    std::vector<MatchClient*> c;
    for (const char* n : {"Ann", "Ben", "Cid", "Dan"}) c.push_back(&w.add(n));
    for (auto* x : c) w.enter(*x, kModeTeamDeathmatch, 600);
    c[0]->rmm()->TeamRedSelect();
    c[1]->rmm()->TeamRedSelect();
    c[2]->rmm()->TeamBlueSelect();
    c[3]->rmm()->TeamBlueSelect();
    ASSERT_TRUE(w.waitForCopies());
    w.steps(3);
    // Ann kills Cid and Ben kills Dan in the same step: both read Team2Score 0 and write 1.
    for (auto [shooter, target] : {std::pair{c[0], c[2]}, std::pair{c[1], c[3]}}) {
        GameObject* copy = w.playerObject(*target, *shooter);
        ASSERT_TRUE(copy);
        // Any collider will do, since 200 kills from full health without extra damage.
        copy->children().front()->SendMessageUpwards(kMsgApplyDamage, Value{200.0f});
    }
    w.runFor(1);
    // Two plain writes of 1 would leave the score at 1. Reaching 2 means the kill that lost the
    // race was added on top of the other.
    for (auto* x : c) EXPECT_EQ(x->rmm()->team2Score, 2) << x->name();
}

}  // namespace
}  // namespace bm
