#pragma once
// A network inside the process: listeners by name, connections with link conditions, driven by a
// clock. With no clock given it runs on a virtual clock that only advance() moves, so a test runs
// several clients and a server in one thread, deterministically (every random draw comes from one
// seeded generator in the order of sends). With a real clock it serves an embedded server on its
// own thread; every member is thread-safe.
//
// Link conditions (LinkConditions), one set per direction (toward the listening host and from it):
// a one-way delay, a jitter added to each datagram (uniform in +/- jitter), a loss probability per
// datagram, a probability that a datagram arrives twice and one that it is held back by
// reorderDelay. What one flush() queues for one peer travels in datagrams of at most kDatagramBytes
// (a packet longer than that goes alone), so loss strikes all the packets of a datagram at once.
//
// Channels (and each stream and call lane) behave as ENet's do, and the call lanes keep their order
// with the reliable channel as EnetTransport keeps it (LaneOrder, whose count costs a byte). Reliable packets of a channel arrive once,
// in order: a lost one is
// sent again after a retransmission delay and holds back what follows it. Unreliable packets are
// sequenced per channel and direction: one that arrives after a newer one of its channel (or after
// a reliable one sent later) is discarded, and none is delivered before a reliable one sent earlier
// on its channel. With no jitter, duplication or reordering every packet keeps its order and only
// loss drops any.
//
// Counters per endpoint (datagrams and wire bytes sent, IP and UDP headers and a transport header
// per datagram and per packet included) let a benchmark compare what a client costs on the wire.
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
#include "platform/net/LaneOrder.h"
#include "platform/net/Transport.h"

namespace bm::net {

class InMemoryTransport;

struct LinkConditions {
    double delay = 0;         // seconds, one way
    double jitter = 0;        // seconds: each datagram's delay varies uniformly by up to this much
    double loss = 0;          // probability that a datagram is lost (at most 0.95)
    double duplicate = 0;     // probability that a datagram arrives twice
    double reorder = 0;       // probability that a datagram is held back by reorderDelay
    double reorderDelay = 0.03;
};

// What an endpoint handed to the network.
struct WireCounters {
    std::uint64_t datagrams = 0;
    std::uint64_t bytes = 0;  // on the wire: payload plus the headers the datagrams and packets cost
    std::uint64_t packets = 0;
};

class InMemoryNetwork : public std::enable_shared_from_this<InMemoryNetwork> {
public:
    // An empty clock gives a virtual clock starting at 0.
    static std::shared_ptr<InMemoryNetwork> create(Clock clock = {});

    double now() const;
    // Moves the virtual clock forward (ignored with a real clock).
    void advance(double seconds);
    // A Clock reading this network's time, for clients and servers on it.
    Clock clock();

    // The same delay or loss in both directions (the other conditions stay).
    void setDelay(double seconds);
    void setLoss(double probability);
    void setSeed(std::uint64_t seed);
    // Conditions toward listening hosts (upstream) and from them (downstream), for connections
    // made from now on and those already open.
    void setConditions(const LinkConditions& toListener, const LinkConditions& fromListener);
    void setConditions(const LinkConditions& both) { setConditions(both, both); }

    // Payload bytes of one datagram, and what IP, UDP and the transport add per datagram and per
    // packet (ENet's protocol header and its send command).
    static constexpr std::size_t kDatagramBytes = 1372;
    static constexpr std::size_t kDatagramOverhead = 28 + 4;
    static constexpr std::size_t kPacketOverhead = 10;

    // A host that accepts connections to `name`; null when the name is taken.
    std::unique_ptr<InMemoryTransport> listen(const std::string& name);
    // A host that only connects out.
    std::unique_ptr<InMemoryTransport> endpoint();

    std::uint64_t packetsDelivered() const;
    std::uint64_t packetsLost() const;
    // Unreliable packets discarded on arrival because a newer one of their channel came first.
    std::uint64_t packetsDiscarded() const;
    // What the host `transport` sent so far.
    WireCounters sent(const InMemoryTransport& transport) const;

    InMemoryNetwork(Clock clock, bool virtualClock);

private:
    friend class InMemoryTransport;
    struct Queued {
        PeerId peer;
        Channel channel;
        Delivery delivery;
        Packet packet;
    };
    // Where an unreliable packet stands in its channel's sequence: the reliable packets sent
    // before it on the channel, then the unreliable ones since the last of those.
    using SequenceStamp = std::pair<std::uint64_t, std::uint64_t>;
    struct Arrival {
        TransportEvent event;
        std::uint64_t connection = 0;
        int direction = 0;
        int lane = 0;            // the transport channel (stream lanes apart)
        bool sequenced = false;  // an unreliable packet, discarded when it arrives out of sequence
        SequenceStamp stamp;
        bool ordered = false;    // a reliable packet kept in order across the call lanes
        std::uint64_t count = 0;  // its LaneOrder count
    };
    struct EndpointState {
        std::string name;
        PeerId nextPeer = 1;
        std::map<PeerId, std::uint64_t> peers;  // local peer -> connection
        std::vector<Queued> outbox;
        std::multimap<std::pair<double, std::uint64_t>, Arrival> inbox;
        WireCounters sent;
    };
    struct Lane {
        double reliableAt = 0;  // when the last reliable packet arrives
        double lastAt = 0;      // when the last packet arrives (order kept without jitter)
        std::uint64_t reliableSent = 0, unreliableSent = 0;
        SequenceStamp delivered{0, 0};  // the newest packet delivered
    };
    struct Connection {
        int endpoint[2];
        PeerId peer[2];
        bool open = true;
        Lane lanes[2][kChannelCount];  // [direction][channel]; direction 0 runs from the connecting host
        LaneOrder order[2];            // [direction]: the sender's counts and the receiver's hold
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
    void deliver(int to, double at, Arrival arrival);
    const LinkConditions& link(int direction) const { return link_[direction]; }
    // One datagram's trip: its arrival time, or a negative one when it is lost.
    double tripLocked(int direction, double now);
    void closeLocked(std::uint64_t connId, int closer);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Clock clock_;
    bool virtual_;
    double virtualNow_ = 0.0;
    LinkConditions link_[2];  // [0] toward the listener, [1] from it
    std::mt19937_64 rng_{1};
    std::uint64_t seq_ = 0;
    int nextEndpoint_ = 1;
    std::uint64_t nextConnection_ = 1;
    std::map<int, EndpointState> endpoints_;
    std::map<std::string, int> listeners_;
    std::map<std::uint64_t, Connection> connections_;
    std::uint64_t delivered_ = 0;
    std::uint64_t lost_ = 0;
    std::uint64_t discarded_ = 0;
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
    friend class InMemoryNetwork;
    std::shared_ptr<InMemoryNetwork> net_;
    int id_;
    std::string name_;
};

}  // namespace bm::net
