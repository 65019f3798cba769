#pragma once
// A network inside the process: listeners by name, connections with a settable one-way delay and
// loss, driven by a clock. With no clock given it runs on a virtual clock that only advance()
// moves, so a test runs several clients and a server in one thread, deterministically (loss is
// drawn from a seeded generator in the order of sends). With a real clock it serves an embedded
// server on its own thread; every member is thread-safe.
//
// Loss drops unreliable packets; a lost reliable packet is sent again after a retransmission
// delay, holding back what follows it on its channel, as a reliable ordered channel does.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/net/Clock.h"
#include "platform/net/Transport.h"

namespace bm::net {

class InMemoryTransport;

class InMemoryNetwork : public std::enable_shared_from_this<InMemoryNetwork> {
public:
    // An empty clock gives a virtual clock starting at 0.
    static std::shared_ptr<InMemoryNetwork> create(Clock clock = {});

    double now() const;
    // Moves the virtual clock forward (ignored with a real clock).
    void advance(double seconds);
    // A Clock reading this network's time, for clients and servers on it.
    Clock clock();

    void setDelay(double seconds);
    void setLoss(double probability);
    void setSeed(std::uint64_t seed);

    // A host that accepts connections to `name`; null when the name is taken.
    std::unique_ptr<InMemoryTransport> listen(const std::string& name);
    // A host that only connects out.
    std::unique_ptr<InMemoryTransport> endpoint();

    std::uint64_t packetsDelivered() const;
    std::uint64_t packetsLost() const;

    InMemoryNetwork(Clock clock, bool virtualClock);

private:
    friend class InMemoryTransport;
    struct Queued {
        PeerId peer;
        Channel channel;
        Delivery delivery;
        Packet packet;
    };
    struct EndpointState {
        std::string name;
        PeerId nextPeer = 1;
        std::map<PeerId, std::uint64_t> peers;  // local peer -> connection
        std::vector<Queued> outbox;
        std::multimap<std::pair<double, std::uint64_t>, TransportEvent> inbox;
    };
    struct Connection {
        int endpoint[2];
        PeerId peer[2];
        bool open = true;
        double laneAt[2][2] = {{0, 0}, {0, 0}};  // [direction][channel]: when the last packet arrives
    };

    double nowLocked() const;
    int addEndpoint(const std::string& name);
    void removeEndpoint(int id);
    PeerId connect(int from, const std::string& address);
    void send(int from, PeerId peer, Channel c, Delivery d, const Packet& p);
    void flush(int from);
    void poll(int at, std::vector<TransportEvent>& out, std::int64_t timeoutMicros);
    void disconnect(int from, PeerId peer);
    void deliver(int to, double at, TransportEvent ev);
    void closeLocked(std::uint64_t connId, int closer);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Clock clock_;
    bool virtual_;
    double virtualNow_ = 0.0;
    double delay_ = 0.0;
    double loss_ = 0.0;
    std::mt19937_64 rng_{1};
    std::uint64_t seq_ = 0;
    int nextEndpoint_ = 1;
    std::uint64_t nextConnection_ = 1;
    std::map<int, EndpointState> endpoints_;
    std::map<std::string, int> listeners_;
    std::map<std::uint64_t, Connection> connections_;
    std::uint64_t delivered_ = 0;
    std::uint64_t lost_ = 0;
};

class InMemoryTransport : public Transport {
public:
    ~InMemoryTransport() override;
    PeerId connect(const std::string& address) override;
    void send(PeerId peer, Channel channel, Delivery delivery, const Packet& packet) override;
    void flush() override;
    void poll(std::vector<TransportEvent>& out, int timeoutMs) override;
    void pollMicros(std::vector<TransportEvent>& out, std::int64_t timeoutMicros) override;
    void disconnect(PeerId peer) override;
    std::string localAddress() const override { return name_; }

    InMemoryTransport(std::shared_ptr<InMemoryNetwork> net, int id, std::string name)
        : net_(std::move(net)), id_(id), name_(std::move(name)) {}

private:
    std::shared_ptr<InMemoryNetwork> net_;
    int id_;
    std::string name_;
};

}  // namespace bm::net
