#pragma once
// Decodes the state stream of one network view (format in StreamEncoder.h). Keeps the last
// keyframe that deltas refer to; a delta that does not fit it is rejected.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/net/ByteReader.h"
#include "platform/net/ValueCodec.h"

namespace bm::net {

class StreamDecoder {
public:
    // Reads the part after the opcode and view id. Returns the values, or nullopt when the bytes are
    // malformed or are a delta with no matching keyframe (`r` then says which).
    std::optional<std::vector<Value>> decode(ByteReader& r, const CodecLimits& limits, const PlayerResolver& players,
                                             bool* wasKeyframe = nullptr);
    bool hasKeyframe() const { return hasKeyframe_; }

    // Reads the opcode and view id that start every stream message.
    static std::optional<std::int32_t> readViewId(ByteReader& r);

private:
    std::vector<Value> keyframe_;
    bool hasKeyframe_ = false;
};

}  // namespace bm::net
