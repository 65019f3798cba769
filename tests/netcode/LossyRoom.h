#pragma once
// A room server and its clients on one in-memory network with the given link conditions both
// ways, stepped on the virtual clock.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/InMemoryNetwork.h"
#include "platform/net/RoomClient.h"
#include "server/RoomServer.h"

namespace bm::netcode {

struct LossyRoom {
    static constexpr double kStep = 0.005;

    LossyRoom(std::uint64_t seed, const net::LinkConditions& link) {
        network->setSeed(seed);
        network->setConditions(link, link);
    }

    // Connects a client; false when it cannot even start.
    bool addClient(const std::string& name) {
        clients.push_back(std::make_unique<net::RoomClient>(network->endpoint(), network->clock()));
        clients.back()->settings().serverAddress = "server";
        clients.back()->setNickname(name);
        return clients.back()->connect("v0.0.1");
    }
    double now() const { return network->clock()(); }
    // Steps until `done` holds or `seconds` have passed; returns `done()`.
    bool pumpUntil(const std::function<bool()>& done, double seconds) {
        for (double t = 0; t < seconds; t += kStep) {
            if (done()) return true;
            network->advance(kStep);
            server.serviceOnce(0);
            for (auto& c : clients) c->service();
        }
        return done();
    }
    void pump(double seconds) { pumpUntil([] { return false; }, seconds); }
    bool all(const std::function<bool(net::RoomClient&)>& f) const {
        return std::all_of(clients.begin(), clients.end(), [&](const auto& c) { return f(*c); });
    }
    // Every client in the lobby, the first creates `room` and the others join it.
    bool gather(const std::string& room, const net::RoomOptions& options = {}) {
        if (!pumpUntil([&] { return all([](net::RoomClient& c) { return c.inLobby(); }); }, 30)) return false;
        if (!clients[0]->createRoom(room, options) || !pumpUntil([&] { return clients[0]->inRoom(); }, 30)) return false;
        for (std::size_t i = 1; i < clients.size(); ++i)
            if (!clients[i]->joinRoom(room)) return false;
        return pumpUntil([&] { return all([](net::RoomClient& c) { return c.inRoom(); }); }, 30);
    }

    std::shared_ptr<net::InMemoryNetwork> network = net::InMemoryNetwork::create();
    std::unique_ptr<net::Transport> serverHost = network->listen("server");
    server::RoomServer server{*serverHost, network->clock()};
    std::vector<std::unique_ptr<net::RoomClient>> clients;
};

}  // namespace bm::netcode
