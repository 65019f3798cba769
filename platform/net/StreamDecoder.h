#pragma once
// Decodes the state stream of one network view (format in StreamEncoder.h). Keeps the baseline
// that deltas refer to and its number.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/net/ByteReader.h"
#include "platform/net/ValueCodec.h"

namespace bm::net {

// What one stream message was.
struct StreamHeader {
    bool keyframe = false;
    bool repeated = false;      // a keyframe its sender repeats until acknowledged
    std::uint32_t number = 0;   // the baseline it carries or refers to
    // Well formed but refused: a keyframe older than the baseline held, or a delta against a
    // baseline that is not the one held (lost, or not yet arrived).
    bool stale = false;
};

class StreamDecoder {
public:
    // Baseline numbers stay below this (a keyframe carries the number shifted left by one).
    static constexpr std::uint32_t kMaxNumber = 0x7fffffff;

    // Reads the part after the opcode and view id. Returns the values, or nullopt when the bytes are
    // malformed (`r` then says why) or the message is stale (`header->stale`, `r` still ok).
    // Neither changes the baseline held.
    std::optional<std::vector<Value>> decode(ByteReader& r, const CodecLimits& limits, const PlayerResolver& players,
                                             StreamHeader* header = nullptr);
    bool hasKeyframe() const { return hasBaseline_; }
    std::uint32_t baselineNumber() const { return number_; }

    // Reads the opcode and view id that start every stream message.
    static std::optional<std::int32_t> readViewId(ByteReader& r);

private:
    std::vector<Value> baseline_;
    bool hasBaseline_ = false;
    std::uint32_t number_ = 0;
};

}  // namespace bm::net
