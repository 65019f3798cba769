#pragma once
// UDP transport on ENet. Channel 0 is reliable and ordered; channel 1 carries streams, where
// reliable packets are ordered and unreliable ones sequenced (ENet's own channel semantics).
// ENet queues what send() gives it per peer until flush() or poll(), and packs the queued packets
// of one peer into as few datagrams as fit. A Packet sent to many peers in a row becomes one
// reference-counted ENet packet shared by all their queues.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/net/Transport.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetPacket;

namespace bm::net {

class EnetTransport : public Transport {
public:
    // A host listening on bindAddress:port (port 0 picks a free one); null with `error` set when
    // the address cannot be bound.
    static std::unique_ptr<EnetTransport> listen(const std::string& bindAddress, std::uint16_t port,
                                                 std::size_t maxPeers, std::string* error);
    // A host that connects out to at most `maxPeers` servers (the load tool uses many). Two by
    // default: a room client that follows a redirect connects to the next server while the old
    // connection is still closing.
    static std::unique_ptr<EnetTransport> client(std::size_t maxPeers = 2);

    ~EnetTransport() override;
    PeerId connect(const std::string& address) override;
    void send(PeerId peer, Channel channel, Delivery delivery, const Packet& packet) override;
    void flush() override;
    void poll(std::vector<TransportEvent>& out, int timeoutMs) override;
    void disconnect(PeerId peer) override;
    std::string localAddress() const override;

    std::uint16_t port() const { return port_; }
    // Datagrams the socket received, valid or not (counted before ENet looks at them).
    std::uint64_t datagramsReceived() const;
    // Bytes of UDP payload the host sent and received, ENet's headers included.
    std::uint64_t bytesSent() const;
    std::uint64_t bytesReceived() const;
    // How long a silent peer is kept before it counts as lost.
    void setPeerTimeout(std::uint32_t minimumMs, std::uint32_t maximumMs);

private:
    explicit EnetTransport(_ENetHost* host);
    void dropShared();

    _ENetHost* host_;
    std::uint16_t port_ = 0;
    std::string bindAddress_;
    PeerId nextPeer_ = 1;
    std::map<PeerId, _ENetPeer*> peers_;
    std::uint32_t timeoutMin_ = 5000, timeoutMax_ = 15000;
    // The ENet packet made for the last shared Packet, reused while the same Packet is sent on.
    // Holding the Packet keeps its address from being reused by another one while it is the key.
    Packet sharedKey_;
    std::uint32_t sharedFlags_ = 0;
    _ENetPacket* shared_ = nullptr;
};

}  // namespace bm::net
