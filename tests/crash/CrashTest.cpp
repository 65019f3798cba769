// SIGKILL at seeded points while the game's menus are played: every run of the child continues on
// the profile the last run left, is killed after a seeded number of its output lines plus a seeded
// delay, and the profile is then opened again here. It must hold exactly the last state the child
// showed, or the state of the one transaction that was being written when the kill came; never a
// state that mixes two, never an alteration alert, and the inventory records must be whole.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/store/PreferenceDatabase.h"
#include "platform/store/SecureStore.h"
#include "tests/crash/ProfileSnapshot.h"
#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

struct Line {
    std::string kind;  // PENDING, SHOWN, STUCK
    std::string text;
};

struct ChildRun {
    std::vector<Line> lines;
    int status = 0;
};

// Starts the child on `profile`, reads its lines, and kills it with SIGKILL once `killAfter`
// lines have arrived and `delay` has passed.
ChildRun runChild(const std::filesystem::path& profile, std::uint64_t seed, std::size_t killAfter,
             std::chrono::microseconds delay) {
    int out[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);  // the other chain's children must not hold our pipe
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        std::string dir = profile.string(), seedText = std::to_string(seed);
        char* argv[] = {const_cast<char*>(BM_CRASH_CHILD), dir.data(), seedText.data(), nullptr};
        ::execv(BM_CRASH_CHILD, argv);
        ::_exit(127);
    }
    ::close(out[1]);
    ChildRun run;
    std::string pending;
    char buffer[65536];
    bool killed = false;
    auto takeLines = [&] {
        for (std::size_t at; (at = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, at);
            pending.erase(0, at + 1);
            std::size_t space = line.find(' ');
            run.lines.push_back({line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1)});
        }
    };
    while (true) {
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        takeLines();
        if (!killed && run.lines.size() >= killAfter) {
            std::this_thread::sleep_for(delay);
            ::kill(pid, SIGKILL);
            killed = true;
        }
    }
    ::close(out[0]);
    ::waitpid(pid, &run.status, 0);
    return run;
}

std::string reopen(const std::filesystem::path& profile, std::vector<std::string>& alerts, int& invCount,
                   int& invRecords) {
    Log log;
    PreferenceDatabase db(profile, log);
    SecureStoreOptions options;
    options.readEnvironment = false;
    SecureStore secure(db, options);
    auto sub = secure.subscribeAlteration([&](const std::string& key) { alerts.push_back(key); });
    std::string snapshot = test::profileSnapshot(db, secure);
    invCount = secure.GetInt("inv_count");
    invRecords = 0;
    while (secure.HasKey("InvId" + std::to_string(invRecords))) ++invRecords;
    return snapshot;
}

struct ChainResult {
    int kills = 0;
    int inFlightKills = 0;
    int shown = 0;
    bool openedCases = false;  // some state on disk counted an opened case
};

