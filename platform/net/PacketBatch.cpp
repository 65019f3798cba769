/*
 * Packs messages into one tagged packet and splits it again. add() and entryBytes() must agree on
 * the length encoding, since sizeWith() predicts the size from it.
 */
#include "platform/net/PacketBatch.h"

#include "platform/net/ByteReader.h"

namespace bm::net {

std::size_t PacketBatch::entryBytes(std::size_t messageBytes) {
    std::size_t lengthBytes = 1;
    // One more byte per further 7 bits: 127 takes one length byte, 128 takes two.
    for (std::size_t v = messageBytes; v >= 0x80; v >>= 7) ++lengthBytes;
    return lengthBytes + messageBytes;
}

bool PacketBatch::split(const std::uint8_t* data, std::size_t size, std::vector<std::span<const std::uint8_t>>& out) {
    out.clear();
    if (!isBatch(data, size)) return false;
    ByteReader r(data + 1, size - 1);
    while (!r.atEnd()) {
        auto length = static_cast<std::size_t>(r.varuintMax(r.remaining()));
        const std::uint8_t* message = r.ok() && length > 0 ? r.skip(length) : nullptr;
        // A zero length also leaves message null; earlier views are dropped, so no partial batch
        // gets out.
        if (!message || out.size() == kMaxMessages) {
            out.clear();
            return false;
        }
        out.emplace_back(message, length);
    }
    return !out.empty();
}

void PacketBatch::clear() {
    bytes_.clear();
    count_ = 0;
}

void PacketBatch::add(const std::uint8_t* data, std::size_t size) {
    if (bytes_.empty()) bytes_.push_back(kTag);
    // Low 7 bits go first, the high bit marking more: 300 becomes 0xAC 0x02.
    for (std::size_t v = size; ; v >>= 7) {
        if (v < 0x80) {
            bytes_.push_back(static_cast<std::uint8_t>(v));
            break;
        }
        bytes_.push_back(static_cast<std::uint8_t>(v | 0x80));
    }
    bytes_.insert(bytes_.end(), data, data + size);
    ++count_;
}

std::size_t PacketBatch::sizeWith(std::size_t messageBytes) const {
    return (bytes_.empty() ? 1 : bytes_.size()) + entryBytes(messageBytes);
}

}  // namespace bm::net
