#include "platform/net/EnetTransport.h"

#include <enet/enet.h>
#include <poll.h>

#include <cstdint>
#include <ctime>
#include <mutex>

namespace bm::net {

namespace {

std::once_flag g_enetInit;

void initEnet() {
    std::call_once(g_enetInit, [] { enet_initialize(); });
}

bool splitAddress(const std::string& address, std::string& host, std::uint16_t& port) {
    auto colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= address.size()) return false;
    host = address.substr(0, colon);
    unsigned long p = 0;
    for (std::size_t i = colon + 1; i < address.size(); ++i) {
        char c = address[i];
        if (c < '0' || c > '9') return false;
        p = p * 10 + static_cast<unsigned long>(c - '0');
        if (p > 65535) return false;
    }
    if (p == 0) return false;
    port = static_cast<std::uint16_t>(p);
    return true;
}

// The longest packet ENet sends to `peer` unfragmented: a batch up to this size costs one command
// in one datagram, and an unreliable one stays unreliable (ENet sends longer unreliable packets
// as reliable fragments).
std::size_t unfragmentedBytes(const ENetPeer& peer) {
    return peer.mtu - sizeof(ENetProtocolHeader) - sizeof(ENetProtocolSendFragment);
}

}  // namespace

EnetTransport::EnetTransport(ENetHost* host) : host_(host) {}

std::unique_ptr<EnetTransport> EnetTransport::listen(const std::string& bindAddress, std::uint16_t port,
                                                     std::size_t maxPeers, std::string* error) {
    initEnet();
    ENetAddress addr{};
    if (bindAddress.empty() || bindAddress == "0.0.0.0") {
        addr.host = ENET_HOST_ANY;
    } else if (enet_address_set_host_ip(&addr, bindAddress.c_str()) != 0) {
        if (error) *error = "not an IPv4 address: " + bindAddress;
        return nullptr;
    }
    addr.port = port;
    ENetHost* host = enet_host_create(&addr, maxPeers, kChannels, 0, 0);
    if (!host) {
        if (error) *error = "cannot bind UDP " + bindAddress + ":" + std::to_string(port);
        return nullptr;
    }
    std::unique_ptr<EnetTransport> t(new EnetTransport(host));
    ENetAddress bound{};
    if (enet_socket_get_address(host->socket, &bound) == 0) t->port_ = bound.port;
    else t->port_ = port;
    t->bindAddress_ = bindAddress.empty() ? "0.0.0.0" : bindAddress;
    return t;
}

std::unique_ptr<EnetTransport> EnetTransport::client(std::size_t maxPeers) {
    initEnet();
    ENetHost* host = enet_host_create(nullptr, maxPeers, kChannels, 0, 0);
    if (!host) return nullptr;
    return std::unique_ptr<EnetTransport>(new EnetTransport(host));
}

EnetTransport::~EnetTransport() {
    dropShared();
    peers_.clear();
    if (host_) enet_host_destroy(host_);
}

std::string EnetTransport::localAddress() const {
    if (port_ == 0) return "";
    std::string host = bindAddress_ == "0.0.0.0" ? "127.0.0.1" : bindAddress_;
    return host + ":" + std::to_string(port_);
}

std::uint64_t EnetTransport::datagramsReceived() const { return host_->totalReceivedPackets; }
std::uint64_t EnetTransport::datagramsSent() const { return host_->totalSentPackets; }

std::uint64_t EnetTransport::bytesSent() const { return host_->totalSentData; }
std::uint64_t EnetTransport::bytesReceived() const { return host_->totalReceivedData; }

void EnetTransport::setPeerTimeout(std::uint32_t minimumMs, std::uint32_t maximumMs) {
    timeoutMin_ = minimumMs;
    timeoutMax_ = maximumMs;
    for (auto& [id, s] : peers_) enet_peer_timeout(s.peer, 0, timeoutMin_, timeoutMax_);
}

bool EnetTransport::sendsBatchesTo(PeerId peer) const {
    auto it = peers_.find(peer);
    return it != peers_.end() && it->second.sendBatches;
}

