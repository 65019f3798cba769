/*
 * Checks the local analytics log, its dependency check and local push messaging. Analytics events
 * are written as one JSON object per line and are read back from the file. The other tests are
 * about threads: the dependency check answers on a worker, while push handlers may be added on a
 * worker but are called on the main thread during a frame. Work in the background must be waited
 * for before its results are read.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/kits/LocalPushMessaging.h"
#include "tests/fixtures/TestApp.h"
#include "tests/platform/kits/KitsTestSupport.h"

namespace bm {
namespace {

std::vector<nlohmann::ordered_json> readLines(const std::filesystem::path& p) {
    std::vector<nlohmann::ordered_json> out;
    std::ifstream in(p);
    // A line that is not valid JSON makes parse throw, which fails the test. The ordered type
    // keeps the keys as they stand in the file.
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::ordered_json::parse(line));
    return out;
}

TEST(Analytics, EventsAreJsonLinesWithTypedParametersInOrder) {
    test::TempDir dir;
    test::ManualClock clock;
    App app(test::testOptions(dir.path()));
    Analytics& analytics = installKits(app, test::quietKits(clock)).analytics();
    // Collection is still off here, so the event is counted as dropped and not kept for later.
    analytics.logEvent("dropped_while_off", {{"n", 1}});
    analytics.setAnalyticsCollectionEnabled(true);
    // The names are deliberately not in alphabetical order, so sorted parameters would be noticed.
    // The quotes and the line break must be escaped for the event to stay on one line.
    analytics.logEvent("level_up", {{"zeta", std::int64_t{3}}, {"alpha", 0.25}, {"text", "a \"quoted\"\nline"}});
    analytics.logEvent("bad name", {{"x", 1}});
    // One invalid parameter name drops the whole event, not just that parameter.
    analytics.logEvent("ok", {{"9starts_with_digit", 1}});

    auto lines = readLines(dir.path() / LocalAnalytics::kFileName);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["time"], "2024-03-01T10:00:00Z");
    EXPECT_EQ(lines[0]["event"], "level_up");
    auto& p = lines[0]["params"];
    std::vector<std::string> names;
    for (auto it = p.begin(); it != p.end(); ++it) names.push_back(it.key());
    EXPECT_EQ(names, (std::vector<std::string>{"zeta", "alpha", "text"}));
    EXPECT_TRUE(p["zeta"].is_number_integer());
    EXPECT_TRUE(p["alpha"].is_number_float());
    EXPECT_EQ(p["text"], "a \"quoted\"\nline");
    // The three are the event sent while collection was off, the one with a space in its name and
    // the one whose parameter starts with a digit.
    EXPECT_EQ(kits(app).localAnalytics()->droppedEvents(), 3u);
}

TEST(Analytics, DependencyCheckFinishesOnAWorkerThread) {
    struct Case {
        const char* name;
        bool usable;
        DependencyStatus expected;
    };
    for (Case c : {Case{"usable", true, DependencyStatus::Available}, Case{"blocked", false, DependencyStatus::UnavailableOther}}) {
        test::TempDir dir;
        test::ManualClock clock;
        App app(test::testOptions(dir.path()));
        auto options = test::quietKits(clock);
        if (!c.usable) {
            // A regular file where the events directory should be: the file cannot be created.
            std::ofstream(dir.path() / "blocker") << "x";
            options.analytics.file = dir.path() / "blocker" / "analytics.jsonl";
        }
        Kits& k = installKits(app, options);
        std::optional<DependencyStatus> status;
        std::thread::id ranOn;
        k.analytics().checkAndFixDependenciesAsync([&](DependencyStatus s) {
            status = s;
            ranOn = std::this_thread::get_id();
        });
        // The callback writes to local variables from another thread, so it has to be finished
        // before they are read or go out of scope.
        k.waitForBackgroundTasks();
        // Has to come before the thread comparison: a default thread id also differs from this
        // thread, so that check would pass even without a callback.
        ASSERT_TRUE(status.has_value()) << c.name;
        EXPECT_EQ(*status, c.expected) << c.name;
        EXPECT_NE(ranOn, std::this_thread::get_id()) << c.name;
    }
}

TEST(PushMessaging, HandlersAddedOnAWorkerHearTokenAndMessagesOnTheMainThread) {
    test::TempDir dir;
    test::ManualClock clock;
    App app(test::testOptions(dir.path()));
    Kits& k = installKits(app, test::quietKits(clock));
    LocalPushMessaging* push = k.localPush();
    // Delivered before there is a handler. The message must be kept and reach the first one added.
    push->deliver(PushMessage{"early-sender", "m0", "", "", {}});
    std::vector<std::string> heard;
    std::vector<std::thread::id> threads;
    k.background().run([&] {
        push->addTokenReceivedHandler([&](const std::string& t) {
            heard.push_back("token " + t);
            threads.push_back(std::this_thread::get_id());
        });
        push->addMessageReceivedHandler([&](const PushMessage& m) {
            heard.push_back("from " + m.from);
            threads.push_back(std::this_thread::get_id());
        });
    });
    k.waitForBackgroundTasks();
    EXPECT_TRUE(heard.empty()) << "nothing is delivered outside a frame";
    app.frame(0.1f);
    push->deliver(PushMessage{"sender-2", "m1", "Hi", "Body", {{"k", "v"}}});
    // A frame is needed for each delivery, since deliver itself only queues the message.
    app.frame(0.1f);
    // The token comes first, then the message that was waiting, then the new one.
    EXPECT_EQ(heard, (std::vector<std::string>{"token " + push->token(), "from early-sender", "from sender-2"}));
    for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(push->handlerCount(), 2u);

    std::string old = push->token();
    // A new token is announced to the handlers already registered, without adding them again.
    push->rotateToken(app.random());
    app.frame(0.1f);
    EXPECT_NE(push->token(), old);
    EXPECT_EQ(heard.back(), "token " + push->token());
}

}  // namespace
}  // namespace bm
