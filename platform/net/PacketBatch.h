#pragma once
// Several messages for one peer and channel carried in one transport packet. A host that relays
// many small messages then pays the transport's per-packet cost (a queued command with its header
// and a piece of the datagram) once per peer, channel and turn instead of once per message.
//
// Layout: the byte kTag, which starts no protocol message (it is no Op), then each message as a
// LEB128 varint length followed by its bytes. A batch holds at least one message and a message at
// least one byte; a message that itself starts with kTag travels as a batch of one, so any bytes
// get through. EnetTransport writes and reads them (see there for when).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/net/Transport.h"

namespace bm::net {

class PacketBatch {
public:
    static constexpr std::uint8_t kTag = 0xff;
    // More messages than a batch kept to one datagram (ENet's largest is 4096 bytes) can hold,
    // so reading a batch allocates at most this many messages.
    static constexpr std::size_t kMaxMessages = 2048;

    // Bytes one message of `messageBytes` adds to a batch.
    static std::size_t entryBytes(std::size_t messageBytes);
    static bool isBatch(const std::uint8_t* data, std::size_t size) { return size > 0 && data[0] == kTag; }
    // The messages of a received batch, in order, as views into `data`. False, with `out` empty,
    // when the bytes are no well-formed batch: no tag, no message or more than kMaxMessages, or a
    // length that is zero, runs past the end or is no varint.
    static bool split(const std::uint8_t* data, std::size_t size, std::vector<std::span<const std::uint8_t>>& out);

    // Empties the batch, keeping its memory for the next one.
    void clear();
    // Appends one message of at least one byte.
    void add(const std::uint8_t* data, std::size_t size);
    // The batch's length with one more message of `messageBytes`.
    std::size_t sizeWith(std::size_t messageBytes) const;
    std::size_t count() const { return count_; }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
    std::size_t count_ = 0;
};

}  // namespace bm::net
