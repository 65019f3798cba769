#pragma once
// Encodes the state stream of one network view.
//
// Message: Op::Stream, varint view id, a header byte (bit 7: keyframe; bits 0-6: value count),
// then either
//   keyframe: every value tagged and in full (quaternions packed, see below), or
//   delta:    a bit mask, one bit per value (LSB first): 0 = same as in the last keyframe,
//             1 = a new payload of the keyframe's type follows; then the payloads.
// A keyframe goes out whenever a string changes, the count or a type changes, or on the first
// update, and it is sent reliably; deltas are unreliable. Because every string change rides on a
// reliable keyframe on the same channel, a lost delta never leaves a receiver with a stale
// string. Quaternions of a stream are packed into 32 bits (largest component dropped, the other
// three in 10 bits each; at most a quarter of a degree off); everything else is exact.
// Ten values where only two positions and two rotations change cost 39 bytes (40 once the view
// id needs four varint bytes, from actor 11 of a room on).
#include <cstdint>
#include <vector>

#include "platform/core/Value.h"
#include "platform/net/ByteWriter.h"

namespace bm::net {

struct EncodedStream {
    std::vector<std::uint8_t> bytes;
    bool keyframe = false;
};

class StreamEncoder {
public:
    EncodedStream encode(std::int32_t viewId, const std::vector<Value>& values);
    // Makes the next update a keyframe.
    void reset() { keyframe_.clear(); hasKeyframe_ = false; }

    static std::uint32_t packQuaternion(const Quaternion& q);
    static Quaternion unpackQuaternion(std::uint32_t bits);

private:
    std::vector<Value> keyframe_;
    bool hasKeyframe_ = false;
};

}  // namespace bm::net
