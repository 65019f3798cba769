/*
 * Simulates a packet network inside one process: endpoints queue messages, and the network decides
 * when, in what order and whether each one arrives. InMemoryTransport only forwards its calls with
 * its endpoint id; the network holds the shared state behind one mutex. Data goes from send() into
 * the sender's outbox, through flush(), which groups it into datagrams and gives each message an
 * arrival time, into the receiver's time-ordered inbox, and out through poll(). Nothing leaves
 * without flush() or disconnect(), and nothing is reported without poll(). Time comes from a
 * supplied clock or, without one, from a virtual time that advance() moves.
 */
#include "platform/net/InMemoryNetwork.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace bm::net {

// An empty clock selects virtual time. The network has to live in a shared_ptr, because clock(),
// listen() and endpoint() call shared_from_this().
std::shared_ptr<InMemoryNetwork> InMemoryNetwork::create(Clock clock) {
    bool isVirtual = !clock;
    return std::make_shared<InMemoryNetwork>(std::move(clock), isVirtual);
}

InMemoryNetwork::InMemoryNetwork(Clock clock, bool virtualClock) : clock_(std::move(clock)), virtual_(virtualClock) {}

// The caller holds mutex_, so a supplied clock runs under that lock and must not call back into
// this network.
double InMemoryNetwork::nowLocked() const { return virtual_ ? virtualNow_ : clock_(); }

double InMemoryNetwork::now() const {
    std::lock_guard lock(mutex_);
    return nowLocked();
}

// Zero and negative steps are ignored, so virtual time never runs backwards. With a supplied clock
// the call has no effect.
void InMemoryNetwork::advance(double seconds) {
    std::lock_guard lock(mutex_);
    if (virtual_ && seconds > 0) virtualNow_ += seconds;
}

Clock InMemoryNetwork::clock() {
    // A weak pointer lets the returned clock outlive the network without keeping it alive; after
    // the network is gone the clock reads 0.
    std::weak_ptr<InMemoryNetwork> weak = shared_from_this();
    return [weak] {
        auto n = weak.lock();
        return n ? n->now() : 0.0;
    };
}

// Applies to both directions and to trips computed from now on; messages already in an inbox keep
// their arrival time. Jitter is left as it was and may then exceed the delay, which tripLocked()
// handles by never arriving before the departure.
void InMemoryNetwork::setDelay(double seconds) {
    std::lock_guard lock(mutex_);
    for (auto& l : link_) l.delay = std::max(0.0, seconds);
}

void InMemoryNetwork::setLoss(double probability) {
    std::lock_guard lock(mutex_);
    for (auto& l : link_) l.loss = std::clamp(probability, 0.0, 0.95);
}

// Loss, jitter, duplication and reordering draw from this one generator, so a run repeats only
// when the seed and the order of flushes are the same. A condition set to zero draws nothing, so
// switching one on shifts the later draws.
void InMemoryNetwork::setSeed(std::uint64_t seed) {
    std::lock_guard lock(mutex_);
    rng_.seed(seed);
}

void InMemoryNetwork::setConditions(const LinkConditions& toListener, const LinkConditions& fromListener) {
    std::lock_guard lock(mutex_);
    // Index 0 is the direction from the connecting side to the listener and index 1 the way back,
    // matching Connection::endpoint, where the connecting side is 0.
    link_[0] = toListener;
    link_[1] = fromListener;
    for (auto& l : link_) {
        // Anything not finite or negative means none of it.
        auto clean = [](double v, double hi) { return std::isfinite(v) ? std::clamp(v, 0.0, hi) : 0.0; };
        l.delay = clean(l.delay, 60.0);
        // Jitter is limited by the delay already cleaned above, so the order of these lines
        // matters. A delay of 0.02 with a jitter of 0.05 becomes 0.02 and 0.02, and trips then
        // take 0 to 0.04 s before any reordering.
        l.jitter = std::min(clean(l.jitter, 60.0), l.delay);
        l.loss = clean(l.loss, 0.95);
        l.duplicate = clean(l.duplicate, 1.0);
        l.reorder = clean(l.reorder, 1.0);
        l.reorderDelay = clean(l.reorderDelay, 60.0);
    }
}

std::uint64_t InMemoryNetwork::packetsDelivered() const {
    std::lock_guard lock(mutex_);
    return delivered_;
}

std::uint64_t InMemoryNetwork::packetsLost() const {
    std::lock_guard lock(mutex_);
    return lost_;
}

std::uint64_t InMemoryNetwork::packetsDiscarded() const {
    std::lock_guard lock(mutex_);
    return discarded_;
}

