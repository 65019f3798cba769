#include "platform/net/InMemoryNetwork.h"

#include <algorithm>
#include <chrono>

namespace bm::net {

std::shared_ptr<InMemoryNetwork> InMemoryNetwork::create(Clock clock) {
    bool isVirtual = !clock;
    return std::make_shared<InMemoryNetwork>(std::move(clock), isVirtual);
}

InMemoryNetwork::InMemoryNetwork(Clock clock, bool virtualClock) : clock_(std::move(clock)), virtual_(virtualClock) {}

double InMemoryNetwork::nowLocked() const { return virtual_ ? virtualNow_ : clock_(); }

double InMemoryNetwork::now() const {
    std::lock_guard lock(mutex_);
    return nowLocked();
}

void InMemoryNetwork::advance(double seconds) {
    std::lock_guard lock(mutex_);
    if (virtual_ && seconds > 0) virtualNow_ += seconds;
}

Clock InMemoryNetwork::clock() {
    std::weak_ptr<InMemoryNetwork> weak = shared_from_this();
    return [weak] {
        auto n = weak.lock();
        return n ? n->now() : 0.0;
    };
}

void InMemoryNetwork::setDelay(double seconds) {
    std::lock_guard lock(mutex_);
    delay_ = std::max(0.0, seconds);
}

void InMemoryNetwork::setLoss(double probability) {
    std::lock_guard lock(mutex_);
    loss_ = std::clamp(probability, 0.0, 0.95);
}

void InMemoryNetwork::setSeed(std::uint64_t seed) {
    std::lock_guard lock(mutex_);
    rng_.seed(seed);
}

std::uint64_t InMemoryNetwork::packetsDelivered() const {
    std::lock_guard lock(mutex_);
    return delivered_;
}

std::uint64_t InMemoryNetwork::packetsLost() const {
    std::lock_guard lock(mutex_);
    return lost_;
}

std::unique_ptr<InMemoryTransport> InMemoryNetwork::listen(const std::string& name) {
    std::lock_guard lock(mutex_);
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

int InMemoryNetwork::addEndpoint(const std::string& name) {
    int id = nextEndpoint_++;
    endpoints_[id].name = name;
    return id;
}

void InMemoryNetwork::removeEndpoint(int id) {
    std::lock_guard lock(mutex_);
    auto it = endpoints_.find(id);
    if (it == endpoints_.end()) return;
    std::vector<std::uint64_t> conns;
    for (auto& [peer, conn] : it->second.peers) conns.push_back(conn);
    for (auto c : conns) closeLocked(c, id);
    if (!it->second.name.empty()) listeners_.erase(it->second.name);
    endpoints_.erase(id);
    wake_.notify_all();
}

void InMemoryNetwork::deliver(int to, double at, TransportEvent ev) {
    auto it = endpoints_.find(to);
    if (it == endpoints_.end()) return;
    it->second.inbox.emplace(std::make_pair(at, ++seq_), std::move(ev));
}

PeerId InMemoryNetwork::connect(int from, const std::string& address) {
    std::lock_guard lock(mutex_);
    auto& self = endpoints_.at(from);
    PeerId local = self.nextPeer++;
    double now = nowLocked();
    auto lit = listeners_.find(address);
    if (lit == listeners_.end() || lit->second == from) {
        // Nobody listens there: the attempt fails after one trip, as a refused connection does.
        deliver(from, now + delay_, {TransportEvent::Type::Disconnected, local, Channel::Reliable, nullptr});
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
    c.laneAt[0][0] = now + delay_;
    c.laneAt[1][0] = now + 2 * delay_;
    connections_[id] = c;
    self.peers[local] = id;
    other.peers[remote] = id;
    deliver(lit->second, now + delay_, {TransportEvent::Type::Connected, remote, Channel::Reliable, nullptr});
    deliver(from, now + 2 * delay_, {TransportEvent::Type::Connected, local, Channel::Reliable, nullptr});
    wake_.notify_all();
    return local;
}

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
    out.swap(it->second.outbox);
    std::uniform_real_distribution<double> coin(0.0, 1.0);
    for (auto& q : out) {
        auto pit = it->second.peers.find(q.peer);
        if (pit == it->second.peers.end()) continue;
        auto cit = connections_.find(pit->second);
        if (cit == connections_.end() || !cit->second.open) continue;
        Connection& conn = cit->second;
        int dir = conn.endpoint[0] == from ? 0 : 1;
        int ch = static_cast<int>(q.channel);
        double at = now + delay_;
        if (q.delivery == Delivery::Unreliable) {
            if (loss_ > 0 && coin(rng_) < loss_) {
                ++lost_;
                continue;
            }
        } else {
            double retransmit = std::max(2 * delay_, 0.02);
            for (int tries = 0; tries < 10 && loss_ > 0 && coin(rng_) < loss_; ++tries) at += retransmit;
        }
        at = std::max(at, conn.laneAt[dir][ch]);
        conn.laneAt[dir][ch] = at;
        ++delivered_;
        deliver(conn.endpoint[1 - dir], at, {TransportEvent::Type::Received, conn.peer[1 - dir], q.channel, q.packet});
    }
    wake_.notify_all();
}

void InMemoryNetwork::poll(int at, std::vector<TransportEvent>& out, std::int64_t timeoutMicros) {
    std::unique_lock lock(mutex_);
    auto ready = [&] {
        auto it = endpoints_.find(at);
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
        TransportEvent ev = std::move(inbox.begin()->second);
        inbox.erase(inbox.begin());
        if (ev.type == TransportEvent::Type::Disconnected) it->second.peers.erase(ev.peer);
        out.push_back(std::move(ev));
    }
}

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
        double at = isCloser ? now : std::max(now + delay_, c.laneAt[1 - side][0]);
        deliver(c.endpoint[side], at, {TransportEvent::Type::Disconnected, c.peer[side], Channel::Reliable, nullptr});
        if (isCloser) {
            auto eit = endpoints_.find(c.endpoint[side]);
            if (eit != endpoints_.end()) {
                eit->second.peers.erase(c.peer[side]);
                // A connection closed before it came up reports only its end.
                std::erase_if(eit->second.inbox, [&](const auto& e) {
                    return e.second.peer == c.peer[side] && e.second.type == TransportEvent::Type::Connected;
                });
            }
        }
    }
    connections_.erase(cit);
}

