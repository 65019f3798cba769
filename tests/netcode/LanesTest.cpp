// An object's calls and destruction travel on its owner's call lane, its stream on the owner's
// stream lane, and its creation on the reliable channel, so under loss any of them may arrive
// first. Whatever the order: the owner is never taken for a broken client, every call runs once,
// in order and after the creation, and a destroyed object never appears.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/net/InMemoryNetwork.h"
#include "platform/net/RoomClient.h"
#include "server/RoomServer.h"

namespace bm::net {
namespace {

TEST(Lanes, UnderHeavyLossCallsStreamsAndDestroysKeepTheirOrderPerObject) {
    auto network = InMemoryNetwork::create();
    network->setSeed(11);
    auto host = network->listen("server");
    server::RoomServer server(*host, network->clock());
    RoomClient owner(network->endpoint(), network->clock());
    RoomClient watcher(network->endpoint(), network->clock());
    auto pump = [&](double seconds, const std::function<bool()>& done = {}) {
        for (double t = 0; t < seconds; t += 0.005) {
            if (done && done()) return true;
            network->advance(0.005);
            server.serviceOnce(0);
            owner.service();
            watcher.service();
        }
        return done && done();
    };
    for (RoomClient* c : {&owner, &watcher}) {
        c->settings().serverAddress = "server";
        c->connect("v1");
        ASSERT_TRUE(pump(5, [&] { return c->inLobby(); }));
    }
    owner.createRoom("R", {});
    ASSERT_TRUE(pump(5, [&] { return owner.inRoom(); }));
    watcher.joinRoom("R");
    ASSERT_TRUE(pump(5, [&] { return watcher.inRoom(); }));

    LinkConditions bad;
    bad.delay = 0.05;
    bad.jitter = 0.04;
    bad.loss = 0.3;
    bad.reorder = 0.2;
    network->setConditions(bad, bad);

    std::map<std::int32_t, std::vector<int>> calls;  // by object, the numbers as run
    int callsBeforeCreation = 0;
    Subscription s = watcher.rpcReceived.subscribe([&](const RpcEvent& e) {
        if (!watcher.object(e.viewId)) ++callsBeforeCreation;
        calls[e.viewId].push_back(valueAs<std::int32_t>(e.args.at(0)).value_or(-1));
    });
    std::vector<std::int32_t> kept, destroyed;
    for (int round = 0; round < 20; ++round) {
        // Created, streamed, called three times; every other one destroyed at once.
        std::int32_t id = owner.instantiate("Thing", Vector3(0, 0, 0), Quaternion::identity());
        ASSERT_NE(id, 0);
        owner.sendStream(id, {Value{Vector3(1, 2, 3)}, Value{std::string("text")}});
        for (int n = 0; n < 3; ++n) owner.rpc(id, "Call", RpcTarget::Others, {Value{std::int32_t{n}}});
        owner.sendStream(id, {Value{Vector3(4, 5, 6)}, Value{std::string("text")}});
        if (round % 2) {
            owner.destroy(id);
            destroyed.push_back(id);
        } else {
            kept.push_back(id);
        }
        pump(0.02);
    }
    network->setConditions(LinkConditions{}, LinkConditions{});
    pump(10);

    EXPECT_TRUE(owner.inRoom()) << "the owner was taken for a broken client";
    EXPECT_GT(network->packetsLost(), 10u);
    EXPECT_EQ(callsBeforeCreation, 0);
    for (std::int32_t id : kept) {
        EXPECT_NE(watcher.object(id), nullptr) << "object " << id;
        EXPECT_EQ(calls[id], (std::vector<int>{0, 1, 2})) << "object " << id;
    }
    for (std::int32_t id : destroyed) EXPECT_EQ(watcher.object(id), nullptr) << "object " << id << " came back";
}

}  // namespace
}  // namespace bm::net