WireCounters InMemoryNetwork::sent(const InMemoryTransport& transport) const {
    std::lock_guard lock(mutex_);
    auto it = endpoints_.find(transport.id_);
    return it == endpoints_.end() ? WireCounters{} : it->second.sent;
}

std::unique_ptr<InMemoryTransport> InMemoryNetwork::listen(const std::string& name) {
    std::lock_guard lock(mutex_);
    // An empty name marks an endpoint that does not listen, so it cannot be listened on; a name in
    // use gives null as well.
    if (name.empty() || listeners_.count(name)) return nullptr;
    int id = addEndpoint(name);
    listeners_[name] = id;
    return std::make_unique<InMemoryTransport>(shared_from_this(), id, name);
}

std::unique_ptr<InMemoryTransport> InMemoryNetwork::endpoint() {
    std::lock_guard lock(mutex_);
    int id = addEndpoint("");
    return std::make_unique<InMemoryTransport>(shared_from_this(), id, "");
}

// The caller holds mutex_.
int InMemoryNetwork::addEndpoint(const std::string& name) {
    int id = nextEndpoint_++;
    endpoints_[id].name = name;
    return id;
}

// Closes the endpoint's connections, frees its name for another listen() and drops its inbox.
// Output not yet flushed is dropped too, unlike in disconnect().
void InMemoryNetwork::removeEndpoint(int id) {
    std::lock_guard lock(mutex_);
    auto it = endpoints_.find(id);
    if (it == endpoints_.end()) return;
    // The ids are copied first because closeLocked() erases entries from this same peers map.
    std::vector<std::uint64_t> conns;
    for (auto& [peer, conn] : it->second.peers) conns.push_back(conn);
    for (auto c : conns) closeLocked(c, id);
    if (!it->second.name.empty()) listeners_.erase(it->second.name);
    endpoints_.erase(id);
    wake_.notify_all();
}

void InMemoryNetwork::deliver(int to, double at, TransportEvent ev) {
    Arrival a;
    a.event = std::move(ev);
    deliver(to, at, std::move(a));
}

// The key is the arrival time and then a running number, so arrivals with equal times come out in
// the order they were queued. Other code relies on this, for example to keep Connected ahead of a
// packet due at the same moment. Arrivals for a removed endpoint are dropped.
void InMemoryNetwork::deliver(int to, double at, Arrival arrival) {
    auto it = endpoints_.find(to);
    if (it == endpoints_.end()) return;
    it->second.inbox.emplace(std::make_pair(at, ++seq_), std::move(arrival));
}

// Draws one datagram's arrival time, or -1 when it is lost. With now at 10, a delay of 0.05 and a
// jitter of 0.02, it arrives between 10.03 and 10.07; a reordered one gets reorderDelay on top, so
// later datagrams can overtake it.
double InMemoryNetwork::tripLocked(int direction, double now) {
    const LinkConditions& l = link_[direction];
    std::uniform_real_distribution<double> coin(0.0, 1.0);
    if (l.loss > 0 && coin(rng_) < l.loss) return -1;
    double at = now + l.delay;
    if (l.jitter > 0) at = std::max(now, at + std::uniform_real_distribution<double>(-l.jitter, l.jitter)(rng_));
    if (l.reorder > 0 && coin(rng_) < l.reorder) at += l.reorderDelay;
    return at;
}

// Returns a peer id even when the attempt fails, so the caller can match the later Disconnected
// event to it. Connecting to the endpoint's own name fails like an unknown name.
PeerId InMemoryNetwork::connect(int from, const std::string& address) {
    std::lock_guard lock(mutex_);
    auto& self = endpoints_.at(from);
    PeerId local = self.nextPeer++;
    double now = nowLocked();
    auto lit = listeners_.find(address);
    if (lit == listeners_.end() || lit->second == from) {
        // Nobody listens there: the attempt fails after one trip, as a refused connection does.
        deliver(from, now + link_[0].delay, TransportEvent{TransportEvent::Type::Disconnected, local, Channel::Reliable, nullptr});
        return local;
    }
    auto& other = endpoints_.at(lit->second);
    PeerId remote = other.nextPeer++;
    std::uint64_t id = nextConnection_++;
    Connection c;
    c.endpoint[0] = from;
    c.endpoint[1] = lit->second;
    c.peer[0] = local;
    c.peer[1] = remote;
    // The handshake takes the plain delays, without loss or jitter. With delays of 0.05 and 0.03
    // the listener sees Connected after 0.05 s and the connecting side after 0.08 s.
    double up = now + link_[0].delay, back = up + link_[1].delay;
    // Reliable packets on channel 0 never arrive before this time, so one sent right after
    // connect() still follows the Connected event.
    c.lanes[0][0].reliableAt = up;
    c.lanes[1][0].reliableAt = back;
    connections_[id] = c;
    // Both sides know the peer at once, so send() accepts messages before Connected has been
    // polled.
    self.peers[local] = id;
    other.peers[remote] = id;
    deliver(lit->second, up, TransportEvent{TransportEvent::Type::Connected, remote, Channel::Reliable, nullptr});
    deliver(from, back, TransportEvent{TransportEvent::Type::Connected, local, Channel::Reliable, nullptr});
    wake_.notify_all();
    return local;
}