// `runs` runs of the child on one profile, each killed at a point drawn from `seed`.
ChainResult killChain(const std::filesystem::path& profile, std::uint64_t seed, int runs) {
    ChainResult result;
    std::mt19937_64 rng(seed);
    std::vector<std::string> alerts;
    int invCount = 0, invRecords = 0;
    std::string disk = reopen(profile, alerts, invCount, invRecords);  // what the profile held before the run
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("profile " + profile.filename().string() + ", run " + std::to_string(run));
        const std::size_t killAfter = std::uniform_int_distribution<std::size_t>(1, 14)(rng);
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(rng));
        ChildRun r = runChild(profile, seed * 1000 + static_cast<std::uint64_t>(run), killAfter, delay);
        if (!(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGKILL)) {
            ADD_FAILURE() << "the child ended by itself, status " << r.status;
            return result;
        }
        ++result.kills;
        for (const Line& l : r.lines)
            if (l.kind == "STUCK") {
                ADD_FAILURE() << "the script got stuck: " << l.text;
                return result;
            }

        // The states the disk may hold: the last one committed, and the one being committed.
        std::string committed = disk, inFlight;
        bool lastWasShown = false;
        std::string lastShown;
        for (const Line& l : r.lines) {
            if (l.kind == "PENDING") {
                if (!inFlight.empty()) committed = inFlight;  // a new transaction: the last one is done
                inFlight = l.text;
                lastWasShown = false;
            } else if (l.kind == "SHOWN") {
                // What a frame showed was committed before it was presented.
                if (!inFlight.empty()) committed = inFlight, inFlight.clear();
                EXPECT_EQ(l.text, committed) << "shown but not committed";
                lastShown = l.text;
                lastWasShown = true;
                ++result.shown;
            }
        }

        alerts.clear();
        disk = reopen(profile, alerts, invCount, invRecords);
        EXPECT_TRUE(alerts.empty()) << "a crash looked like tampering: " << alerts.front();
        EXPECT_EQ(invCount, invRecords) << "an inventory record without its count, or the other way round";
        if (lastWasShown) {
            EXPECT_EQ(disk, lastShown) << "the last shown state is not what the profile holds";
        } else {
            const bool ok = disk == committed || disk == inFlight;
            EXPECT_TRUE(ok) << "the profile holds neither the committed state nor the one in flight\n disk: " << disk
                            << "\n committed: " << committed << "\n in flight: " << inFlight;
            result.inFlightKills += !inFlight.empty();
        }
        result.openedCases = result.openedCases || disk.find("achievement0=") != std::string::npos;
    }
    return result;
}

TEST(CrashTest, SigkillAtSeededPointsKeepsEveryShownResultAndNoHalfAction) {
    // Two profiles killed side by side: 2 x 30 seeded kill points.
    test::TempDir dir;
    constexpr int kRunsEach = 30;
    ChainResult a, b;
    std::thread other([&] { b = killChain(dir.path() / "b", 2, kRunsEach); });
    a = killChain(dir.path() / "a", 1, kRunsEach);
    other.join();
    EXPECT_EQ(a.kills + b.kills, 2 * kRunsEach);
    // The runs did play: many results were shown, and some kills landed in a transaction.
    EXPECT_GT(a.shown + b.shown, 2 * kRunsEach * 2);
    EXPECT_GT(a.inFlightKills + b.inFlightKills, 0);
    EXPECT_TRUE(a.openedCases && b.openedCases) << "no case was ever opened";
}

// SIGINT, SIGTERM and SIGHUP close the game as its own quit does: the frame loop stops, the stores
// are flushed, the embedded server stops, and the exit status is 0.
TEST(CrashTest, StopSignalsCloseTheGameCleanly) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        test::TempDir dir;
        int out[2];
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            std::string profile = dir.path().string();
            // The menu headless (with --frames; without them a headless play watches a bot match).
            char* argv[] = {const_cast<char*>(BM_GAME), const_cast<char*>("play"),     const_cast<char*>("--headless"),
                            const_cast<char*>("--realtime"), const_cast<char*>("--frames"), const_cast<char*>("10000000"),
                            const_cast<char*>("--profile"),  profile.data(),              nullptr};
            ::execv(BM_GAME, argv);
            ::_exit(127);
        }
        ::close(out[1]);
        // The menu runs once its first start has been saved; then a few frames more.
        bool signalled = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!signalled && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (std::filesystem::exists(dir.path() / SecureStore::kGenerationFile)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                ::kill(pid, signal);
                signalled = true;
            }
        }
        if (!signalled) ::kill(pid, SIGKILL);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
        ::close(out[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(signalled) << text;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << text;
        EXPECT_NE(text.find("received; saving and closing"), std::string::npos) << text;
        EXPECT_NE(text.find("stopped after"), std::string::npos) << text;

        std::vector<std::string> alerts;
        int invCount = 0, invRecords = 0;
        std::string disk = reopen(dir.path(), alerts, invCount, invRecords);
        EXPECT_TRUE(alerts.empty());
        EXPECT_NE(disk.find("Balance2=1;"), std::string::npos) << "the menu's first start was not saved: " << disk;
    }
}

}  // namespace
}  // namespace bm