void InMemoryNetwork::disconnect(int from, PeerId peer) {
    {
        std::lock_guard lock(mutex_);
        auto it = endpoints_.find(from);
        if (it == endpoints_.end() || !it->second.peers.count(peer)) return;
    }
    flush(from);  // queued output goes out first, as with a graceful ENet disconnect
    std::lock_guard lock(mutex_);
    auto it = endpoints_.find(from);
    if (it == endpoints_.end()) return;
    auto pit = it->second.peers.find(peer);
    if (pit == it->second.peers.end()) return;
    closeLocked(pit->second, from);
    wake_.notify_all();
}

InMemoryTransport::~InMemoryTransport() { net_->removeEndpoint(id_); }
PeerId InMemoryTransport::connect(const std::string& address) { return net_->connect(id_, address); }
void InMemoryTransport::send(PeerId peer, Channel channel, Delivery delivery, const Packet& packet) {
    net_->send(id_, peer, channel, delivery, packet);
}
void InMemoryTransport::flush() { net_->flush(id_); }
void InMemoryTransport::poll(std::vector<TransportEvent>& out, int timeoutMs) {
    net_->poll(id_, out, std::int64_t{timeoutMs} * 1000);
}
void InMemoryTransport::pollMicros(std::vector<TransportEvent>& out, std::int64_t timeoutMicros) {
    net_->poll(id_, out, timeoutMicros);
}
void InMemoryTransport::disconnect(PeerId peer) { net_->disconnect(id_, peer); }

}  // namespace bm::net