// Only queues; the arrival time and the link's conditions are settled in flush(). A null packet or
// an unknown peer is ignored silently.
void InMemoryNetwork::send(int from, PeerId peer, Channel c, Delivery d, const Packet& p) {
    if (!p) return;
    std::lock_guard lock(mutex_);
    auto it = endpoints_.find(from);
    if (it == endpoints_.end() || !it->second.peers.count(peer)) return;
    it->second.outbox.push_back({peer, c, d, p});
}

void InMemoryNetwork::flush(int from) {
    std::lock_guard lock(mutex_);
    auto it = endpoints_.find(from);
    if (it == endpoints_.end()) return;
    double now = nowLocked();
    std::vector<Queued> out;
    // The queue is taken over whole, and byPeer points into it, so out must not grow or shrink
    // below.
    out.swap(it->second.outbox);
    WireCounters& counters = it->second.sent;
    std::uniform_real_distribution<double> coin(0.0, 1.0);
    // Peer by peer in the order they were first sent to, each peer's packets in their order.
    std::vector<PeerId> order;
    std::map<PeerId, std::vector<const Queued*>> byPeer;
    for (auto& q : out) {
        // The mapped channel is what indexes conn.lanes and decides about LaneOrder counts below,
        // so it has to be set first.
        q.channel = static_cast<Channel>(channelFor(static_cast<int>(q.channel), kChannelCount));
        auto& list = byPeer[q.peer];
        if (list.empty()) order.push_back(q.peer);
        list.push_back(&q);
    }
    for (PeerId peer : order) {
        auto pit = it->second.peers.find(peer);
        if (pit == it->second.peers.end()) continue;
        auto cit = connections_.find(pit->second);
        // After the other side closes, this side keeps its peer entry until it polls Disconnected,
        // while the connection is already gone. What it queued for that peer is dropped here.
        if (cit == connections_.end() || !cit->second.open) continue;
        Connection& conn = cit->second;
        const int dir = conn.endpoint[0] == from ? 0 : 1;
        const int to = conn.endpoint[1 - dir];
        const PeerId toPeer = conn.peer[1 - dir];
        const LinkConditions& l = link_[dir];
        // The wait between tries of a lost reliable message, at least 20 ms. A delay of 0.05 and a
        // jitter of 0.01 give 0.14 s.
        const double retransmit = std::max(2 * l.delay + 4 * l.jitter, 0.02);
        const auto& packets = byPeer[peer];
        // The LaneOrder counts, in send order: a varint's worth of bytes each on the wire.
        std::vector<std::uint64_t> counts(packets.size(), 0);
        std::vector<std::size_t> countBytes(packets.size(), 0);
        for (std::size_t k = 0; k < packets.size(); ++k) {
            const int index = static_cast<int>(packets[k]->channel);
            // Only reliable messages on channel 0 and the call lanes are counted. Each of them is
            // delivered in the end, so a lost datagram leaves no gap in the counts that would hold
            // later messages back.
            if (packets[k]->delivery != Delivery::Reliable || (index != 0 && !isCallLane(index))) continue;
            counts[k] = conn.order[dir].stamp(index);
            countBytes[k] = 1;
            // Seven bits fit in a byte: a count of 127 takes one byte and 300 takes two. A size
            // above zero also marks the message as ordered further down.
            for (std::uint64_t v = counts[k]; v >= 0x80; v >>= 7) ++countBytes[k];
        }
        std::size_t i = 0;
        while (i < packets.size()) {
            // One datagram: as many packets as fit (a longer one goes alone).
            std::size_t end = i, bytes = 0;
            while (end < packets.size()) {
                std::size_t b = packets[end]->packet->size() + countBytes[end] + kPacketOverhead;
                // The test for end > i lets the first packet in whatever its size, so the outer
                // loop moves on each time.
                if (end > i && bytes + b > kDatagramBytes) break;
                bytes += b;
                ++end;
            }
            counters.datagrams += 1;
            counters.bytes += bytes + kDatagramOverhead;
            counters.packets += end - i;
            // One draw decides for the whole datagram, so its packets are lost or delayed
            // together.
            const double arrives = tripLocked(dir, now);
            const double again = l.duplicate > 0 && coin(rng_) < l.duplicate ? tripLocked(dir, now) : -1;
            for (std::size_t k = i; k < end; ++k) {
                const Queued& q = *packets[k];
                Lane& lane = conn.lanes[dir][static_cast<int>(q.channel)];
                Arrival a;
                a.event = {TransportEvent::Type::Received, toPeer, receivedChannel(static_cast<int>(q.channel)), q.packet};
                a.lane = static_cast<int>(q.channel);
                a.connection = cit->first;
                a.direction = dir;
                a.ordered = countBytes[k] > 0;
                a.count = counts[k];
                if (q.delivery == Delivery::Reliable) {
                    double at = arrives;
                    // Each lost reliable message is sent again in a datagram of its own, which the
                    // counters include, up to ten times at multiples of the wait.
                    for (int tries = 1; at < 0 && tries <= 10; ++tries) {
                        counters.datagrams += 1;
                        counters.bytes += q.packet->size() + countBytes[k] + kPacketOverhead + kDatagramOverhead;
                        at = tripLocked(dir, now + tries * retransmit);
                    }
                    // After eleven losses the message goes through anyway, so reliable delivery
                    // always ends. With a wait of 0.14 and a delay of 0.05 that is 1.59 s after
                    // the flush.
                    if (at < 0) at = now + 11 * retransmit + l.delay;
                    // A reliable message never arrives before the previous one on its lane; an
                    // equal time falls back on queue order. One late message therefore delays
                    // those behind it on that lane, not on the others.
                    at = std::max(at, lane.reliableAt);
                    lane.reliableAt = at;
                    lane.lastAt = std::max(lane.lastAt, at);
                    lane.unreliableSent = 0;
                    // Stamps compare by reliable number, then unreliable number. A reliable
                    // message, two unreliable ones and another reliable one get {1,0}, {1,1},
                    // {1,2} and {2,0}, so poll() can tell that {1,2} is stale once {2,0} has been
                    // delivered.
                    a.stamp = {++lane.reliableSent, 0};
                    ++delivered_;
                    deliver(to, at, std::move(a));
                    continue;
                }
                a.sequenced = true;
                a.stamp = {lane.reliableSent, ++lane.unreliableSent};
                if (arrives < 0 && again < 0) {
                    ++lost_;
                    continue;
                }
                // Never ahead of a reliable packet sent before it on the channel.
                for (double at : {arrives, again}) {
                    if (at < 0) continue;
                    at = std::max(at, lane.reliableAt);
                    lane.lastAt = std::max(lane.lastAt, at);
                    ++delivered_;
                    // The arrival is copied, not moved, since a duplicated datagram queues it
                    // twice. Both copies carry the same stamp, so poll() discards the second while
                    // the connection is open.
                    deliver(to, at, a);
                }
            }
            i = end;
        }
    }
    wake_.notify_all();
}

