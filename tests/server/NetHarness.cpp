/*
 * Runs a room server and its clients for the tests over one of two transports: one class steps the
 * server, a virtual clock and the clients in a single loop, the other starts an embedded ENet
 * server and services just the clients while real time passes. A test adds its clients first and
 * then connects, creates or joins through the shared helpers, which start an operation and pump
 * until the client's state shows the result. Clients sit behind pointers in the base's list, so
 * the references handed out stay valid as more are added.
 */
#include "tests/server/NetHarness.h"

#include <chrono>
#include <thread>

#include "platform/net/EnetTransport.h"

namespace bm::test {

std::string transportName(TransportKind k) { return k == TransportKind::InMemory ? "InMemory" : "Enet"; }

namespace {

class InMemoryHarness : public NetHarness {
public:
    explicit InMemoryHarness(server::ServerLimits limits) : net_(net::InMemoryNetwork::create()) {
        net_->setDelay(0.010);
        serverTransport_ = net_->listen("server");
        server_ = std::make_unique<server::RoomServer>(*serverTransport_, net_->clock(), limits);
    }
    net::RoomClient& addClient(const std::string& nickname) override {
        clients_.push_back(std::make_unique<net::RoomClient>(net_->endpoint(), net_->clock()));
        auto& c = *clients_.back();
        c.settings().serverAddress = "server";
        c.settings().nickname = nickname;
        c.setNickname(nickname);
        return c;
    }
    void step() {
        net_->advance(0.005);
        // The server is gone after stopServer(), but the clients are still serviced, so they can
        // hear of the shutdown.
        if (server_) server_->serviceOnce(0);
        serviceClients();
    }
    bool pumpUntil(const std::function<bool()>& done, double seconds) override {
        // The seconds are virtual: the default 10 s is about 2000 steps of 5 ms and passes as fast
        // as the steps run.
        for (double t = 0; t < seconds; t += 0.005) {
            if (done()) return true;
            step();
        }
        // The last step may be the one that fulfils the condition, so it is asked once more.
        return done();
    }
    void pumpFor(double seconds) override {
        for (double t = 0; t < seconds; t += 0.005) step();
    }
    void stopServer() override {
        if (!server_) return;
        server_->shutdown();
        // Kept rather than destroyed so that metrics() can still be read after the stop; the empty
        // `server_` also makes a second stop do nothing.
        keep_ = std::move(server_);
        serverTransport_.reset();
    }
    const server::ServerMetrics& metrics() override { return server_ ? server_->metrics() : keep_->metrics(); }
    std::string serverAddress() const override { return "server"; }
    std::unique_ptr<net::Transport> rawTransport() override { return net_->endpoint(); }
    TransportKind kind() const override { return TransportKind::InMemory; }
    void setLoss(double p) override { net_->setLoss(p); }

    std::shared_ptr<net::InMemoryNetwork> net_;
    std::unique_ptr<net::InMemoryTransport> serverTransport_;
    std::unique_ptr<server::RoomServer> server_;
    std::unique_ptr<server::RoomServer> keep_;
};

class EnetHarness : public NetHarness {
public:
    explicit EnetHarness(server::ServerLimits limits) {
        server::EmbeddedServerOptions o;
        o.limits = limits;
        std::string error;
        server_ = server::EmbeddedServer::startEnet(o, &error);
        if (server_) address_ = server_->address();
    }
    net::RoomClient& addClient(const std::string& nickname) override {
        clients_.push_back(std::make_unique<net::RoomClient>(net::EnetTransport::client()));
        auto& c = *clients_.back();
        c.settings().serverAddress = address_;
        c.settings().nickname = nickname;
        c.setNickname(nickname);
        return c;
    }
    bool pumpUntil(const std::function<bool()>& done, double seconds) override {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The server is not stepped here; the short sleep leaves it time to answer and keeps the
        // loop from spinning.
        while (std::chrono::steady_clock::now() < until) {
            if (done()) return true;
            serviceClients();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return done();
    }
    void pumpFor(double seconds) override {
        // The condition never holds, so the pump runs its full time.
        pumpUntil([] { return false; }, seconds);
    }
    void stopServer() override {
        if (server_) server_->stop();
    }
    const server::ServerMetrics& metrics() override { return server_->metrics(); }
    std::string serverAddress() const override { return address_; }
    std::unique_ptr<net::Transport> rawTransport() override { return net::EnetTransport::client(); }
    TransportKind kind() const override { return TransportKind::Enet; }

    std::unique_ptr<server::EmbeddedServer> server_;
    std::string address_;
};

}  // namespace

std::unique_ptr<NetHarness> NetHarness::create(TransportKind kind, server::ServerLimits limits) {
    if (kind == TransportKind::InMemory) return std::make_unique<InMemoryHarness>(limits);
    return std::make_unique<EnetHarness>(limits);
}

bool NetHarness::connectToLobby(net::RoomClient& c, const std::string& gameVersion) {
    if (!c.connect(gameVersion)) return false;
    return pumpUntil([&] { return c.inLobby(); });
}

bool NetHarness::createRoom(net::RoomClient& c, const std::string& room, const net::RoomOptions& options) {
    // A client already in the lobby keeps its connection, and with it the game version it
    // connected with; otherwise it connects with the default version.
    if (!c.inLobby() && !connectToLobby(c)) return false;
    if (!c.createRoom(room, options)) return false;
    return pumpUntil([&] { return c.inRoom(); });
}

bool NetHarness::joinRoom(net::RoomClient& c, const std::string& room) {
    // The join goes by name, so the room need not have reached the client's list; a refused join
    // shows as a false return once the pump's time is up.
    if (!c.inLobby() && !connectToLobby(c)) return false;
    if (!c.joinRoom(room)) return false;
    return pumpUntil([&] { return c.inRoom(); });
}

}  // namespace bm::test
