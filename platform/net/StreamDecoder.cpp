/*
 * Rebuilds one view's values from a stream message, using the baseline that its last accepted
 * keyframe left behind. readViewId takes the opcode and view id, then decode goes on with the same
 * reader. A keyframe carries a whole baseline, then a change mask and the values that differ from
 * it; a delta carries only the mask and the differences.
 */
#include "platform/net/StreamDecoder.h"

#include "platform/net/Protocol.h"
#include "platform/net/StreamEncoder.h"

namespace bm::net {

std::optional<std::int32_t> StreamDecoder::readViewId(ByteReader& r) {
    if (r.u8() != static_cast<std::uint8_t>(Op::Stream)) r.fail(DecodeError::BadValue);
    auto id = static_cast<std::int32_t>(r.varintIn(1, INT32_MAX));
    if (!r.ok()) return std::nullopt;
    return id;
}

std::optional<std::vector<Value>> StreamDecoder::decode(ByteReader& r, const CodecLimits& limits,
                                                        const PlayerResolver& players, StreamHeader* header) {
    StreamHeader h;
    const std::uint8_t head = r.u8();
    h.keyframe = head & 0x80;
    const std::size_t count = head & 0x7f;
    if (r.ok() && count > limits.maxEntries) r.fail(DecodeError::Oversized);
    // A keyframe's field is its number shifted left by one, with the repeat flag in the lowest
    // bit: 11 means baseline 5, repeated. A delta sends the 5 as it is.
    const std::uint64_t field = r.varuintMax(h.keyframe ? (std::uint64_t{kMaxNumber} << 1) | 1 : kMaxNumber);
    h.number = static_cast<std::uint32_t>(h.keyframe ? field >> 1 : field);
    h.repeated = h.keyframe && (field & 1);
    if (r.ok() && h.number == 0) r.fail(DecodeError::BadValue);
    if (!r.ok()) {
        if (header) *header = h;
        return std::nullopt;
    }
    // A keyframe older than the baseline held, or a delta against a baseline this side does not
    // hold (lost, still on its way, or replaced): refused, and nothing is changed.
    h.stale = h.keyframe ? hasBaseline_ && h.number < number_ : !hasBaseline_ || h.number != number_;
    if (header) *header = h;
    if (h.stale) return std::nullopt;
    std::vector<Value> base;
    if (h.keyframe) {
        base.reserve(count);
        for (std::size_t i = 0; i < count && r.ok(); ++i) {
            std::uint8_t t = r.u8();
            if (!r.ok() || t >= static_cast<std::uint8_t>(WireTag::Count)) {
                r.fail(DecodeError::BadValue);
                break;
            }
            auto tag = static_cast<WireTag>(t);
            // In a baseline a bool is its tag alone; only among the changed values does it take a
            // payload byte.
            if (tag == WireTag::False || tag == WireTag::True) base.push_back(tag == WireTag::True);
            else base.push_back(readStreamPayload(r, tag, limits, players));
        }
    } else if (count != baseline_.size()) {
        r.fail(DecodeError::BadValue);
    }
    const std::vector<Value>& ref = h.keyframe ? base : baseline_;
    std::vector<Value> values;
    values.reserve(count);
    const std::uint8_t* mask = r.ok() ? r.skip((count + 7) / 8) : nullptr;
    for (std::size_t i = 0; i < count && mask && r.ok(); ++i) {
        // No type travels with a changed value, so the baseline entry's type decides how its bytes
        // are read.
        if (mask[i / 8] & (1u << (i % 8))) values.push_back(readStreamPayload(r, wireTag(ref[i]), limits, players));
        else values.push_back(ref[i]);
    }
    // The held baseline is replaced only after this check, so a damaged keyframe leaves the old
    // one usable for later deltas.
    if (!r.finish()) return std::nullopt;
    if (h.keyframe) {
        baseline_ = std::move(base);
        hasBaseline_ = true;
        number_ = h.number;
    }
    return values;
}

}  // namespace bm::net