// Moves what is due at the endpoint into out. It waits only with a supplied clock and a positive
// timeout; in virtual time nothing would come due while waiting.
void InMemoryNetwork::poll(int at, std::vector<TransportEvent>& out, std::int64_t timeoutMicros) {
    std::unique_lock lock(mutex_);
    auto ready = [&] {
        auto it = endpoints_.find(at);
        // The wait releases the mutex, so the endpoint may be removed meanwhile. Counting that as
        // ready ends the wait, and the lookup is repeated afterwards.
        if (it == endpoints_.end()) return true;
        auto& inbox = it->second.inbox;
        return !inbox.empty() && inbox.begin()->first.first <= nowLocked();
    };
    if (!virtual_ && timeoutMicros > 0 && !ready()) {
        // Short waits so that a packet whose delay runs out during the wait is seen promptly.
        auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(timeoutMicros);
        while (!ready() && std::chrono::steady_clock::now() < until)
            wake_.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(1)));
    }
    auto it = endpoints_.find(at);
    if (it == endpoints_.end()) return;
    double now = nowLocked();
    auto& inbox = it->second.inbox;
    while (!inbox.empty() && inbox.begin()->first.first <= now) {
        Arrival a = std::move(inbox.begin()->second);
        inbox.erase(inbox.begin());
        // Connected and Disconnected are queued without a connection and skip the sequencing and
        // ordering below.
        if (a.connection) {
            auto cit = connections_.find(a.connection);
            if (cit != connections_.end()) {
                Lane& lane = cit->second.lanes[a.direction][a.lane];
                if (a.sequenced && a.stamp <= lane.delivered) {
                    // A newer packet of the channel came first: the sequenced channel drops this one.
                    ++discarded_;
                    // flush() counted the packet as delivered when it scheduled it, so that is
                    // taken back here.
                    --delivered_;
                    continue;
                }
                lane.delivered = std::max(lane.delivered, a.stamp);
                if (a.ordered) {
                    // Counts come from this network's own stamps, so they are never refused.
                    cit->second.order[a.direction].receive(a.lane, a.count, std::move(a.event), out);
                    continue;
                }
            }
        }
        // The far side of a close forgets the peer only now. For a failed connect() there is no
        // entry, and the erase does nothing.
        if (a.event.type == TransportEvent::Type::Disconnected) it->second.peers.erase(a.event.peer);
        out.push_back(std::move(a.event));
    }
}

