#pragma once
// Runs a room server and several RoomClients in one test, over either transport:
// - InMemory: a virtual-clock network with a 10 ms one-way delay; the server is stepped in the
//   test's thread, so a run is deterministic.
// - Enet: an EmbeddedServer on loopback with real clients; pumping waits in real time.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/InMemoryNetwork.h"
#include "platform/net/RoomClient.h"
#include "server/EmbeddedServer.h"
#include "server/RoomServer.h"

namespace bm::test {

enum class TransportKind { InMemory, Enet };

std::string transportName(TransportKind k);

class NetHarness {
public:
    static std::unique_ptr<NetHarness> create(TransportKind kind, server::ServerLimits limits = {});
    virtual ~NetHarness() = default;

    // A client with the given nickname, already told where the server is (not yet connected).
    virtual net::RoomClient& addClient(const std::string& nickname) = 0;
    // Pumps server and clients until `done` holds; false if it does not within `seconds`.
    virtual bool pumpUntil(const std::function<bool()>& done, double seconds = 10.0) = 0;
    // Pumps for a while regardless (for "this did not happen" checks).
    virtual void pumpFor(double seconds) = 0;
    virtual void stopServer() = 0;
    virtual const server::ServerMetrics& metrics() = 0;
    virtual std::string serverAddress() const = 0;
    // A raw transport host on the same network as the server, for hand-made traffic.
    virtual std::unique_ptr<net::Transport> rawTransport() = 0;
    virtual TransportKind kind() const = 0;
    // Loss of unreliable packets on the in-memory network (ENet on loopback loses nothing to set).
    virtual void setLoss(double) {}

    // Connects the client and waits until it is in the lobby.
    bool connectToLobby(net::RoomClient& c, const std::string& gameVersion = "v0.0.1");
    // Connects, creates `room` and waits until joined.
    bool createRoom(net::RoomClient& c, const std::string& room, const net::RoomOptions& options = {});
    bool joinRoom(net::RoomClient& c, const std::string& room);

protected:
    std::vector<std::unique_ptr<net::RoomClient>> clients_;
    void serviceClients() {
        for (auto& c : clients_) c->service();
    }
};

}  // namespace bm::test
