#pragma once
// UDP transport on ENet. Channel 0 is reliable and ordered; channels 1 to kStreamLanes carry the
// stream lanes, where reliable packets are ordered and unreliable ones sequenced (ENet's own
// channel semantics), and the channels after them the call lanes. ENet agrees on the smaller
// channel count of the two hosts, so to a peer of an older build (2 or 1 + kStreamLanes channels)
// every stream lane goes out on channel 1 and every call lane on channel 0.
//
// Call lanes are kept in order with channel 0 (LaneOrder) where the peer takes them and this host
// sends it batches (so: from a listening host to the hosts that connected to it): each reliable
// message of channel 0 or a call lane (an unreliable one goes reliably there) then starts with its LaneOrder count as a LEB128 varint,
// inside a batch or as a packet of its own, and the receiving side holds a message back until
// what it waits for has been delivered. A count out of range, or more held than LaneOrder allows,
// closes the connection as a malformed batch does.
// ENet queues what send() gives it per peer until flush() or poll(), and packs the queued packets
// of one peer into as few datagrams as fit. A Packet sent to many peers in a row becomes one
// reference-counted ENet packet shared by all their queues.
//
// Batches: a host that connects out tells the other side, in ENet's connect data, that it reads
// PacketBatch packets. To such a peer, what one turn queues on one channel goes out as one ENet
// packet per run of the same delivery (a batch of the run's messages, kept to one datagram);
// a run of one message stays the shared packet. Only flush() (and disconnect()) hand those runs
// to ENet, so per-packet work is paid once per peer, channel and turn. The reading side splits a
// batch back into its messages before poll() reports them; a malformed batch closes the
// connection (the peer reports Disconnected). Peers that did not ask for batches (older clients)
// get every message as its own ENet packet.
//
// Limits against hostile peers (a listening host sets them with setIncomingLimits and
// setConnectionLimits): a packet longer than the incoming limit is refused when its first fragment
// arrives, before anything is reassembled (ENet's maximum packet size, which this host applies to
// what it receives only); a peer's out-of-order and unassembled data is held up to a limit; an
// address holds at most so many connections (ENet's duplicate-peer limit) and may start only so
// many handshakes per second (a token bucket per address, checked on each connect datagram before
// ENet reads it). A refused long packet is reported as a Received event without data whose
// refusedBytes says how long it was. Silent peers are lost after the peer timeout (2.5 s by default), with pings
// every quarter second, so a dead peer or server is noticed within about 3 s.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/LaneOrder.h"
#include "platform/net/PacketBatch.h"
#include "platform/net/Transport.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetPacket;
struct _ENetEvent;

namespace bm::net {

class EnetTransport : public Transport {
public:
    // The connect data by which a host says it reads batches: "BM", then the batch format's version.
    static constexpr std::uint32_t kBatchesHello = 0x424d0001;

    // A host listening on bindAddress:port (port 0 picks a free one); null with `error` set when
    // the address cannot be bound.
    static std::unique_ptr<EnetTransport> listen(const std::string& bindAddress, std::uint16_t port,
                                                 std::size_t maxPeers, std::string* error);
    // A host that connects out to at most `maxPeers` servers (the load tool uses many). Two by
    // default: a room client that follows a redirect connects to the next server while the old
    // connection is still closing.
    // `bindAddress`, when given, is the local IPv4 address the host sends from.
    static std::unique_ptr<EnetTransport> client(std::size_t maxPeers = 2, const std::string& bindAddress = "");

    static constexpr std::uint32_t kDefaultPeerTimeoutMs = 2500;
    static constexpr std::uint32_t kPingIntervalMs = 250;

    ~EnetTransport() override;
    PeerId connect(const std::string& address) override;
    void send(PeerId peer, Channel channel, Delivery delivery, const Packet& packet) override;
    void flush() override;
    void poll(std::vector<TransportEvent>& out, int timeoutMs) override;
    void pollMicros(std::vector<TransportEvent>& out, std::int64_t timeoutMicros) override;
    void disconnect(PeerId peer) override;
    std::string localAddress() const override;
    std::size_t queuedBytes(PeerId peer) const override;
    void abort(PeerId peer) override;
    void setPeerTimeout(std::uint32_t timeoutMs) override { setPeerTimeout(timeoutMs, timeoutMs); }
    std::size_t heldBytes(PeerId peer) const override;