PeerId EnetTransport::connect(const std::string& address) {
    std::string hostName;
    std::uint16_t port = 0;
    if (!splitAddress(address, hostName, port)) return 0;
    ENetAddress addr{};
    if (enet_address_set_host(&addr, hostName.c_str()) != 0) return 0;
    addr.port = port;
    ENetPeer* peer = enet_host_connect(host_, &addr, kChannels, kBatchesHello);
    if (!peer) return 0;
    PeerId id = nextPeer_++;
    peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
    enet_peer_timeout(peer, 0, timeoutMin_, timeoutMax_);
    PeerState& s = peers_[id];
    s.peer = peer;
    s.readBatches = true;
    return id;
}

void EnetTransport::dropShared() {
    // A packet that no queue took is ours to free; one that a queue holds ENet frees when sent.
    if (shared_ && shared_->referenceCount == 0) enet_packet_destroy(shared_);
    shared_ = nullptr;
    sharedKey_.reset();
}

void EnetTransport::sendShared(ENetPeer* peer, std::uint8_t channel, std::uint32_t flags, const Packet& packet) {
    if (shared_ == nullptr || sharedKey_ != packet || sharedFlags_ != flags) {
        dropShared();
        shared_ = enet_packet_create(packet->data(), packet->size(), flags);
        if (!shared_) return;
        sharedKey_ = packet;
        sharedFlags_ = flags;
    }
    enet_peer_send(peer, channel, shared_);
}

void EnetTransport::sendBytes(ENetPeer* peer, std::uint8_t channel, std::uint32_t flags, const Bytes& bytes) {
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (p && enet_peer_send(peer, channel, p) < 0) enet_packet_destroy(p);
}

void EnetTransport::endRun(PeerState& s, std::uint8_t channel) {
    Run& run = s.runs[channel];
    if (run.single && !PacketBatch::isBatch(run.single->data(), run.single->size())) {
        sendShared(s.peer, channel, run.flags, run.single);
    } else if (run.single) {
        // Alone it would read as a batch: it goes as a batch of one.
        run.batch.clear();
        run.batch.add(run.single->data(), run.single->size());
    }
    run.single.reset();
    if (run.batch.count() > 0) sendBytes(s.peer, channel, run.flags, run.batch.bytes());
    run.batch.clear();
}

void EnetTransport::send(PeerId peerId, Channel channel, Delivery delivery, const Packet& packet) {
    if (!packet) return;
    auto it = peers_.find(peerId);
    if (it == peers_.end()) return;
    PeerState& s = it->second;
    std::uint32_t flags = delivery == Delivery::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
    auto ch = static_cast<std::uint8_t>(channel);
    if (!s.sendBatches) {
        sendShared(s.peer, ch, flags, packet);
        return;
    }
    Run& run = s.runs[ch];
    std::size_t limit = unfragmentedBytes(*s.peer);
    std::size_t entry = PacketBatch::entryBytes(packet->size());
    if (packet->empty() || 1 + entry > limit) {
        // Too long for a batch (or empty): on its own, after what the channel queued before it.
        endRun(s, ch);
        if (PacketBatch::isBatch(packet->data(), packet->size())) {
            run.batch.add(packet->data(), packet->size());
            run.flags = flags;
            endRun(s, ch);
        } else {
            sendShared(s.peer, ch, flags, packet);
        }
        return;
    }
    bool open = run.single || run.batch.count() > 0;
    if (open) {
        std::size_t length = run.single ? 1 + PacketBatch::entryBytes(run.single->size()) : run.batch.bytes().size();
        if (run.flags != flags || length + entry > limit) {
            endRun(s, ch);
            open = false;
        }
    }
    if (!open) {
        run.single = packet;
        run.flags = flags;
        if (!s.queued) {
            s.queued = true;
            queued_.push_back(peerId);
        }
        return;
    }
    if (run.single) {
        run.batch.add(run.single->data(), run.single->size());
        run.single.reset();
    }
    run.batch.add(packet->data(), packet->size());
}

