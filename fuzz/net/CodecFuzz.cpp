// Feeds arbitrary bytes to every decoder of the wire codec and to the transport's batch reader.
// The first byte picks the decoder; a value that decodes must encode and decode again to the same
// value.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/net/PacketBatch.h"
#include "platform/net/Player.h"
#include "platform/net/Protocol.h"
#include "platform/net/StreamDecoder.h"
#include "platform/net/StreamEncoder.h"
#include "platform/net/ValueCodec.h"

using namespace bm;
using namespace bm::net;

// Runs one libFuzzer input through one decoder. The first byte, modulo 10, picks the case and the
// rest is its input, so an empty input has nothing to run. Input that fails to decode is an
// accepted outcome; __builtin_trap ends the run when a decoded value does not survive its round
// trip.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    CodecLimits limits;
    // Each actor number resolves to a new Player, so a decode does not fail for want of one.
    PlayerResolver players = [](std::int32_t actor) { return std::make_shared<Player>(actor, "", false); };
    ByteReader r(data + 1, size - 1);
    switch (data[0] % 10) {
        case 0: {
            Value v = readValue(r, limits, players);
            if (r.ok()) {
                ByteWriter w;
                writeValue(w, v);
                ByteReader again(w.bytes().data(), w.size());
                Value back = readValue(again, limits, players);
                // Both are required: the second read must finish and its value must match the
                // first.
                if (!again.finish() || !wireEqual(v, back)) __builtin_trap();
            }
            break;
        }
        // Cases 1 to 5 have no round trip: the results are dropped and only the decoding itself is
        // exercised.
        case 1: (void)readTable(r, limits, players); break;
        case 2: (void)readList(r, limits, players); break;
        case 3: (void)decodeJoinedRoom(r, limits, players); break;
        case 4: (void)decodeRoomList(r, limits); break;
        // Bit 3 varies the last argument within this case: a first byte of 5 gives false, 15 gives
        // true.
        case 5: (void)decodeInstantiate(r, limits, players, data[0] & 8); break;
        case 6: {
            // A delta needs a keyframe to refer to: give the decoder one first.
            StreamDecoder d;
            StreamEncoder e;
            EncodedStream key = e.encode(1, {Vector3(1, 2, 3), Quaternion(0, 0, 0, 1), std::string("idle"), 3, true});
            // The view id comes before the frame, so it is read off before decode; the fuzzed
            // bytes in r go in without one.
            ByteReader kr(key.bytes.data(), key.bytes.size());
            (void)StreamDecoder::readViewId(kr);
            (void)d.decode(kr, limits, players);
            (void)d.decode(r, limits, players);
            break;
        }
        case 7: {
            ByteReader s(data + 1, size - 1);
            // This decoder has been given no keyframe, so a delta meets it with nothing to refer
            // to.
            StreamDecoder d;
            if (StreamDecoder::readViewId(s)) (void)d.decode(s, limits, players);
            break;
        }
        case 8: {
            auto m = decodeRedirect(r, limits);
            if (m) {
                std::vector<std::uint8_t> b = encodeRedirect(*m);
                // The first encoded byte is skipped because decodeRedirect expects a reader that
                // already stands past it.
                ByteReader again(b.data() + 1, b.size() - 1);
                auto back = decodeRedirect(again, limits);
                if (!back || back->op != m->op || back->address != m->address || back->roomName != m->roomName)
                    __builtin_trap();
            }
            break;
        }
        case 9: {
            // A batch that splits must build again into one that splits into the same messages.
            std::vector<std::span<const std::uint8_t>> parts;
            if (PacketBatch::split(data + 1, size - 1, parts)) {
                PacketBatch again;
                for (auto& p : parts) again.add(p.data(), p.size());
                std::vector<std::span<const std::uint8_t>> back;
                // The counts are compared before the loop below, which keeps back[i] in range.
                if (!PacketBatch::split(again.bytes().data(), again.bytes().size(), back) || back.size() != parts.size())
                    __builtin_trap();
                for (std::size_t i = 0; i < parts.size(); ++i)
                    if (!std::equal(parts[i].begin(), parts[i].end(), back[i].begin(), back[i].end())) __builtin_trap();
            }
            break;
        }
    }
    return 0;
}
