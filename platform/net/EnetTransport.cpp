#include "platform/net/EnetTransport.h"

#include <enet/enet.h>

#include <cstdint>
#include <mutex>

namespace bm::net {

namespace {

std::once_flag g_enetInit;

void initEnet() {
    std::call_once(g_enetInit, [] { enet_initialize(); });
}

constexpr std::size_t kChannels = 2;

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
    if (host_) enet_host_destroy(host_);
}

std::string EnetTransport::localAddress() const {
    if (port_ == 0) return "";
    std::string host = bindAddress_ == "0.0.0.0" ? "127.0.0.1" : bindAddress_;
    return host + ":" + std::to_string(port_);
}

std::uint64_t EnetTransport::datagramsReceived() const { return host_->totalReceivedPackets; }

std::uint64_t EnetTransport::bytesSent() const { return host_->totalSentData; }
std::uint64_t EnetTransport::bytesReceived() const { return host_->totalReceivedData; }

void EnetTransport::setPeerTimeout(std::uint32_t minimumMs, std::uint32_t maximumMs) {
    timeoutMin_ = minimumMs;
    timeoutMax_ = maximumMs;
    for (auto& [id, peer] : peers_) enet_peer_timeout(peer, 0, timeoutMin_, timeoutMax_);
}

PeerId EnetTransport::connect(const std::string& address) {
    std::string hostName;
    std::uint16_t port = 0;
    if (!splitAddress(address, hostName, port)) return 0;
    ENetAddress addr{};
    if (enet_address_set_host(&addr, hostName.c_str()) != 0) return 0;
    addr.port = port;
    ENetPeer* peer = enet_host_connect(host_, &addr, kChannels, 0);
    if (!peer) return 0;
    PeerId id = nextPeer_++;
    peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
    enet_peer_timeout(peer, 0, timeoutMin_, timeoutMax_);
    peers_[id] = peer;
    return id;
}

void EnetTransport::dropShared() {
    // A packet that no queue took is ours to free; one that a queue holds ENet frees when sent.
    if (shared_ && shared_->referenceCount == 0) enet_packet_destroy(shared_);
    shared_ = nullptr;
    sharedKey_.reset();
}

void EnetTransport::send(PeerId peerId, Channel channel, Delivery delivery, const Packet& packet) {
    if (!packet) return;
    auto it = peers_.find(peerId);
    if (it == peers_.end()) return;
    std::uint32_t flags = delivery == Delivery::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
    if (shared_ == nullptr || sharedKey_ != packet || sharedFlags_ != flags) {
        dropShared();
        shared_ = enet_packet_create(packet->data(), packet->size(), flags);
        if (!shared_) return;
        sharedKey_ = packet;
        sharedFlags_ = flags;
    }
    enet_peer_send(it->second, static_cast<enet_uint8>(channel), shared_);
}

void EnetTransport::flush() {
    dropShared();
    enet_host_flush(host_);
}

void EnetTransport::poll(std::vector<TransportEvent>& out, int timeoutMs) {
    dropShared();
    ENetEvent ev;
    int r = enet_host_service(host_, &ev, timeoutMs > 0 ? static_cast<enet_uint32>(timeoutMs) : 0);
    while (r > 0) {
        auto id = static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(ev.peer ? ev.peer->data : nullptr));
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT:
                if (id == 0) {  // an incoming connection
                    id = nextPeer_++;
                    ev.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
                    enet_peer_timeout(ev.peer, 0, timeoutMin_, timeoutMax_);
                    peers_[id] = ev.peer;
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
                if (id != 0) {
                    auto data = std::make_shared<Bytes>(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                    out.push_back({TransportEvent::Type::Received, id,
                                   ev.channelID == 1 ? Channel::Stream : Channel::Reliable, std::move(data)});
                }
                enet_packet_destroy(ev.packet);
                break;
            case ENET_EVENT_TYPE_NONE: break;
        }
        r = enet_host_check_events(host_, &ev);
    }
}

void EnetTransport::disconnect(PeerId peerId) {
    auto it = peers_.find(peerId);
    if (it == peers_.end()) return;
    dropShared();
    enet_peer_disconnect_later(it->second, 0);
}

}  // namespace bm::net
