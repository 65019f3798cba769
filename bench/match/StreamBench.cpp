// The player object's state stream on the wire: bytes per update of the ten values (position,
// rotation, name, look position, look rotation, team, movement clip, upper-body clip, weapon,
// movement class) as the room client's codec encodes them, for a running player whose strings
// stay the same, and for an update in which a string changes. Each case reports "bytes/update".
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "match/MatchProtocol.h"
#include "platform/net/Protocol.h"
#include "platform/net/StreamEncoder.h"

namespace bm {
namespace {

std::vector<Value> update(int frame, const char* clip) {
    const float t = static_cast<float>(frame) * 0.1f;
    return {Value{Vector3(12.5f + t, 0.02f, -3.0f + t)},
            Value{Quaternion::Euler(0, 30 + t, 0)},
            Value{std::string("Player 512")},
            Value{Vector3(13.0f + t, 1.6f, 2.0f + t)},
            Value{Quaternion::Euler(5, 30 + t, 0)},
            Value{std::string(match::kTeamBlue)},
            Value{std::string(clip)},
            Value{std::string("gunIdle")},
            Value{std::string("M4")},
            Value{std::string(match::kRunning)}};
}

// Actor 3's first object.
constexpr std::int32_t kViewId = 3 * net::kViewIdStride + 1;

void BM_StreamSteadyUpdate(benchmark::State& state) {
    net::StreamEncoder encoder;
    encoder.encode(kViewId, update(0, "runFront"));  // the keyframe every receiver has
    int frame = 1;
    std::size_t bytes = 0, updates = 0;
    for (auto _ : state) {
        net::EncodedStream out = encoder.encode(kViewId, update(frame++, "runFront"));
        benchmark::DoNotOptimize(out.bytes.data());
        bytes += out.bytes.size();
        ++updates;
    }
    state.counters["bytes/update"] = static_cast<double>(bytes) / static_cast<double>(updates);
}
BENCHMARK(BM_StreamSteadyUpdate);

void BM_StreamKeyframeUpdate(benchmark::State& state) {
    net::StreamEncoder encoder;
    int frame = 0;
    std::size_t bytes = 0, updates = 0;
    for (auto _ : state) {
        // The movement clip changes every update, so each one is a full keyframe.
        net::EncodedStream out = encoder.encode(kViewId, update(frame, frame % 2 ? "walkFront" : "walkBack"));
        ++frame;
        benchmark::DoNotOptimize(out.bytes.data());
        bytes += out.bytes.size();
        ++updates;
    }
    state.counters["bytes/update"] = static_cast<double>(bytes) / static_cast<double>(updates);
}
BENCHMARK(BM_StreamKeyframeUpdate);

}  // namespace
}  // namespace bm
