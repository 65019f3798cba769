#pragma once
// A datagram host: the room client holds one with one peer (the server), the server holds one
// with many. Implementations: EnetTransport (UDP) and InMemoryTransport (tests, embedded server).
//
// Contract, the same for both:
// - Channel::Reliable carries operations, calls and events, reliable and ordered.
// - Channel::Stream carries object streams; Delivery::Reliable packets on it are ordered, and an
//   unreliable packet is never delivered before a reliable one sent earlier on the channel, nor
//   after a newer one (sequenced).
// - Stream lanes: the stream channel has kStreamLanes lanes (streamLane(n); lane 0 is
//   Channel::Stream itself), each ordered and sequenced on its own, so that a sender that relays
//   the streams of many owners puts each owner on a lane of its own and a late update of one is
//   never discarded because another's newer one came first. A receiving host reports every lane's
//   packets as Channel::Stream. Where the peer takes fewer lanes (an older build), every lane
//   goes out on the first.
// - Call lanes: kStreamLanes reliable lanes (callLane(n)) for the remote calls to one owner's
//   objects, so that a loss holds back only those calls. Packets of a call lane keep their order with
//   Channel::Reliable both ways (what was sent before a reliable packet is delivered before it,
//   and what was sent after, after it; see LaneOrder); only calls of two different lanes may
//   overtake each other. Received as Channel::Reliable. Where the peer takes no call lanes (an
//   older build), they go out on Channel::Reliable.
// - send() only queues; flush() hands everything queued to the network, so a host that flushes
//   once per service turn sends one datagram per peer and turn where the packets fit.
// - A Packet is shared: one broadcast is encoded once and every recipient's queue holds the same
//   bytes.
// - An object is used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bm::net {

using Bytes = std::vector<std::uint8_t>;
using Packet = std::shared_ptr<const Bytes>;
using PeerId = std::uint32_t;  // 0 means none

inline Packet makePacket(Bytes bytes) { return std::make_shared<const Bytes>(std::move(bytes)); }

enum class Channel : std::uint8_t { Reliable = 0, Stream = 1 };

inline constexpr int kStreamLanes = 32;
inline constexpr int kFirstCallLane = 1 + kStreamLanes;
inline constexpr int kChannelCount = 1 + 2 * kStreamLanes;
// The stream lane for the streams of owner `n`, and the call lane for the calls to owner `n`'s objects
// (any integer; lanes repeat every kStreamLanes).
inline Channel streamLane(std::int64_t n) {
    return static_cast<Channel>(1 + ((n % kStreamLanes) + kStreamLanes) % kStreamLanes);
}
inline Channel callLane(std::int64_t n) {
    return static_cast<Channel>(kFirstCallLane + ((n % kStreamLanes) + kStreamLanes) % kStreamLanes);
}
inline bool isCallLane(int index) { return index >= kFirstCallLane && index < kChannelCount; }
// What a receiver reports for a packet of transport channel `index`.
inline Channel receivedChannel(int index) {
    return index == 0 || isCallLane(index) ? Channel::Reliable : Channel::Stream;
}
// The transport channel a packet for channel `index` takes to a peer that has `peerChannels`.
inline int channelFor(int index, int peerChannels) {
    if (index < peerChannels && index < kChannelCount) return index;
    return index == 0 || isCallLane(index) ? 0 : 1;
}
enum class Delivery : std::uint8_t { Reliable, Unreliable };

struct TransportEvent {
    enum class Type : std::uint8_t { Connected, Disconnected, Received };
    Type type = Type::Received;
    PeerId peer = 0;
    Channel channel = Channel::Reliable;
    Packet data;
    // Received without data: the peer sent a packet of this many bytes, longer than the transport
    // accepts, and it was refused unread.
    std::size_t refusedBytes = 0;
};

class Transport {
public:
    virtual ~Transport() = default;

    // Starts connecting to `address` (ENet "host:port", in-memory a listener name). Returns the new
    // peer, which later reports Connected or Disconnected, or 0 when the address is unusable.
    virtual PeerId connect(const std::string& address) = 0;
    virtual void send(PeerId peer, Channel channel, Delivery delivery, const Packet& packet) = 0;
    virtual void flush() = 0;
    // Waits up to timeoutMs for traffic, then appends every pending event to `out`.
    virtual void poll(std::vector<TransportEvent>& out, int timeoutMs) = 0;
    // The same with a wait in microseconds, for a loop that must not overrun a turn shorter than
    // a millisecond or the part of one that is left. It may return early, with no event.
    virtual void pollMicros(std::vector<TransportEvent>& out, std::int64_t timeoutMicros) = 0;
    // Closes gracefully: what is queued for the peer goes out first. The peer reports Disconnected.
    virtual void disconnect(PeerId peer) = 0;
    // The address others reach this host at, when it listens ("" otherwise).
    virtual std::string localAddress() const = 0;

    // Bytes queued for `peer` and not yet acknowledged by it, with the transport's own cost per
    // queued packet (0 where the transport cannot tell).
    virtual std::size_t queuedBytes(PeerId) const { return 0; }
    // The peer's share of the memory that queue holds: a packet queued for several peers counts
    // once over all of them (0 where the transport cannot tell).
    virtual std::size_t heldBytes(PeerId) const { return 0; }
    // Closes at once and drops what is queued for the peer, which then reports Disconnected. For
    // a peer that does not read what it is sent, whose graceful close would never come.
    virtual void abort(PeerId peer) { disconnect(peer); }
    // How long a silent peer is kept before it counts as lost (where the transport can tell).
    virtual void setPeerTimeout(std::uint32_t /*timeoutMs*/) {}
};

}  // namespace bm::net
