#pragma once
// Encodes the state stream of one network view.
//
// Message: Op::Stream, varint view id, a header byte (bit 7: keyframe; bits 0-6: value count),
// a varint baseline number, then
//   keyframe: the baseline's values, every one tagged and in full (quaternions packed, see
//             below), followed by the current values as a delta against it;
//   delta:    a bit mask, one bit per value (LSB first): 0 = same as in the baseline, 1 = a new
//             payload of the baseline's type follows; then the payloads.
// A keyframe's number field is the baseline number shifted left by one, its low bit set when the
// sender repeats the keyframe until every receiver has acknowledged it (a relay may then send it
// unreliably); a delta's is the plain number of the baseline it refers to.
//
// A new baseline (with the next number) starts whenever a string, the count or a type differs
// from the current one, and on the first update. Until the baseline is settled the updates are
// keyframes; once settled, deltas. Two ways to settle it:
// - Delivery::Reliable (the default): the caller sends every keyframe reliably, and the baseline
//   counts as settled as soon as it is encoded.
// - Delivery::Unreliable: every update travels unreliably, and the caller settles a baseline with
//   acknowledge() once every receiver has said it holds it (Op::StreamAck). A lost keyframe then
//   holds back nothing: the next update is the keyframe again, with the newer positions, and a text
//   change reaches every receiver without waiting behind a resend.
// Quaternions of a stream are packed into 32 bits (largest component dropped, the other three in
// 10 bits each; at most a quarter of a degree off); everything else is exact. Ten values where
// only two positions and two rotations change cost 40 bytes as a delta (41 once the view id needs
// four varint bytes, from actor 11 of a room on).
#include <cstdint>
#include <vector>

#include "platform/core/Value.h"
#include "platform/net/ByteReader.h"
#include "platform/net/ByteWriter.h"
#include "platform/net/Transport.h"
#include "platform/net/ValueCodec.h"

namespace bm::net {

struct EncodedStream {
    std::vector<std::uint8_t> bytes;
    bool keyframe = false;
    // The keyframe is sent again until acknowledged: send it unreliably.
    bool repeated = false;
};

// A value's payload as a stream carries it: a quaternion packed in 32 bits, a bool as one byte
// (a delta has no tag to hold it), everything else as ValueCodec writes it.
void writeStreamPayload(ByteWriter& w, const Value& v);
Value readStreamPayload(ByteReader& r, WireTag tag, const CodecLimits& limits, const PlayerResolver& players);

class StreamEncoder {
public:
    explicit StreamEncoder(Delivery keyframes = Delivery::Reliable) : keyframes_(keyframes) {}

    EncodedStream encode(std::int32_t viewId, const std::vector<Value>& values);
    // Makes the next update start a new baseline.
    void reset() { hasBaseline_ = false; }

    // The number of the current baseline (0 before the first update).
    std::uint32_t baselineNumber() const { return number_; }
    // Every receiver holds baseline `number`: from now on the updates are deltas against it.
    // A number other than the current one changes nothing.
    void acknowledge(std::uint32_t number) {
        if (number == number_ && hasBaseline_) settled_ = true;
    }
    // Some receiver does not hold the baseline (it joined since): keyframes again, same baseline.
    void unsettle() { settled_ = false; }
    bool settled() const { return hasBaseline_ && settled_; }

    static std::uint32_t packQuaternion(const Quaternion& q);
    static Quaternion unpackQuaternion(std::uint32_t bits);

private:
    Delivery keyframes_;
    std::vector<Value> baseline_;
    bool hasBaseline_ = false;
    bool settled_ = false;
    std::uint32_t number_ = 0;
};

}  // namespace bm::net
