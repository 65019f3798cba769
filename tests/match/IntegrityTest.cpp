// A match with a hostile peer in it, and the races of every match: declared remote calls and
// their senders, one kill per death in the server's order, values from peers checked where they
// land, master-only room keys, the master's departure, a room whose map this game lacks and the
// round clock after months of server uptime. Every case runs over the in-memory network and over
// ENet on loopback.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "match/CharacterAnimation.h"
#include "match/ConnectMenu.h"
#include "match/MatchStats.h"
#include "match/MatchValues.h"
#include "match/PeerLimits.h"
#include "match/PlayerDamage.h"
#include "match/PlayerNetworkController.h"
#include "match/RoomMultiplayerMenu.h"
#include "match/KillFeed.h"
#include "platform/gui/Gui.h"
#include "platform/net/Protocol.h"
#include "tests/fixtures/match/MatchWorld.h"
#include "tests/fixtures/match/SyncFixtures.h"
#include "weapons/WeaponScript.h"

namespace bm {
namespace {

using namespace match;
using test::MatchClient;
using test::MatchWorld;
using test::WorldTransport;

// Puts whole matches through bad input and awkward timing: remote calls and streamed values sent
// by hand, devices frozen or with their queue paused, departures, unknown maps and large server
// clocks. Integrity and IntegritySync build a fresh MatchWorld for each case and transport; a case
// then acts on one client, lets the world run and compares counters, properties and feed lines on
// the others. The races depend on the exact order of shots, destroys and steps. The last tests
// check the round clock, first in a running match and then as plain arithmetic.
constexpr double kDay = 86400;

// A missing property gives -1 and so fails a comparison with 0 instead of passing as no kills or
// deaths.
int intOf(MatchClient& c, const char* key) { return intProperty(c.client().localPlayer()->properties(), key).value_or(-1); }

// Counts feed entries by their middle text; an empty killer matches anyone.
int feedLines(MatchClient& c, const std::string& middle, const std::string& killer = {}) {
    int n = 0;
    for (const auto& line : c.feed()->lines)
        if (line.middleText == middle && (killer.empty() || line.killer == killer)) ++n;
    return n;
}

// Counts lines that contain the text, which lets a test tell one log entry from a repeated one.
int logLines(MatchClient& c, const std::string& text) {
    int n = 0;
    for (const LogLine& l : c.app.log().lines())
        if (l.text.find(text) != std::string::npos) ++n;
    return n;
}

// Gives 0 when the object or its view is missing.
std::int32_t viewIdOf(GameObject* g) {
    NetworkView* v = g ? g->GetComponent<NetworkView>() : nullptr;
    return v ? v->viewID : 0;
}

PlayerDamage* damageOf(GameObject* g) { return g ? g->GetComponent<PlayerDamage>() : nullptr; }

struct Integrity : ::testing::TestWithParam<WorldTransport> {
    // Created in SetUp with the transport of the current parameter, so no state carries over
    // between cases.
    std::unique_ptr<MatchWorld> world;
    MatchWorld& w() { return *world; }

    void SetUp() override { world = std::make_unique<MatchWorld>(GetParam()); }

