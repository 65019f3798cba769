// Remote calls to one object reach every member of the room in the server's order, whoever sent
// them, through a lossy link: the match's first fatal hit on a player must be the same hit on every
// device, or two shooters both count the kill of one death.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/netcode/LossyRoom.h"

namespace bm::net {
namespace {

TEST(CallOrder, CallsToOneObjectArriveInOneOrderOnEveryDeviceThroughLoss) {
    LinkConditions link;
    link.delay = 0.04;
    link.jitter = 0.01;
    link.loss = 0.1;
    netcode::LossyRoom room(5, link);
    for (const char* name : {"Victim", "Shooter A", "Shooter B", "Watcher"}) ASSERT_TRUE(room.addClient(name));
    auto& clients = room.clients;
    auto pumpUntil = [&](const std::function<bool()>& done, double seconds) { return room.pumpUntil(done, seconds); };
    RoomOptions options;
    options.maxPlayers = 8;
    ASSERT_TRUE(room.gather("Order", options));

    const std::int32_t victim = clients[0]->instantiate("Target", Vector3(0, 0, 0), Quaternion::identity(), 0);
    ASSERT_GT(victim, 0);
    std::vector<std::vector<std::string>> seen(clients.size());
    std::vector<Subscription> subs;
    for (std::size_t i = 0; i < clients.size(); ++i)
        subs.push_back(clients[i]->rpcReceived.subscribe([&seen, i, victim](const RpcEvent& e) {
            if (e.viewId == victim && !e.args.empty())
                if (auto s = valueAs<std::string>(e.args.front())) seen[i].push_back(*s);
        }));
    ASSERT_TRUE(pumpUntil([&] {
        for (auto& c : clients) if (!c->object(victim)) return false;
        return true;
    }, 30));

    // Both shooters fire at the victim in the same moments, over and over.
    constexpr int kShots = 60;
    for (int shot = 0; shot < kShots; ++shot) {
        for (int s : {1, 2})
            clients[static_cast<std::size_t>(s)]->rpc(victim, "Hit", RpcTarget::All,
                                                      {Value{std::string(s == 1 ? "A" : "B") + std::to_string(shot)}});
        pumpUntil([] { return false; }, 0.02);
    }
    ASSERT_TRUE(pumpUntil([&] {
        for (auto& s : seen) if (s.size() < 2 * kShots) return false;
        return true;
    }, 60)) << "not every call arrived";
    for (std::size_t i = 1; i < clients.size(); ++i)
        EXPECT_EQ(seen[i], seen[0]) << clients[i]->localPlayer()->nickname() << " saw the calls in another order";
}

}  // namespace
}  // namespace bm::net
