/*
 * Checks that the stores belong to one App and its profile directory, and that components hear
 * about altered values. The first test writes through two Apps side by side and reads the values
 * back through new ones on the same directories. The second follows an alert from a protected
 * value through the App's detector to a component.
 */
#include <gtest/gtest.h>

#include "platform/store/CheatDetector.h"
#include "platform/store/PlainStore.h"
#include "platform/store/SecureStore.h"
#include "platform/store/SecureValue.h"
#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

// A component that keeps profile values subscribes to both alerts and sets its cheat flag.
struct Wallet : Component {
    bool cheat = false;
    Subscription altered, cheated;
    Wallet() = default;
    // The callbacks capture this, so in a copied Wallet they would still point at the original.
    Wallet(const Wallet&) = delete;
    void Start() override {
        altered = app().secureStore().subscribeAlteration([this](const std::string&) { cheat = true; });
        cheated = app().cheatDetector().subscribe([this](const std::string&) { cheat = true; });
    }
};

TEST(AppStores, TwoAppsInOneProcessUseTwoProfiles) {
    test::TempDir a, b;
    {
        App first(test::testOptions(a.path()));
        App second(test::testOptions(b.path()));
        first.secureStore().SetInt("key0", 3);
        second.secureStore().SetInt("key0", 7);
        first.plainStore().SetFloat("AudioVolume", 0.5f);
        EXPECT_EQ(first.profileDir(), a.path());
        EXPECT_EQ(second.profileDir(), b.path());
    }  // an App flushes its stores when it goes away
    App again(test::testOptions(a.path()));
    EXPECT_EQ(again.secureStore().GetInt("key0"), 3);
    EXPECT_FLOAT_EQ(again.plainStore().GetFloat("AudioVolume", 1), 0.5f);
    App other(test::testOptions(b.path()));
    EXPECT_EQ(other.secureStore().GetInt("key0"), 7);
    EXPECT_FALSE(other.plainStore().HasKey("AudioVolume"));
}

TEST(AppStores, ComponentsHearTheCheatDetector) {
    test::TempDir d;
    App app(test::testOptions(d.path()));
    auto& wallet = app.createObject("Manager").AddComponent<Wallet>();
    // Wallet subscribes in Start, which runs with the first frame. Without this frame the alert
    // would find no listener.
    app.frame(0.02f);
    SecureInt tools(50, &app.cheatDetector());
    EXPECT_EQ(tools.get(), 50);
    EXPECT_FALSE(wallet.cheat);
    // Corrupting the value raises no alert by itself; the next get notices it and tells the
    // detector passed to the constructor.
    tools.debugCorruptForTest();
    (void)tools.get();
    EXPECT_TRUE(wallet.cheat);
    EXPECT_TRUE(app.cheatDetector().detected());
}

}  // namespace
}  // namespace bm