    // Players in a deathmatch (or the teams given), each with its character and every copy.
    std::vector<MatchClient*> start(std::vector<std::string> names, const char* mode = kModeDeathmatch) {
        std::vector<MatchClient*> out;
        for (auto& n : names) out.push_back(&w().add(n));
        for (auto* c : out) w().enter(*c, mode, 600);
        for (std::size_t i = 0; i < out.size(); ++i) {
            // In team modes the players alternate: the first, third and so on go to blue, the
            // others to red. Deathmatch has the single join button.
            if (std::string(mode) == kModeDeathmatch) out[i]->rmm()->JoinButton();
            else if (i % 2 == 0) out[i]->rmm()->TeamBlueSelect();
            else out[i]->rmm()->TeamRedSelect();
        }
        // EXPECT is used since a fatal ASSERT can't be placed in a function that returns a value.
        EXPECT_TRUE(w().waitForCopies());
        w().steps(5);
        return out;
    }
    // What a bullet of `shooter` does on hitting the body of `target`'s copy on the shooter's device.
    void shoot(MatchClient& shooter, MatchClient& target, float damage) {
        GameObject* copy = w().playerObject(target, shooter);
        ASSERT_TRUE(copy);
        shootCopy(copy, damage);
    }
    // Takes the copy itself, so that a test can hit one whose owner has already destroyed the
    // original.
    static void shootCopy(GameObject* copy, float damage) {
        ASSERT_TRUE(copy);
        for (auto& child : copy->children())
            if (child->name() == "Body") child->SendMessageUpwards(kMsgApplyDamage, Value{damage});
    }
    // One second of match time, for calls, property writes and feed lines to reach the other
    // devices.
    void settle() { w().runFor(1.0); }
};

TEST_P(Integrity, UndeclaredCallsAndCallsFromAWrongSenderAreDroppedCountedAndLoggedOnce) {
    auto p = start({"Alice", "Bob", "Eve"});
    MatchClient &a = *p[0], &b = *p[1], &eve = *p[2];
    Ref<GameObject> bobsCharacter = b.rmm()->Player;
    // "LeaveRoom" is a button of the room controller, not a remote call; "DoSwapTeams" may come
    // only from the character's owner.
    for (int i = 0; i < 2; ++i) eve.client().rpc(test::kRoomViewId, "LeaveRoom", net::RpcTarget::Others);
    // Eve addresses the call through the view of her own copy of Bob, since the id is the same on
    // all devices; what is wrong is only the sender.
    eve.client().rpc(viewIdOf(w().playerObject(b, eve)), kRpcDoSwapTeams, net::RpcTarget::All);
    settle();
    EXPECT_TRUE(a.client().inRoom());
    EXPECT_TRUE(b.client().inRoom());
    EXPECT_TRUE(bobsCharacter) << "Bob's character survives Eve's swap";
    EXPECT_FALSE(damageOf(w().playerObject(b, a))->weKilled);
    for (MatchClient* c : {&a, &b}) {
        // Two LeaveRoom calls give a count of 2 but a single log line, while the one swap call
        // gives 1 and 1. Counting each refusal and logging only the first keeps a repeated call
        // from filling the log.
        EXPECT_EQ(c->net->refusals().undeclaredCalls, 2u) << c->name();
        EXPECT_EQ(c->net->refusals().forbiddenSenders, 1u) << c->name();
        EXPECT_EQ(logLines(*c, "refused \"LeaveRoom\" from player"), 1) << "logged once per sender and name";
        EXPECT_EQ(logLines(*c, "refused \"DoSwapTeams\" from player"), 1);
    }
    // The owner's own swap still works.
    b.rmm()->TeamBlueSelect();
    EXPECT_TRUE(w().runUntil([&] { return !bobsCharacter; }, 3));
}

TEST_P(Integrity, AHitOnACopyWhoseOwnerHasAlreadyDestroyedItCountsNothing) {
    auto p = start({"Alice", "Bob"});
    MatchClient &a = *p[0], &b = *p[1];
    // Bob's restart removes his character; the destroy reaches the server while Alice's device
    // has not heard of it yet, and she lands a fatal hit on her copy.
    Ref<GameObject> copy = w().playerObject(b, a);
    a.frozen = true;
    // Alice is frozen at this point, so running the world carries the destroy to the server while
    // her copy stays in place.
    b.net->Destroy(*b.rmm()->Player);
    w().runFor(0.3);
    ASSERT_TRUE(copy) << "Alice has not heard of the destroy yet";
    shootCopy(copy.get(), 150);
    // On waking she finds the destroy ahead of her hit in the server's order, so the hit must
    // count on neither device.
    a.frozen = false;
    settle();
    EXPECT_EQ(intOf(a, kPropKills), 0) << "no kill for a death that never happened";
    EXPECT_EQ(intOf(b, kPropDeaths), 0);
    EXPECT_EQ(a.rmm()->team1Score, 0);
    EXPECT_EQ(feedLines(a, "killed"), 0);
    EXPECT_EQ(feedLines(b, "killed"), 0);
}

TEST_P(Integrity, AFatalHitThatTheServerOrderedBeforeTheOwnersDestroyIsOneKillAndOneDeath) {
    auto p = start({"Alice", "Bob"});
    MatchClient &a = *p[0], &b = *p[1];
    // The reverse race: Bob's device has destroyed his living character (a restart) while
    // Alice's fatal hit is already past the server. Her device counts the kill, so his counts the
    // death.
    b.client().setMessageQueueRunning(false);
    // Bob's queue is paused, so this hit reaches his client but isn't run before he destroys the
    // character.
    shoot(a, b, 150);
    w().runFor(0.3);
    b.net->Destroy(*b.rmm()->Player);
    // One step sends the destroy on its way; only then does the queue run again, and Bob meets a
    // hit that the server ordered before it.
    w().step();
    b.client().setMessageQueueRunning(true);
    settle();
    EXPECT_EQ(intOf(a, kPropKills), 1);
    EXPECT_EQ(intOf(b, kPropDeaths), 1);
    // The character went by Bob's own destroy, but the death belongs to Alice's hit and must not
    // be booked as a suicide as well.
    EXPECT_EQ(b.app.state<MatchStats>().suicides, 0);
}

TEST_P(Integrity, TwoFatalHitsInOneStepAreOneKillAndTwoHeavyHitsAreOneKillToo) {
    auto p = start({"Alice", "Bob", "Carol"});
    MatchClient &a = *p[0], &b = *p[1], &c = *p[2];
    shoot(a, b, 150);
    shoot(c, b, 150);
    settle();
    // Which shooter wins depends on the server's order, so only the sum is fixed.
    EXPECT_EQ(intOf(a, kPropKills) + intOf(c, kPropKills), 1) << "one death, one kill";
    EXPECT_EQ(intOf(b, kPropDeaths), 1);
    for (MatchClient* x : {&a, &b, &c}) EXPECT_EQ(feedLines(*x, "killed"), 1) << x->name();
    // Two hits of 60 on a fresh character of 100: the second in the server's order kills, and
    // its shooter is credited.
    ASSERT_TRUE(w().runUntil([&] { return b.rmm()->Player && w().playerObject(b, a) && w().playerObject(b, c); }, 8));
    // The new character and both copies exist by now; the steps let them start before they are
    // hit.
    w().steps(5);
    shoot(a, b, 60);
    shoot(c, b, 60);
    settle();
    // The counts run on from the first part: one kill from there and one from here. The two hits
    // of 60 take 100 to 40 and then below 0, so only the second can be the kill.
    EXPECT_EQ(intOf(a, kPropKills) + intOf(c, kPropKills), 2);
    EXPECT_EQ(intOf(b, kPropDeaths), 2);
}

TEST_P(Integrity, APlayerWhoJoinsAfterTheFirstHitsSeesTheHealthEveryoneSeesAndHisFatalHitIsTheKill) {
    auto p = start({"Alice", "Bob"});
    MatchClient &a = *p[0], &b = *p[1];
    shoot(a, b, 60);
    settle();
    // Confirms 100 - 60 = 40 on the owner's side before Carol joins, as her copy is compared with
    // the same number.
    ASSERT_NEAR(damageOf(b.rmm()->Player.get())->currentHp.get(), 40, 1e-3);

    MatchClient& c = w().add("Carol");
    // As the lobby does: the room's objects and calls wait in the queue until the map is loaded.
    Subscription hold = c.client().joinedRoom.subscribe([&c] { c.client().setMessageQueueRunning(false); });
    w().enter(c, kModeDeathmatch, 600);
    c.rmm()->JoinButton();
    ASSERT_TRUE(w().waitForCopies());
    w().steps(5);
    PlayerDamage* carolsCopy = damageOf(w().playerObject(b, c));
    ASSERT_TRUE(carolsCopy);
    EXPECT_NEAR(carolsCopy->currentHp.get(), 40, 1e-3) << "Carol's copy of Bob took Alice's hit too";
    // This hit shows why the earlier damage must be replayed to a joiner: on 40 a hit of 60 kills,
    // but a copy that started at a full 100 would stay alive at 40 and Carol's device would count
    // no kill.
    shoot(c, b, 60);
    settle();
    EXPECT_EQ(intOf(c, kPropKills), 1);
    EXPECT_EQ(intOf(a, kPropKills), 0);
    EXPECT_EQ(intOf(b, kPropDeaths), 1);
    // The feed must name Carol on each device, including Alice's, whose earlier hit did the same
    // damage.
    for (MatchClient* x : {&a, &b, &c}) EXPECT_EQ(feedLines(*x, "killed", "Carol"), 1) << x->name();
}

TEST_P(Integrity, AHitBetweenTheRoundsEndAndTheRestartChangesNoScoreUnderTheResult) {
    MatchClient& a = w().add("Alice");
    MatchClient& b = w().add("Bob");
    w().enter(a, kModeTeamDeathmatch, 5);
    w().enter(b, kModeTeamDeathmatch);
    a.rmm()->TeamBlueSelect();
    b.rmm()->TeamRedSelect();
    ASSERT_TRUE(w().waitForCopies());
    // On ENet the round runs on the server's real clock, and the steps run faster than that.
    ASSERT_TRUE(w().runUntil([&] { return a.rmm()->roundEnded && b.rmm()->roundEnded; }, 600));
    // Copied before the shot, because the result is built from the scores; the checks below show
    // that those scores haven't moved away from the text.
    const std::string result = a.rmm()->finalText;
    // 150 would kill at any other time, so the zeros below come from the round being over.
    shoot(a, b, 150);
    settle();
    EXPECT_EQ(intOf(a, kPropKills), 0);
    EXPECT_EQ(intOf(b, kPropDeaths), 0);
    EXPECT_EQ(a.rmm()->team1Score, 0);
    EXPECT_EQ(feedLines(b, "killed"), 0);
    EXPECT_EQ(result, "Draw... Restarting") << "the result on the screen still holds";
}

TEST_P(Integrity, DamageThatIsNoNumberOrTooBigOrFromAnotherAttackerIsRefused) {
    auto p = start({"Alice", "Bob", "Carol"});
    MatchClient &a = *p[0], &b = *p[1], &c = *p[2];
    const std::int32_t bob = viewIdOf(b.rmm()->Player.get());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN needs its own check: each ordered comparison with it is false, so a plain range test can
    // let it through, and a health that became NaN would stay so after later hits.
    a.client().rpc(bob, kRpcDoDamage, net::RpcTarget::All, {Value{nan}, Value{a.client().localPlayer()}});
    a.client().rpc(bob, kRpcDoDamage, net::RpcTarget::All, {Value{1e9f}, Value{a.client().localPlayer()}});
    a.client().rpc(bob, kRpcDoDamage, net::RpcTarget::All, {Value{-50.0f}, Value{a.client().localPlayer()}});
    // A kill that would be credited to Carol, sent by Alice.
    a.client().rpc(bob, kRpcDoDamage, net::RpcTarget::All, {Value{150.0f}, Value{c.seenBy(a)}});
    settle();
    // This pointer is used again after the next hit, which is possible because 20 points don't
    // kill Bob.
    PlayerDamage* own = damageOf(b.rmm()->Player.get());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->currentHp.get(), 100.0f);
    // One for each call: not a number, too big, negative, and credited to Carol although Alice
    // sent it. Only Bob's device is asked.
    EXPECT_EQ(b.net->refusals().badValues, 4u);
    EXPECT_EQ(intOf(c, kPropKills), 0);
    // The player is not broken: the next honest hit counts.
    shoot(a, b, 20);
    settle();
    EXPECT_EQ(own->currentHp.get(), 80.0f);
    // Each device shows the health of its own player, so Alice's screen stays at 100 while Bob's
    // goes down.
    EXPECT_TRUE(a.app.gui().drawList().findContaining(DrawKind::Box, "HP | 100"));
    EXPECT_TRUE(b.app.gui().drawList().findContaining(DrawKind::Box, "HP | 80"));
}

TEST_P(Integrity, ARoomWithARoundLengthTheLobbyNeverOffersPlaysTheDefault) {
    MatchClient& a = w().add("Alice");
    MatchClient& b = w().add("Bob");
    w().enter(a, kModeTeamDeathmatch, -10);
    w().enter(b, kModeTeamDeathmatch);
    for (MatchClient* c : {&a, &b}) EXPECT_EQ(c->rmm()->roundDuration, kDefaultRoundDuration) << c->name();
    // A length of -10 taken as it stands would have ended the round at once, so a round that still
    // runs after six seconds is playing the default.
    w().runFor(6);
    EXPECT_FALSE(a.rmm()->roundEnded);
    EXPECT_FALSE(b.rmm()->roundEnded);
    EXPECT_GE(b.net->refusals().badValues, 1u);
}

TEST_P(Integrity, TheMastersDepartureIsAnnouncedOnEveryRemainingDevice) {
    auto p = start({"Alice", "Bob", "Carol"});
    MatchClient &a = *p[0], &b = *p[1], &c = *p[2];
    // The case is only meaningful if the one who leaves is the master, so that is checked first.
    ASSERT_TRUE(a.client().isMasterClient());
    a.client().leaveRoom();
    ASSERT_TRUE(w().runUntil([&] { return feedLines(b, "left", "Alice") && feedLines(c, "left", "Alice"); }, 3));
    // The wait above ends at the first announcement; the extra second would let a duplicate from
    // another device show up before the exact counts are compared.
    settle();
    EXPECT_EQ(feedLines(b, "left", "Alice"), 1);
    EXPECT_EQ(feedLines(c, "left", "Alice"), 1);
    // And the new master announces the next one.
    c.client().leaveRoom();
    EXPECT_TRUE(w().runUntil([&] { return feedLines(b, "left", "Carol") == 1; }, 3));
}

TEST_P(Integrity, OnlyTheMasterWritesTheRoundsKeysWhileTeamScoresStayOpen) {
    MatchClient& a = w().add("Alice");
    // The room is created through the lobby menu, so the list of protected keys checked below is
    // the one the menu itself puts in the room.
    ConnectMenu& menu = a.app.createObject("LobbyController").AddComponent<ConnectMenu>();
    menu.allMaps.push_back({test::kMapScene, {}});
    // The menu has to be started, in the lobby and done refreshing before its controls are used.
    ASSERT_TRUE(w().runUntil([&] { return menu.started() && a.client().inLobby() && !menu.refreshingRooms; }, 5));
    menu.newRoomName = "Arena";
    menu.createRoom = true;
    // The buttons are found through the draw list, so the changed menu must be drawn before it can
    // be searched.
    w().steps(2);
    const DrawEntry* go = a.app.gui().drawList().find(DrawKind::Button, "Continue");
    ASSERT_TRUE(go);
    a.app.input().click(go->screenRect.center());
    ASSERT_TRUE(w().runUntil([&] { return a.rmm() && a.rmm()->roundKnown(); }, 8));
    EXPECT_EQ(a.client().room()->masterOnlyKeys,
              (std::vector<std::string>{kRoomRefTime, kRoomRoundDuration, kRoomMapName, kRoomGameMode}));
    MatchClient& b = w().add("Bob");
    w().enter(b, kModeTeamDeathmatch);
    // Kept as the value that must survive the writes below.
    const float refTime = b.rmm()->referenceTime;
    // Bob isn't the master, so his own client turns the write down and returns false. The server's
    // check needs a peer that bypasses this client.
    EXPECT_FALSE(b.client().setRoomProperties({{kRoomRefTime, Value{1.0f}}})) << "the client knows the rule too";

    // A peer that speaks the protocol by hand is refused by the room server.
    auto host = w().bareHost();
    net::PeerId peer = host->connect(w().serverAddress());
    std::vector<net::TransportEvent> events;
    std::vector<net::Bytes> received;
    // Steps the world and the bare host together, because the host isn't one of the world's
    // clients and gets its packets only when polled here. Whatever arrives is kept in received for
    // the count at the end.
    auto pump = [&](double seconds) {
        for (double t = 0; t < seconds; t += MatchWorld::kDt) {
            w().step();
            events.clear();
            host->poll(events, 0);
            for (auto& e : events)
                if (e.type == net::TransportEvent::Type::Received) received.push_back(*e.data);
        }
    };
    auto send = [&](net::Bytes bytes) {
        host->send(peer, net::Channel::Reliable, net::Delivery::Reliable, net::makePacket(std::move(bytes)));
        // Flushed at once, so that the packet is on its way before the next pump.
        host->flush();
    };
    // Gives the connection time to come up before the first message; the greeting then has to
    // precede the join.
    pump(0.3);
    send(net::encodeHello({net::kProtocolVersion, "brakmoor", kGameVersion, "Mallory"}));
    send(net::encodeJoinRoom("Arena", {}));
    pump(0.3);
    // The first write changes a protected value and the second tries to clear one; both must be
    // refused.
    send(net::encodeSetProperties(0, {{kRoomRefTime, Value{1.0f}}}, nullptr));
    send(net::encodeSetProperties(0, {{kRoomMapName, Value{NoValue{}}}}, nullptr));
    // The score write goes through only if the score is still 0, which is the same check-and-set
    // that keeps simultaneous kills from overwriting each other.
    net::PropertyTable expected{{kRoomTeam1Score, Value{std::int32_t{0}}}};
    send(net::encodeSetProperties(0, {{kRoomTeam1Score, Value{std::int32_t{7}}}}, &expected));
    pump(0.5);
    EXPECT_EQ(w().server().metrics().forbiddenWrites.load(), 2u);
    int forbidden = 0;
    // The first byte is the kind of message and the third the error code; the size check comes
    // first so that a shorter message isn't read past its end.
    for (auto& m : received)
        if (m.size() > 2 && m[0] == static_cast<std::uint8_t>(net::Op::OpFailed) &&
            m[2] == static_cast<std::uint8_t>(net::ErrorCode::Forbidden))
            ++forbidden;
    EXPECT_EQ(forbidden, 2);
    // Alice and Bob must agree: the reference time and the map are as before, while the score is
    // the 7 written by a peer who isn't the master.
    for (MatchClient* c : {&a, &b}) {
        EXPECT_EQ(floatProperty(c->client().room()->properties, kRoomRefTime), refTime) << c->name();
        EXPECT_EQ(stringProperty(c->client().room()->properties, kRoomMapName), std::string(test::kMapScene));
        EXPECT_EQ(intProperty(c->client().room()->properties, kRoomTeam1Score), 7) << "a check-and-set score write passes";
    }
    EXPECT_NE(w().server().metrics().prometheus().find("brakmoor_forbidden_writes_total 2"), std::string::npos);
}

TEST_P(Integrity, AJoinerOfARoomWhoseMapThisGameLacksIsBackInTheLobbyWithTheMapsName) {
    MatchClient& a = w().add("Alice");
    MatchClient& b = w().add("Bob");
    net::RoomOptions options;
    // The room is made directly through the client, as the menu offers only the maps in its own
    // list.
    options.customProperties = {{kRoomMapName, Value{std::string("Atlantis")}},
                                {kRoomRoundDuration, Value{std::int32_t{600}}},
                                {kRoomGameMode, Value{std::string(kModeDeathmatch)}}};
    // The listed keys are what a client in the lobby can see of a room before it joins.
    options.propsListedInLobby = {kRoomMapName, kRoomRoundDuration, kRoomGameMode};
    options.maxPlayers = 8;
    a.client().createRoom("Elsewhere", options);
    ASSERT_TRUE(w().runUntil([&] { return a.client().inRoom(); }));
    ConnectMenu& menu = b.app.createObject("LobbyController").AddComponent<ConnectMenu>();
    menu.allMaps.push_back({test::kMapScene, {}});
    ASSERT_TRUE(w().runUntil([&] { return menu.started() && b.client().inLobby() && !menu.refreshingRooms; }, 5));
    // Being in the lobby doesn't mean the room list has come in yet, so the Join button is looked
    // for only after the first room is listed.
    ASSERT_TRUE(w().runUntil([&] { return !menu.allRooms.empty(); }, 3));
    w().steps(2);
    const DrawEntry* join = b.app.gui().drawList().find(DrawKind::Button, "Join Room");
    ASSERT_TRUE(join);
    b.app.input().click(join->screenRect.center());
    ASSERT_TRUE(w().runUntil([&] { return !menu.message.empty(); }, 5));
    // The message can appear before the client has left the room again, so the return to the lobby
    // is awaited separately.
    ASSERT_TRUE(w().runUntil([&] { return b.client().inLobby(); }, 5));
    w().steps(3);
    // The flag must be cleared along with the return, or the menu would go on showing its loading
    // label over the message.
    EXPECT_FALSE(menu.connectingToRoom);
    EXPECT_EQ(menu.message, "The room's map \"Atlantis\" is not in this version of the game");
    EXPECT_TRUE(b.app.gui().drawList().findContaining(DrawKind::Label, "\"Atlantis\" is not in this version"));
    EXPECT_FALSE(b.app.gui().drawList().find(DrawKind::Label, "Loading..."));
}

INSTANTIATE_TEST_SUITE_P(Transports, Integrity, ::testing::Values(WorldTransport::InMemory, WorldTransport::Enet),
                         [](const auto& info) { return std::string(test::worldTransportName(info.param)); });

// The fully synchronised player: streamed state and weapon replays.
struct IntegritySync : ::testing::TestWithParam<WorldTransport> {
    std::unique_ptr<MatchWorld> world;
    MatchClient* alice = nullptr;
    MatchClient* bob = nullptr;
    MatchWorld& w() { return *world; }
    void SetUp() override {
        // The same world on a map for full synchronisation; the 0 starts the server clock at zero,
        // where the uptime test passes a large value.
        world = std::make_unique<MatchWorld>(GetParam(), 0, test::syncMap());
        alice = &w().add("Alice");
        bob = &w().add("Bob");
        // Both apps know the content before anyone enters, so it is there when the characters and
        // their copies are created.
        for (MatchClient* c : {alice, bob}) test::registerSyncContent(c->app);
        w().enter(*alice, kModeDeathmatch);
        w().enter(*bob, kModeDeathmatch);
        alice->rmm()->JoinButton();
        bob->rmm()->JoinButton();
        ASSERT_TRUE(w().waitForCopies());
        w().steps(5);
    }
};

TEST_P(IntegritySync, AStreamedPositionThatIsNoNumberLeavesTheCopyAtItsLastGoodPlace) {
    MatchClient &a = *alice, &b = *bob;
    GameObject* mine = a.rmm()->Player.get();
    const std::int32_t id = viewIdOf(mine);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The ten values have the types and order of an honest update. The NaNs sit in the position,
    // the rotation and the second vector, so a refusal can only be due to them.
    std::vector<Value> bad{Value{Vector3(nan, 0, 0)}, Value{Quaternion(nan, 0, 0, 1)}, Value{std::string("Alice")},
                           Value{Vector3(0, nan, 0)}, Value{Quaternion::identity()}, Value{std::string(kTeamBlue)},
                           Value{std::string("idle")}, Value{std::string(kNullClip)}, Value{std::string("Rifle")},
                           Value{std::string(kWalking)}};
    // Sent until it lands: updates travel unreliably, and the honest one that follows replaces it.
    ASSERT_TRUE(w().runUntil([&] { return b.net->refusals().badValues >= 2 || !a.client().sendStream(id, bad); }, 3))
        << b.net->refusals().badValues;
    // The wait above also ends when sending fails, so the count is checked again before anything
    // is concluded from it.
    ASSERT_GE(b.net->refusals().badValues, 2);
    GameObject* copy = w().playerObject(a, b);
    ASSERT_TRUE(copy);
    w().steps(3);
    Vector3 at = copy->transform().position();
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
    EXPECT_TRUE(std::isfinite(copy->transform().rotation().x));
    // The next honest updates move it again.
    mine->transform().setPosition(mine->transform().position() + Vector3(2, 0, 0));
    // Taken after the move, so the copy has to cover the new distance of 2 and can't pass by
    // staying where it was.
    const Vector3 target = mine->transform().position();
    EXPECT_TRUE(w().runUntil([&] { return Vector3::Distance(copy->transform().position(), target) < 0.05f; }, 5));
}

TEST_P(IntegritySync, AShotgunReplayWithMorePelletsThanTheWeaponFiresIsRefused) {
    MatchClient &a = *alice, &b = *bob;
    MatchWorld& w = *world;
    GameObject* owner = w.playerObject(a, a);
    // Left enabled, the chooser would write the name of the selected weapon over the one set by
    // hand in the next line.
    owner->GetComponentInChildren<CharacterAnimation>()->setEnabled(false);
    owner->GetComponentInChildren<CharacterAnimation>()->activeWeapon = test::kShotgun;
    auto* remote = w.playerObject(a, b)->GetComponent<PlayerNetworkController>();
    // The shot is replayed on the weapon that Bob's copy holds, so the change to the shotgun has
    // to arrive first.
    ASSERT_TRUE(w.runUntil([&] { return remote->currentActiveWeapon && remote->currentActiveWeapon->name() == test::kShotgun; }, 3));
    // Counts the pellets on Bob's device, leaving out those already marked as destroyed.
    auto pellets = [&] {
        int n = 0;
        for (auto& r : b.app.rootObjects())
            if (r->name() == test::kPellet && !r->isDestroyed()) ++n;
        return n;
    };
    const std::int32_t id = viewIdOf(owner);
    a.client().rpc(id, kRpcSyncWeapons, net::RpcTarget::Others, {Value{std::string(kSyncShotGun)}, Value{20000.0f}});
    ASSERT_TRUE(w.runUntil([&] { return b.net->refusals().badValues == 1; }, 3));
    // A refused replay must fire nothing at all, not a number cut down to the allowed one.
    EXPECT_EQ(pellets(), 0);
    a.client().rpc(id, kRpcSyncWeapons, net::RpcTarget::Others,
                   {Value{std::string(kSyncShotGun)}, Value{static_cast<float>(test::kShotgunPellets)}});
    // The exact number the weapon fires is accepted, so the limit itself is still valid.
    EXPECT_TRUE(w.runUntil([&] { return pellets() == test::kShotgunPellets; }, 3));
}

INSTANTIATE_TEST_SUITE_P(Transports, IntegritySync, ::testing::Values(WorldTransport::InMemory, WorldTransport::Enet),
                         [](const auto& info) { return std::string(test::worldTransportName(info.param)); });

// The round clock after long server uptime: seconds left plus the server clock stay constant to
// the millisecond through the round.
struct Uptime {
    WorldTransport transport;
    // Multiplied by kDay to give the server clock its start: 100 days are 8,640,000 seconds. At
    // that size neighbouring floats are a whole second apart, and at 250 days two seconds, so a
    // raw server time kept in a float could not hold milliseconds.
    double days;
};

struct RoundClockUptime : ::testing::TestWithParam<Uptime> {};

// Server time plus time left is the moment the round ends, which must not move while the round
// runs. Forty steps collect that sum on each client, and the spread between the smallest and the
// largest is the error of the clock.
TEST_P(RoundClockUptime, TheRoundClockKeepsTheMillisecond) {
    const Uptime u = GetParam();
    MatchWorld w(u.transport, u.days * kDay);
    MatchClient& a = w.add("Alice");
    MatchClient& b = w.add("Bob");
    w.enter(a, kModeDeathmatch, 30);
    w.enter(b, kModeDeathmatch);
    // Over ENet the steps outrun the real clock that the server keeps; in memory they are it.
    const double tolerance = u.transport == WorldTransport::Enet ? 0.02 : 0.001;
    for (MatchClient* c : {&a, &b}) {
        std::vector<double> ends;
        for (int i = 0; i < 40; ++i) {
            w.step();
            ends.push_back(c->client().serverTime() + c->rmm()->currentRoundTime);
        }
        auto [lo, hi] = std::minmax_element(ends.begin(), ends.end());
        EXPECT_LT(*hi - *lo, tolerance) << c->name() << " after " << u.days << " days";
        EXPECT_GT(c->rmm()->currentRoundTime, 25.0f);
        EXPECT_LE(c->rmm()->currentRoundTime, 30.0f);
    }
    // The rest would have to wait for the server's real clock, so only the in-memory world plays
    // the round to its end.
    if (u.transport == WorldTransport::Enet) return;
    // In memory the whole round runs: it lasts its 30 seconds.
    const double began = a.client().serverTime() - (30.0 - a.rmm()->currentRoundTime);
    ASSERT_TRUE(w.runUntil([&] { return a.rmm()->roundEnded; }, 35));
    // The end is noticed only at a step, so the measured length may be off by about that much.
    EXPECT_NEAR(a.client().serverTime() - began, 30.0, 0.021);
}

INSTANTIATE_TEST_SUITE_P(Transports, RoundClockUptime,
                         ::testing::Values(Uptime{WorldTransport::InMemory, 100}, Uptime{WorldTransport::InMemory, 250},
                                           Uptime{WorldTransport::Enet, 100}),
                         [](const auto& info) {
                             // A test name may hold only letters, digits and underscores. The cast
                             // to int matters, as to_string of the double 100 would give
                             // "100.000000" with a dot in it.
                             return std::string(test::worldTransportName(info.param.transport)) + "_" +
                                    std::to_string(static_cast<int>(info.param.days)) + "Days";
                         });

TEST(RoundClock, TheTimeLeftIsTakenAcrossTheClocksWrap) {
    const float period = static_cast<float>(kRoundClockPeriod);
    // The arguments are the start, the present and the length: 5 seconds have passed, so 30 - 5 =
    // 25 are left.
    EXPECT_FLOAT_EQ(roundTimeLeft(10, 15, 30), 25);
    // Start and present lie on either side of the wrap. The plain difference would be close to
    // minus one period; taken across the wrap it is 10, which leaves 20.
    EXPECT_FLOAT_EQ(roundTimeLeft(period - 5, 5, 30), 20) << "ten seconds in, across the wrap";
    // Here the present is 2 before the start, so the elapsed time is -2 and 32 are left. Reading
    // it as nearly a full period gone by would end the round at once.
    EXPECT_FLOAT_EQ(roundTimeLeft(1, period - 1, 30), 32) << "a clock two seconds behind the writer's, across the wrap";
    // The day count is folded into the period while still a double and narrowed afterwards.
    // Narrowed first, 8,640,000.25 would lose its quarter second.
    EXPECT_FLOAT_EQ(roundClock(100 * 86400.0 + 0.25), static_cast<float>(std::fmod(100 * 86400.0, kRoundClockPeriod) + 0.25));
    EXPECT_FALSE(validRoundClock(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(validRoundClock(-1));
    // The same -10 as in the room test above, where it leads to the default length.
    EXPECT_FALSE(offeredRoundDuration(-10));
    EXPECT_TRUE(offeredRoundDuration(20));
}

}  // namespace
}  // namespace bm
