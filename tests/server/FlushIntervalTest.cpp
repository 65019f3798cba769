// The per-client flush interval on the in-memory network's virtual clock: a client's output goes
// out at most once per interval, in order and complete, and waits no longer than the interval.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/net/InMemoryNetwork.h"
#include "platform/net/RoomClient.h"
#include "server/RoomServer.h"

namespace bm::test {
namespace {

using namespace bm::net;

constexpr double kStep = 0.001, kDelay = 0.010;

struct Received {
    double sentAt, at;
};

// Ann sends a call to Bob every `every` seconds for `seconds`; what Bob got, with the times.
std::vector<Received> play(double flushInterval, double every, double seconds, std::size_t* sent) {
    auto net = InMemoryNetwork::create();
    net->setDelay(kDelay);
    auto host = net->listen("server");
    server::RoomServer server(*host, net->clock());
    server.setFlushInterval(flushInterval);
    RoomClient ann(net->endpoint(), net->clock()), bob(net->endpoint(), net->clock());
    std::vector<Received> got;
    auto sub = bob.rpcReceived.subscribe([&](const RpcEvent& e) {
        if (e.args.empty()) return;
        if (auto* t = std::get_if<double>(&e.args[0])) got.push_back({*t, net->now()});
    });
    auto step = [&] {
        net->advance(kStep);
        server.serviceOnce(0);
        ann.service();
        bob.service();
    };
    auto until = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) step();
        return done();
    };
    for (auto* c : {&ann, &bob}) {
        c->settings().serverAddress = "server";
        c->settings().sendRate = 1000;  // the clients send every step: what is grouped, the server grouped
        EXPECT_TRUE(c->connect("v1"));
    }
    EXPECT_TRUE(until([&] { return ann.inLobby() && bob.inLobby(); }));
    EXPECT_TRUE(ann.createRoom("Harbour", {}));
    EXPECT_TRUE(until([&] { return ann.inRoom(); }));
    EXPECT_TRUE(bob.joinRoom("Harbour"));
    EXPECT_TRUE(until([&] { return bob.inRoom() && ann.playerList().size() == 2; }));
    // A quiet moment first, so Bob's first call finds his flush due.
    for (int i = 0; i < 100; ++i) step();
    *sent = 0;
    double next = net->now();
    const double end = net->now() + seconds;
    while (net->now() < end) {
        if (net->now() >= next - 1e-9) {
            ann.rpc(1, "Tick", RpcTarget::Others, {Value{net->now()}});
            ++*sent;
            next += every;
        }
        step();
    }
    for (int i = 0; i < 200; ++i) step();
    return got;
}

TEST(FlushInterval, OutputLeavesAtMostOncePerIntervalInOrderCompleteAndNoLaterThanTheInterval) {
    struct Case {
        double interval;
        double every;
    } cases[] = {{0, 0.005}, {0.020, 0.005}, {0.005, 0.002}};
    for (auto c : cases) {
        SCOPED_TRACE("interval " + std::to_string(c.interval) + " s, a call every " + std::to_string(c.every) + " s");
        std::size_t sent = 0;
        auto got = play(c.interval, c.every, 0.5, &sent);
        ASSERT_EQ(got.size(), sent) << "nothing held is lost";
        double worst = 0;
        std::vector<double> arrivals;
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (i) {
                EXPECT_LT(got[i - 1].sentAt, got[i].sentAt) << "in order";
            }
            worst = std::max(worst, got[i].at - got[i].sentAt);
            if (arrivals.empty() || got[i].at > arrivals.back() + 1e-9) arrivals.push_back(got[i].at);
        }
        // Two network legs, a turn on each side and the interval at most.
        EXPECT_LE(worst, c.interval + 2 * kDelay + 4 * kStep);
        // The first call after a quiet moment is not held.
        EXPECT_LE(got.front().at - got.front().sentAt, 2 * kDelay + 4 * kStep);
        if (c.interval > 0) {
            for (std::size_t i = 1; i < arrivals.size(); ++i) {
                EXPECT_GE(arrivals[i] - arrivals[i - 1], c.interval - kStep / 2) << "flushes closer than the interval";
            }
            // The calls come grouped: fewer arrivals than calls.
            EXPECT_LE(arrivals.size(), static_cast<std::size_t>(0.5 / c.interval) + 2);
        } else {
            EXPECT_EQ(arrivals.size(), got.size()) << "without an interval each call leaves in its own turn";
        }
    }
}

}  // namespace
}  // namespace bm::test
