// Costs of the room service's hot path: encoding a player's stream update, decoding it, and the
// server relaying it to a full room (without the network: the in-memory transport's queues only).
#include <benchmark/benchmark.h>

#include "platform/net/InMemoryNetwork.h"
#include "platform/net/Protocol.h"
#include "platform/net/StreamDecoder.h"
#include "platform/net/StreamEncoder.h"
#include "server/RoomServer.h"

using namespace bm;
using namespace bm::net;

namespace {

// Times three stages of a stream update's way through the room service: encoding, decoding and
// relaying. state(t) makes the ten values, of which only positions and rotations depend on t, so
// the strings never change between updates. Each case first sends a full update through its
// encoder and then works with deltas. The relay case calls the server's handle() directly with
// hand-made events, and endTurn() closes each batch.
std::vector<Value> state(float t) {
    return {Vector3(t, 1, 2), Quaternion(0, 0.1f * t, 0, 1), std::string("Player 1"), Vector3(t, 2, 2),
            Quaternion(0, 0.1f * t, 0, 1), std::string("Team Blue"), std::string("walk"), std::string("Null"),
            std::string("MK16"), std::string("Walking")};
}

void BM_EncodeStreamDelta(benchmark::State& s) {
    StreamEncoder enc;
    // The first update for a view is the keyframe; encoding it here leaves only deltas in the
    // loop.
    enc.encode(100001, state(0));
    float t = 0;
    std::size_t bytes = 0;
    for (auto _ : s) {
        EncodedStream e = enc.encode(100001, state(t += 0.01f));
        // Overwritten each time, so the counter shows the last delta's size, not an average.
        bytes = e.bytes.size();
        benchmark::DoNotOptimize(e);
    }
    s.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeStreamDelta);

void BM_DecodeStreamDelta(benchmark::State& s) {
    StreamEncoder enc;
    StreamDecoder dec;
    EncodedStream key = enc.encode(100001, state(0));
    ByteReader kr(key.bytes.data(), key.bytes.size());
    StreamDecoder::readViewId(kr);
    // The result is dropped: this call only gives the decoder the values that the delta builds on.
    dec.decode(kr, CodecLimits{}, {});
    EncodedStream delta = enc.encode(100001, state(1));
    for (auto _ : s) {
        // Decoding uses the reader up, so each iteration needs a new one, with the view id read
        // off before decode().
        ByteReader r(delta.bytes.data(), delta.bytes.size());
        StreamDecoder::readViewId(r);
        benchmark::DoNotOptimize(dec.decode(r, CodecLimits{}, {}));
    }
}
BENCHMARK(BM_DecodeStreamDelta);

// One stream update in, relayed to the other players of a room of range(0) players.
void BM_ServerRelayToRoom(benchmark::State& s) {
    auto net = InMemoryNetwork::create();
    auto host = net->listen("s");
    server::ServerLimits limits;
    // The loop sends as fast as it can from one peer, so the limits are raised far beyond what it
    // could reach.
    limits.messagesPerSecond = limits.messageBurst = 1e12;
    limits.bytesPerSecond = limits.byteBurst = 1e15;
    server::RoomServer srv(*host, net->clock(), limits);
    int players = static_cast<int>(s.range(0));
    HelloMsg h;
    h.gameVersion = "bench";
    // Each peer connects, says hello and then asks for the room. Peer 1 comes first because it
    // creates the room that the others join.
    for (PeerId p = 1; p <= static_cast<PeerId>(players); ++p) {
        srv.handle({TransportEvent::Type::Connected, p, Channel::Reliable, nullptr});
        srv.handle({TransportEvent::Type::Received, p, Channel::Reliable, makePacket(encodeHello(h))});
        RoomOptionsMsg o;
        o.maxPlayers = players;
        srv.handle({TransportEvent::Type::Received, p, Channel::Reliable,
                    makePacket(p == 1 ? encodeCreateRoom("R", o, {}, {}) : encodeJoinRoom("R", {}))});
    }
    // The object must exist in the room before its stream arrives, and its id must match the one
    // given to the encoder.
    srv.handle({TransportEvent::Type::Received, 1, Channel::Reliable,
                makePacket(encodeInstantiate({100001, 0, "P", Vector3(), Quaternion(0, 0, 0, 1), 0, {}}, false))});
    StreamEncoder enc;
    srv.handle({TransportEvent::Type::Received, 1, Channel::Stream, makePacket(enc.encode(100001, state(0)).bytes)});
    srv.endTurn();
    Packet delta = makePacket(enc.encode(100001, state(1)).bytes);
    std::vector<TransportEvent> sink;
    int n = 0;
    for (auto _ : s) {
        srv.handle({TransportEvent::Type::Received, 1, Channel::Stream, delta});
        // Ending the turn after every 32 updates keeps queued output from piling up and spreads
        // the cost of a flush over 32 iterations.
        if (++n % 32 == 0) {
            srv.endTurn();
            sink.clear();
        }
    }
    // Flushes what the loop left over: after 100 iterations, the last 4 updates.
    srv.endTurn();
    // An item is one delivery, so an update in a room of 30 counts as 29.
    s.SetItemsProcessed(s.iterations() * (players - 1));
}
BENCHMARK(BM_ServerRelayToRoom)->Arg(30);

}  // namespace
