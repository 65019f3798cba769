#include "platform/net/EnetTransport.h"

#include "platform/net/ByteReader.h"

#include <enet/enet.h>
#include <enet/time.h>
#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>

namespace bm::net {

namespace {

std::once_flag g_enetInit;

// The host whose service call is running on this thread, for the receive intercept (ENet gives
// the callback no user data).
thread_local bm::net::EnetTransport* t_servicing = nullptr;

struct Servicing {
    explicit Servicing(bm::net::EnetTransport* t) : previous(t_servicing) { t_servicing = t; }
    ~Servicing() { t_servicing = previous; }
    bm::net::EnetTransport* previous;
};

// What a queued command of a packet costs beyond its data: the command, and once per packet the
// packet. ENet's own commands (pings, acknowledgements) count nothing: they carry no output.
std::size_t commandCost(const ENetOutgoingCommand& c) {
    if (!c.packet) return 0;
    return sizeof(ENetOutgoingCommand) + (c.fragmentOffset == 0 ? sizeof(ENetPacket) + 16 : 0);
}

template <class F>
void forEachQueued(ENetPeer* peer, F&& f) {
    for (ENetList* list : {&peer->outgoingCommands, &peer->sentReliableCommands, &peer->sentUnreliableCommands})
        for (ENetListIterator it = enet_list_begin(list); it != enet_list_end(list); it = enet_list_next(it))
            f(*reinterpret_cast<const ENetOutgoingCommand*>(it));
}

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

// A message with its LaneOrder count in front.
Packet stamped(std::uint64_t count, const Bytes& message) {
    Bytes bytes;
    bytes.reserve(message.size() + 5);
    for (;; count >>= 7) {
        if (count < 0x80) {
            bytes.push_back(static_cast<std::uint8_t>(count));
            break;
        }
        bytes.push_back(static_cast<std::uint8_t>(count | 0x80));
    }
    bytes.insert(bytes.end(), message.begin(), message.end());
    return makePacket(std::move(bytes));
}

}  // namespace

bool EnetTransport::PeerState::stampsOut() const { return sendBatches && peer->channelCount >= kChannels; }
bool EnetTransport::PeerState::stampsIn() const { return readBatches && peer->channelCount >= kChannels; }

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

std::unique_ptr<EnetTransport> EnetTransport::client(std::size_t maxPeers, const std::string& bindAddress) {
    initEnet();
    ENetAddress addr{};
    if (!bindAddress.empty() && enet_address_set_host_ip(&addr, bindAddress.c_str()) != 0) return nullptr;
    ENetHost* host = enet_host_create(bindAddress.empty() ? nullptr : &addr, maxPeers, kChannels, 0, 0);
    if (!host) return nullptr;
    return std::unique_ptr<EnetTransport>(new EnetTransport(host));
}

void EnetTransport::setIncomingLimits(std::size_t maxPacketBytes, std::size_t maxWaitingBytes) {
    maxIncomingPacket_ = maxPacketBytes;
    if (maxPacketBytes) host_->maximumPacketSize = maxPacketBytes;
    if (maxWaitingBytes) host_->maximumWaitingData = maxWaitingBytes;
}

void EnetTransport::setConnectionLimits(std::size_t perAddress, double handshakesPerSecond, double handshakeBurst) {
    host_->duplicatePeers = perAddress ? perAddress : std::size_t{ENET_PROTOCOL_MAXIMUM_PEER_ID};
    handshakeRate_ = handshakesPerSecond;
    handshakeBurst_ = std::max(1.0, handshakeBurst);
    handshakes_.clear();
    host_->intercept = handshakesPerSecond > 0 ? &EnetTransport::intercept : nullptr;
}

bool EnetTransport::allowHandshake(std::uint32_t address, std::uint32_t nowMs) {
    if (handshakes_.size() > 16384) {
        // Forget the addresses whose bucket has refilled; a flood of fresh addresses empties it.
        std::erase_if(handshakes_, [&](const auto& e) {
            return e.second.tokens + (nowMs - e.second.at) / 1000.0 * handshakeRate_ >= handshakeBurst_;
        });
        if (handshakes_.size() > 65536) handshakes_.clear();
    }
    auto [it, fresh] = handshakes_.try_emplace(address);
    HandshakeBucket& b = it->second;
    if (fresh) b.tokens = handshakeBurst_;
    else b.tokens = std::min(handshakeBurst_, b.tokens + static_cast<double>(nowMs - b.at) / 1000.0 * handshakeRate_);
    b.at = nowMs;
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

int EnetTransport::intercept(ENetHost* host, ENetEvent*) {
    EnetTransport* self = t_servicing;
    if (!self || self->host_ != host || host->receivedDataLength < sizeof(enet_uint16)) return 0;
    enet_uint16 field = 0;
    std::memcpy(&field, host->receivedData, sizeof field);
    field = ENET_NET_TO_HOST_16(field);
    // Datagrams addressed to no peer yet can only be connects.
    std::size_t peerIndex = field & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    if (peerIndex != ENET_PROTOCOL_MAXIMUM_PEER_ID) {
        if (self->maxIncomingPacket_ && peerIndex < host->peerCount && !(field & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED))
            self->findOversized(host->peers[peerIndex], field & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME ? 4 : 2);
        return 0;
    }
    // Datagrams addressed to no peer yet can only be connects.
    if (self->handshakeRate_ <= 0 || self->allowHandshake(host->receivedAddress.host, host->serviceTime)) return 0;
    ++self->handshakesRefused_;
    return 1;  // dropped unread
}

void EnetTransport::findOversized(ENetPeer& peer, std::size_t offset) {
    // ENet refuses a fragment of a packet longer than its limit, but says nothing: this notes the
    // sender, so the host can tell the peer why. Only the commands' headers are read.
    auto id = static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(peer.data));
    if (id == 0 || peer.address.host != host_->receivedAddress.host || peer.address.port != host_->receivedAddress.port)
        return;
    const std::uint8_t* data = host_->receivedData;
    std::size_t size = host_->receivedDataLength;
    auto u16 = [&](std::size_t at) { return static_cast<std::size_t>(data[at] << 8 | data[at + 1]); };
    auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    while (offset + sizeof(ENetProtocolCommandHeader) <= size) {
        std::uint8_t command = data[offset] & ENET_PROTOCOL_COMMAND_MASK;
        std::size_t length = enet_protocol_command_size(command);
        if (length == 0 || offset + length > size) return;
        std::size_t payload = 0;
        switch (command) {
            case ENET_PROTOCOL_COMMAND_SEND_RELIABLE: payload = u16(offset + 4); break;
            case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
            case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED: payload = u16(offset + 6); break;
            case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
            case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT: {
                payload = u16(offset + 6);
                std::size_t total = u32(offset + 16);
                if (total > maxIncomingPacket_) {
                    if (std::none_of(oversized_.begin(), oversized_.end(), [&](auto& o) { return o.first == id; }))
                        oversized_.emplace_back(id, total);
                    return;
                }
                break;
            }
            default: break;
        }
        offset += length + payload;
    }
}

std::size_t EnetTransport::sweepHalfOpen() {
    std::size_t n = 0;
    for (std::size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer& p = host_->peers[i];
        if (p.state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT && p.state != ENET_PEER_STATE_CONNECTION_PENDING &&
            p.state != ENET_PEER_STATE_CONNECTION_SUCCEEDED && p.state != ENET_PEER_STATE_CONNECTING)
            continue;
        ++n;
        if (p.timeoutMaximum != timeoutMax_ || p.timeoutMinimum != timeoutMin_) {
            enet_peer_timeout(&p, 0, timeoutMin_, timeoutMax_);
            enet_peer_ping_interval(&p, kPingIntervalMs);
        }
    }
    return n;
}

std::size_t EnetTransport::queuedBytes(PeerId peerId) const {
    auto it = peers_.find(peerId);
    if (it == peers_.end()) return 0;
    std::size_t n = 0;
    forEachQueued(it->second.peer, [&](const ENetOutgoingCommand& c) { n += c.fragmentLength + commandCost(c); });
    for (const Run& run : it->second.runs) n += (run.single ? run.single->size() : 0) + run.batch.bytes().size();
    return n;
}

std::size_t EnetTransport::heldBytes(PeerId peerId) const {
    auto it = peers_.find(peerId);
    if (it == peers_.end()) return 0;
    std::size_t n = 0;
    forEachQueued(it->second.peer, [&](const ENetOutgoingCommand& c) {
        n += commandCost(c);
        // Each command holds a reference: a packet's commands on every peer share its bytes.
        if (c.packet) n += c.packet->dataLength / std::max<std::size_t>(1, c.packet->referenceCount);
    });
    for (const Run& run : it->second.runs) n += run.batch.bytes().size();
    return n;
}

void EnetTransport::abort(PeerId peerId) {
    auto it = peers_.find(peerId);
    if (it == peers_.end()) return;
    for (Run& run : it->second.runs) {
        run.single.reset();
        run.batch.clear();
    }
    dropShared();
    // ENet's disconnect drops every queued command before it queues its own.
    enet_peer_disconnect(it->second.peer, 0);
}

int EnetTransport::sendToEnet(ENetPeer* peer, std::uint8_t channel, ENetPacket* packet) {
    // The packet limit guards what is received; what this host sends is its own.
    std::size_t limit = host_->maximumPacketSize;
    host_->maximumPacketSize = ENET_HOST_DEFAULT_MAXIMUM_PACKET_SIZE;
    int r = enet_peer_send(peer, channel, packet);
    host_->maximumPacketSize = limit;
    return r;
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
    enet_peer_ping_interval(peer, kPingIntervalMs);
    PeerState& s = peers_[id];
    s.peer = peer;
    s.readBatches = true;
    s.startedMs = enet_time_get();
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
    if (sendToEnet(peer, channel, shared_) < 0 && shared_->referenceCount == 0) {
        enet_packet_destroy(shared_);
        shared_ = nullptr;
        sharedKey_.reset();
    }
}

void EnetTransport::sendBytes(ENetPeer* peer, std::uint8_t channel, std::uint32_t flags, const Bytes& bytes) {
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (p && sendToEnet(peer, channel, p) < 0) enet_packet_destroy(p);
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

void EnetTransport::send(PeerId peerId, Channel channel, Delivery delivery, const Packet& message) {
    Packet packet = message;
    if (!packet) return;
    auto it = peers_.find(peerId);
    if (it == peers_.end()) return;
    PeerState& s = it->second;
    std::uint32_t flags = delivery == Delivery::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
    auto ch = static_cast<std::uint8_t>(channelFor(static_cast<int>(channel), static_cast<int>(s.peer->channelCount)));
    if (!s.sendBatches) {
        sendShared(s.peer, ch, flags, packet);
        return;
    }
    if ((ch == 0 || isCallLane(ch)) && s.stampsOut()) {
        // Every message of these channels takes its place in their order, so an unreliable one
        // goes reliably too (ENet would send a long one as reliable fragments anyway).
        flags = ENET_PACKET_FLAG_RELIABLE;
        packet = stamped(s.order.stamp(ch), *packet);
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
    PeerState& s = it->second;
    Channel c = receivedChannel(channel);
    const std::uint8_t* data = packet.data;
    std::size_t size = packet.dataLength;
    parts_.clear();
    if (!s.readBatches || !PacketBatch::isBatch(data, size)) parts_.emplace_back(data, size);
    else if (!PacketBatch::split(data, size, parts_)) return close(id, out);
    const bool ordered = (packet.flags & ENET_PACKET_FLAG_RELIABLE) && (channel == 0 || isCallLane(channel)) && s.stampsIn();
    for (auto& part : parts_) {
        if (!ordered) {
            out.push_back({TransportEvent::Type::Received, id, c, std::make_shared<Bytes>(part.begin(), part.end())});
            continue;
        }
        ByteReader r(part.data(), part.size());
        std::uint64_t count = r.varuintMax(LaneOrder::kMaxCount);
        if (!r.ok()) return close(id, out);
        TransportEvent ev{TransportEvent::Type::Received, id, c, std::make_shared<Bytes>(r.position(), part.data() + part.size())};
        if (!s.order.receive(channel, count, std::move(ev), out)) return close(id, out);
    }
}

void EnetTransport::close(PeerId id, std::vector<TransportEvent>& out) {
    // What else the peer sent can no longer be trusted to be in order or complete.
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    ENetPeer* peer = it->second.peer;
    peers_.erase(it);
    peer->data = nullptr;
    enet_peer_disconnect_now(peer, 0);
    out.push_back({TransportEvent::Type::Disconnected, id, Channel::Reliable, nullptr});
}

void EnetTransport::handleEvent(std::vector<TransportEvent>& out, ENetEvent& ev) {
    auto id = static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(ev.peer ? ev.peer->data : nullptr));
    switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
            if (id == 0) {  // an incoming connection
                id = nextPeer_++;
                ev.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
                enet_peer_timeout(ev.peer, 0, timeoutMin_, timeoutMax_);
                enet_peer_ping_interval(ev.peer, kPingIntervalMs);
                PeerState& s = peers_[id];
                s.peer = ev.peer;
                s.sendBatches = ev.data == kBatchesHello;
            }
            if (auto it = peers_.find(id); it != peers_.end()) it->second.up = true;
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
    Servicing servicing(this);
    ENetEvent ev;
    int r = enet_host_service(host_, &ev, timeoutMs > 0 ? static_cast<enet_uint32>(timeoutMs) : 0);
    while (r > 0) {
        handleEvent(out, ev);
        r = enet_host_check_events(host_, &ev);
    }
    for (auto& [id, bytes] : oversized_)
        if (peers_.count(id)) {
            TransportEvent refused{TransportEvent::Type::Received, id, Channel::Reliable, nullptr};
            refused.refusedBytes = bytes;
            out.push_back(std::move(refused));
        }
    oversized_.clear();
    expireSilentPeers(out);
}

void EnetTransport::expireSilentPeers(std::vector<TransportEvent>& out) {
    // ENet looks for a lost peer only when it resends, at doubling intervals, so it notices one
    // up to twice its timeout late. Here a peer counts as lost once it has been silent for the
    // timeout while something to it waits for an acknowledgement (a live peer acknowledges within
    // a round trip; an idle one is pinged every kPingIntervalMs), or when a connect has not
    // completed within the timeout.
    std::uint32_t now = enet_time_get();
    if (now - lastExpiry_ < 50) return;
    lastExpiry_ = now;
    std::vector<PeerId> lost;
    for (auto& [id, s] : peers_) {
        ENetPeer* p = s.peer;
        bool silent = s.up ? p->state == ENET_PEER_STATE_CONNECTED && !enet_list_empty(&p->sentReliableCommands) &&
                                 ENET_TIME_DIFFERENCE(now, p->lastReceiveTime) >= timeoutMax_
                           : s.startedMs != 0 && ENET_TIME_DIFFERENCE(now, s.startedMs) >= timeoutMax_;
        if (silent) lost.push_back(id);
    }
    for (PeerId id : lost) {
        ENetPeer* p = peers_[id].peer;
        peers_.erase(id);
        p->data = nullptr;
        enet_peer_reset(p);
        out.push_back({TransportEvent::Type::Disconnected, id, Channel::Reliable, nullptr});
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
