/*
 * Checks that the log, once full, drops its oldest lines first, and that lines written by four
 * threads at once are all kept.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/core/Log.h"

namespace bm {
namespace {

TEST(Log, KeepsLinesInOrderAndDropsTheOldestBeyondCapacity) {
    Log log(3);
    for (int i = 0; i < 5; ++i) log.info("line " + std::to_string(i));
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "line 2");
    EXPECT_EQ(lines[2].text, "line 4");
    EXPECT_FALSE(log.contains("line 1"));
    EXPECT_TRUE(log.contains(LogLevel::Info, "line 3"));
    EXPECT_FALSE(log.contains(LogLevel::Error, "line 3"));
    EXPECT_EQ(log.count("line 4"), 1u);
}

TEST(Log, WritesFromSeveralThreadsAreAllKept) {
    Log log;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 500; ++i) log.warning("t" + std::to_string(t));
        });
    for (auto& th : threads) th.join();
    // The default capacity must hold at least 4 * 500 = 2000 lines.
    EXPECT_EQ(log.size(), 2000u);
    EXPECT_EQ(log.count("t3"), 500u);
}

}  // namespace
}  // namespace bm