// Queues Disconnected for both sides and removes the connection. The caller holds mutex_; an id
// that is already gone is ignored.
void InMemoryNetwork::closeLocked(std::uint64_t connId, int closer) {
    auto cit = connections_.find(connId);
    if (cit == connections_.end()) return;
    Connection& c = cit->second;
    if (!c.open) return;
    c.open = false;
    double now = nowLocked();
    for (int side = 0; side < 2; ++side) {
        bool isCloser = c.endpoint[side] == closer;
        // The far side hears of it after what was already sent to it; the closer at once.
        double at = now + link_[1 - side].delay;
        // Takes the latest arrival over all lanes toward this side. With now at 10, a delay of
        // 0.05 and a last packet due at 10.2, Disconnected comes at 10.2, behind that packet in
        // queue order.
        for (const Lane& in : c.lanes[1 - side]) at = std::max(at, in.lastAt);
        if (isCloser) at = now;
        deliver(c.endpoint[side], at, TransportEvent{TransportEvent::Type::Disconnected, c.peer[side], Channel::Reliable, nullptr});
        if (isCloser) {
            auto eit = endpoints_.find(c.endpoint[side]);
            if (eit != endpoints_.end()) {
                eit->second.peers.erase(c.peer[side]);
                // A connection closed before it came up reports only its end.
                std::erase_if(eit->second.inbox, [&](const auto& e) {
                    return e.second.event.peer == c.peer[side] && e.second.event.type == TransportEvent::Type::Connected;
                });
            }
        }
    }
    // The erase comes last because c refers into this entry.
    connections_.erase(cit);
}

void InMemoryNetwork::disconnect(int from, PeerId peer) {
    {
        // This lock ends before flush(), which takes the same mutex itself. The endpoint and peer
        // can change in between, so both are looked up again afterwards.
        std::lock_guard lock(mutex_);
        auto it = endpoints_.find(from);
        if (it == endpoints_.end() || !it->second.peers.count(peer)) return;
    }
    // This sends the endpoint's queued output for all its peers, not just the one being
    // disconnected.
    flush(from);  // queued output goes out first, as with a graceful ENet disconnect
    std::lock_guard lock(mutex_);
    auto it = endpoints_.find(from);
    if (it == endpoints_.end()) return;
    auto pit = it->second.peers.find(peer);
    if (pit == it->second.peers.end()) return;
    closeLocked(pit->second, from);
    wake_.notify_all();
}

// Closes the connections without flushing; call flush() or disconnect() first if queued messages
// should still go out.
InMemoryTransport::~InMemoryTransport() { net_->removeEndpoint(id_); }
PeerId InMemoryTransport::connect(const std::string& address) { return net_->connect(id_, address); }
void InMemoryTransport::send(PeerId peer, Channel channel, Delivery delivery, const Packet& packet) {
    net_->send(id_, peer, channel, delivery, packet);
}
void InMemoryTransport::flush() { net_->flush(id_); }
void InMemoryTransport::poll(std::vector<TransportEvent>& out, int timeoutMs) {
    // Widened to 64 bits before multiplying: 3,000,000 ms is 3,000,000,000 microseconds, too large
    // for a 32-bit int.
    net_->poll(id_, out, std::int64_t{timeoutMs} * 1000);
}
void InMemoryTransport::pollMicros(std::vector<TransportEvent>& out, std::int64_t timeoutMicros) {
    net_->poll(id_, out, timeoutMicros);
}
void InMemoryTransport::disconnect(PeerId peer) { net_->disconnect(id_, peer); }

}  // namespace bm::net
