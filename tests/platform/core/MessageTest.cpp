/*
 * Exercises message dispatch by name: a component registers handlers with `on` in Awake, and a
 * send looks them up by name, converts the arguments to the parameter types and returns how many
 * handlers ran. The probe component records what reached it, so tests can compare the returned
 * count with the recorded state. The cases cover conversion, mismatched types, missing receivers,
 * disabled or inactive targets, and dispatch up and down the hierarchy.
 */
#include <gtest/gtest.h>

#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

class Damage : public Component {
public:
    float taken = 0;
    int calls = 0;
    std::string lastName;
    PlayerRef lastPlayer;
    // The tests send right after AddComponent without running a frame, so they rely on Awake
    // having run by then on an active object.
    void Awake() override {
        on("ApplyDamage", &Damage::ApplyDamage);
        on("Named", &Damage::Named);
        on("DoDamage", &Damage::DoDamage);
        on("Ping", &Damage::Ping);
    }
    void ApplyDamage(float d) {
        taken += d;
        ++calls;
    }
    void Named(std::string n) { lastName = n; }
    void DoDamage(float d, PlayerRef who) {
        taken += d;
        lastPlayer = who;
    }
    // Shares the counter with ApplyDamage, so the conversion test ends at 4: three damage calls
    // plus one ping.
    void Ping() { ++calls; }
};

struct MessageFixture : ::testing::Test {
    test::TempDir dir;
    App app{test::testOptions(dir.path())};
};

TEST_F(MessageFixture, HandlersReceiveConvertedArguments) {
    GameObject& g = app.createObject("victim");
    auto& d = g.AddComponent<Damage>();
    // A bullet sends an int, an explosion a float; both reach a float parameter.
    EXPECT_EQ(g.SendMessage("ApplyDamage", Value{std::int32_t{20}}), 1);
    EXPECT_EQ(g.SendMessage("ApplyDamage", Value{2.5f}), 1);
    EXPECT_EQ(g.SendMessage("ApplyDamage", Value{1.5}), 1);
    // 20 + 2.5 + 1.5 = 24; the last argument is a double and is narrowed to float.
    EXPECT_FLOAT_EQ(d.taken, 24.0f);
    g.SendMessage("Named", toValue("Team Blue"));
    EXPECT_EQ(d.lastName, "Team Blue");
    // A handler without parameters ignores the argument.
    g.SendMessage("Ping", Value{std::int32_t{3}});
    EXPECT_EQ(d.calls, 4);
}

TEST_F(MessageFixture, MultipleArgumentsIncludingAPlayer) {
    GameObject& g = app.createObject("victim");
    auto& d = g.AddComponent<Damage>();
    auto player = std::shared_ptr<net::Player>();  // a null player is still a player value
    Value args[] = {Value{10.0f}, Value{player}};
    // Array order is parameter order, and both arguments must convert before the handler counts as
    // called.
    EXPECT_EQ(g.SendMessageArgs("DoDamage", args), 1);
    EXPECT_FLOAT_EQ(d.taken, 10.0f);
}

TEST_F(MessageFixture, WrongArgumentTypeIsLoggedAndNotCalled) {
    GameObject& g = app.createObject("victim");
    auto& d = g.AddComponent<Damage>();
    EXPECT_EQ(g.SendMessage("ApplyDamage", toValue("ten")), 0);
    EXPECT_EQ(d.calls, 0);
    EXPECT_TRUE(app.log().contains(LogLevel::Error, "argument 1 is string"));
}

TEST_F(MessageFixture, ReceiversRequiredOrNot) {
    GameObject& g = app.createObject("room");
    EXPECT_EQ(g.SendMessage("SpawnPlayer", toValue("Team Blue")), 0);
    EXPECT_EQ(app.log().size(), 0u);  // a missing receiver is silent unless required
    EXPECT_EQ(g.SendMessage("SpawnPlayer", toValue("Team Blue"), SendMessageOptions::RequireReceiver), 0);
    EXPECT_TRUE(app.log().contains(LogLevel::Error, "SpawnPlayer has no receiver"));
}

TEST_F(MessageFixture, DisabledComponentsAndInactiveObjectsDoNotReceive) {
    GameObject& g = app.createObject("victim");
    auto& d = g.AddComponent<Damage>();
    d.setEnabled(false);
    EXPECT_EQ(g.SendMessage("ApplyDamage", Value{1.0f}), 0);
    // Enabled again so that the inactive object alone blocks the second send.
    d.setEnabled(true);
    g.SetActive(false);
    EXPECT_EQ(g.SendMessage("ApplyDamage", Value{1.0f}), 0);
    EXPECT_EQ(d.calls, 0);
}

TEST_F(MessageFixture, SendMessageUpwardsWalksTheParents) {
    GameObject& root = app.createObject("player");
    GameObject& body = app.createObject("body", &root);
    GameObject& hit = app.createObject("head", &body);
    auto& atRoot = root.AddComponent<Damage>();
    auto& atHit = hit.AddComponent<Damage>();
    EXPECT_EQ(hit.SendMessageUpwards("ApplyDamage", Value{5.0f}), 2);
    EXPECT_FLOAT_EQ(atRoot.taken, 5.0f);
    EXPECT_FLOAT_EQ(atHit.taken, 5.0f);
    // Starting at body leaves out head below it, and body has no handler of its own, so only root
    // answers.
    EXPECT_EQ(body.SendMessageUpwards("ApplyDamage", Value{1.0f}), 1);
    // Broadcast goes the other way, from root down through body to head.
    EXPECT_EQ(root.BroadcastMessage("ApplyDamage", Value{1.0f}), 2);
}

TEST_F(MessageFixture, EveryComponentOfTheObjectWithTheHandlerIsCalled) {
    GameObject& g = app.createObject("victim");
    auto& a = g.AddComponent<Damage>();
    auto& b = g.AddComponent<Damage>();
    // The result counts handlers called, not objects reached.
    EXPECT_EQ(g.SendMessage("ApplyDamage", Value{1.0f}), 2);
    EXPECT_EQ(a.calls + b.calls, 2);
}

}  // namespace
}  // namespace bm
