// What a player sees of the others through a real network's delay, jitter and loss (see
// NetcodeHarness.h), on the virtual clock: the same figures on every run and every machine.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/netcode/NetcodeHarness.h"

namespace bm::netcode {
namespace {

Scenario link(double oneWay, double jitter, double loss, int players) {
    Scenario s;
    for (auto* l : {&s.up, &s.down}) {
        l->delay = oneWay;
        l->jitter = jitter;
        l->loss = loss;
    }
    s.players = players;
    s.warmup = 1.5;
    s.seconds = 6;
    return s;
}

Figures run(const Scenario& s) {
    Figures f = measure(s);
    std::printf("%s\n", describe(s, f).c_str());
    EXPECT_EQ(f.copies, s.players - 1) << "a copy never appeared";
    return f;
}

TEST(Netcode, OnAnOnlineLinkTheCopiesShowWhereTheirPlayersWereJustOverTheNetworkPathAgo) {
    const Scenario s = link(0.100, 0.020, 0.02, 30);
    const Figures f = run(s);
    EXPECT_LE(f.bestLag, f.path + 0.110);
    EXPECT_LE(f.meanError, 0.10);
    EXPECT_LE(f.longestStall, 0.150);
    EXPECT_GE(f.updatesPerSecond, 9.5);
}

TEST(Netcode, OnLoopbackTheCopiesTrailByLessThanTheSendIntervalAndAFrame) {
    const Figures f = run(link(0, 0, 0, 8));
    EXPECT_LE(f.bestLag, 0.110);
    EXPECT_LE(f.meanError, 0.05);
    EXPECT_GE(f.updatesPerSecond, 9.9);
}

// Event delays under loss are a benchmark's figure (bench/net): a lost reliable packet waits a
// retransmission whatever the channel, so their 99th percentile rests on chance more than on a
// fault this suite could catch.
TEST(Netcode, LossFreezesNoCopy) {
    const Figures f = run(link(0.100, 0.020, 0.05, 12));
    EXPECT_LE(f.longestStall, 0.300);
    EXPECT_LE(f.meanError, 0.10);
    EXPECT_GE(f.updatesPerSecond, 9.0);  // 5% lost on the way up and again on the way down
}

}  // namespace
}  // namespace bm::netcode