    std::uint16_t port() const { return port_; }
    // Datagrams the socket received, valid or not (counted before ENet looks at them).
    std::uint64_t datagramsReceived() const;
    // Datagrams the host sent.
    std::uint64_t datagramsSent() const;
    // Bytes of UDP payload the host sent and received, ENet's headers included.
    std::uint64_t bytesSent() const;
    std::uint64_t bytesReceived() const;
    // How long a silent peer is kept before it counts as lost.
    void setPeerTimeout(std::uint32_t minimumMs, std::uint32_t maximumMs);
    // Whether what is queued for `peer` goes out in batches (it asked for them when connecting).
    bool sendsBatchesTo(PeerId peer) const;

    // The longest packet accepted from a peer, and what one peer's data waiting for reassembly or
    // for an earlier packet may hold.
    void setIncomingLimits(std::size_t maxPacketBytes, std::size_t maxWaitingBytes);
    // Connections one address may hold (0: any number) and handshakes it may start per second,
    // in bursts of `handshakeBurst` (rate 0: any number).
    void setConnectionLimits(std::size_t perAddress, double handshakesPerSecond, double handshakeBurst);
    // Handshakes dropped because their address was over its rate.
    std::uint64_t handshakesRefused() const { return handshakesRefused_; }
    // Slots held by handshakes that have not completed; gives them the peer timeout too, so a
    // half-open slot is freed as fast as a dead peer's. Walks every slot: call it now and then.
    std::size_t sweepHalfOpen();

private:
    static constexpr std::size_t kChannels = kChannelCount;
    // What one channel of a peer has queued this turn and not yet handed to ENet.
    struct Run {
        std::uint32_t flags = 0;
        Packet single;  // the run's only message, until a second one makes it a batch
        PacketBatch batch;
    };
    struct PeerState {
        _ENetPeer* peer = nullptr;
        bool sendBatches = false;  // the peer reads batches
        bool readBatches = false;  // this host connected out, so the peer's packets may be batches
        bool queued = false;       // listed in queued_
        bool up = false;           // the connection is established
        std::uint32_t startedMs = 0;  // when this host started connecting out
        Run runs[kChannels];
        LaneOrder order;
        // Whether reliable messages of channel 0 and the call lanes carry LaneOrder counts, from
        // this host to the peer and from the peer to this host.
        bool stampsOut() const;
        bool stampsIn() const;
    };

    explicit EnetTransport(_ENetHost* host);
    void dropShared();
    void sendShared(_ENetPeer* peer, std::uint8_t channel, std::uint32_t flags, const Packet& packet);
    void sendBytes(_ENetPeer* peer, std::uint8_t channel, std::uint32_t flags, const Bytes& bytes);
    void endRun(PeerState& s, std::uint8_t channel);
    void handleEvent(std::vector<TransportEvent>& out, _ENetEvent& ev);
    void close(PeerId id, std::vector<TransportEvent>& out);
    void receive(std::vector<TransportEvent>& out, PeerId id, std::uint8_t channel, const _ENetPacket& packet);
    int sendToEnet(_ENetPeer* peer, std::uint8_t channel, _ENetPacket* packet);
    static int intercept(_ENetHost* host, _ENetEvent* event);
    bool allowHandshake(std::uint32_t address, std::uint32_t nowMs);
    void findOversized(_ENetPeer& peer, std::size_t offset);
    void expireSilentPeers(std::vector<TransportEvent>& out);
    struct HandshakeBucket {
        double tokens = 0;
        std::uint32_t at = 0;
    };

    _ENetHost* host_;
    std::uint16_t port_ = 0;
    std::string bindAddress_;
    PeerId nextPeer_ = 1;
    std::unordered_map<PeerId, PeerState> peers_;
    std::vector<PeerId> queued_;  // peers with an open run, in the order they got it
    std::vector<std::span<const std::uint8_t>> parts_;
    std::uint32_t timeoutMin_ = kDefaultPeerTimeoutMs, timeoutMax_ = kDefaultPeerTimeoutMs;
    std::size_t maxIncomingPacket_ = 0;  // 0: ENet's own limit
    double handshakeRate_ = 0, handshakeBurst_ = 0;
    std::unordered_map<std::uint32_t, HandshakeBucket> handshakes_;
    std::uint64_t handshakesRefused_ = 0;
    std::uint32_t lastExpiry_ = 0;
    std::vector<std::pair<PeerId, std::size_t>> oversized_;  // peers that sent too long a packet, this poll
    // The ENet packet made for the last shared Packet, reused while the same Packet is sent on.
    // Holding the Packet keeps its address from being reused by another one while it is the key.
    Packet sharedKey_;
    std::uint32_t sharedFlags_ = 0;
    _ENetPacket* shared_ = nullptr;
};

}  // namespace bm::net