void EnetTransport::flush() {
    // Channel by channel, so that peers getting the same lone message in a row share its packet.
    for (std::uint8_t ch = 0; ch < kChannels; ++ch)
        for (PeerId id : queued_) {
            auto it = peers_.find(id);
            if (it != peers_.end()) endRun(it->second, ch);
        }
    for (PeerId id : queued_) {
        auto it = peers_.find(id);
        if (it != peers_.end()) it->second.queued = false;
    }
    queued_.clear();
    dropShared();
    enet_host_flush(host_);
}

void EnetTransport::receive(std::vector<TransportEvent>& out, PeerId id, std::uint8_t channel, const ENetPacket& packet) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    Channel c = channel == 1 ? Channel::Stream : Channel::Reliable;
    const std::uint8_t* data = packet.data;
    std::size_t size = packet.dataLength;
    if (!it->second.readBatches || !PacketBatch::isBatch(data, size)) {
        out.push_back({TransportEvent::Type::Received, id, c, std::make_shared<Bytes>(data, data + size)});
        return;
    }
    if (!PacketBatch::split(data, size, parts_)) {
        // What else the peer sent can no longer be trusted to be in order or complete: close.
        ENetPeer* peer = it->second.peer;
        peers_.erase(it);
        peer->data = nullptr;
        enet_peer_disconnect_now(peer, 0);
        out.push_back({TransportEvent::Type::Disconnected, id, Channel::Reliable, nullptr});
        return;
    }
    for (auto& part : parts_)
        out.push_back({TransportEvent::Type::Received, id, c, std::make_shared<Bytes>(part.begin(), part.end())});
}

void EnetTransport::handleEvent(std::vector<TransportEvent>& out, ENetEvent& ev) {
    auto id = static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(ev.peer ? ev.peer->data : nullptr));
    switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
            if (id == 0) {  // an incoming connection
                id = nextPeer_++;
                ev.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
                enet_peer_timeout(ev.peer, 0, timeoutMin_, timeoutMax_);
                PeerState& s = peers_[id];
                s.peer = ev.peer;
                s.sendBatches = ev.data == kBatchesHello;
            }
            out.push_back({TransportEvent::Type::Connected, id, Channel::Reliable, nullptr});
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (id != 0) {
                peers_.erase(id);
                ev.peer->data = nullptr;
                out.push_back({TransportEvent::Type::Disconnected, id, Channel::Reliable, nullptr});
            }
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            if (id != 0) receive(out, id, ev.channelID, *ev.packet);
            enet_packet_destroy(ev.packet);
            break;
        case ENET_EVENT_TYPE_NONE: break;
    }
}

void EnetTransport::poll(std::vector<TransportEvent>& out, int timeoutMs) {
    dropShared();
    ENetEvent ev;
    int r = enet_host_service(host_, &ev, timeoutMs > 0 ? static_cast<enet_uint32>(timeoutMs) : 0);
    while (r > 0) {
        handleEvent(out, ev);
        r = enet_host_check_events(host_, &ev);
    }
}

void EnetTransport::pollMicros(std::vector<TransportEvent>& out, std::int64_t timeoutMicros) {
    // ENet waits in whole milliseconds; its socket can be waited on more finely. Every call
    // services the host once, for its acknowledgements, pings and resends.
    if (timeoutMicros > 0) {
        pollfd socket{host_->socket, POLLIN, 0};
        timespec wait{static_cast<time_t>(timeoutMicros / 1000000), static_cast<long>(timeoutMicros % 1000000) * 1000};
        ppoll(&socket, 1, &wait, nullptr);
    }
    poll(out, 0);
}

void EnetTransport::disconnect(PeerId peerId) {
    auto it = peers_.find(peerId);
    if (it == peers_.end()) return;
    // What is queued goes first, as a graceful close promises.
    for (std::uint8_t ch = 0; ch < kChannels; ++ch) endRun(it->second, ch);
    dropShared();
    enet_peer_disconnect_later(it->second.peer, 0);
}

}  // namespace bm::net
