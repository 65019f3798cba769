// Feeds arbitrary messages to the room server. Three peers are connected and greeted; peers 1
// and 2 are in room "R" and peer 1 owns an object. The input is a sequence of records:
//   [flags byte][clock byte][length, 2 bytes little-endian][message bytes]
// flags: bits 0-1 the peer (1 to 3), bit 2 the stream channel, bit 3 a disconnect instead of a
// message, bit 4 the end of a turn after it, bit 5 a (re)connect of the peer before it. The clock
// byte moves the virtual clock on by that many hundredths of a second first, so rate refills,
// greeting and idle timeouts and room list intervals all run. A message may be as long as the
// message limit and a little past it; when the input ends sooner its bytes repeat to the length.
// Whatever arrives, the server must neither crash nor grow without bound.
#include <cstddef>
#include <algorithm>
#include <cstdint>

#include "platform/net/InMemoryNetwork.h"
#include "platform/net/Protocol.h"
#include "server/RoomServer.h"

using namespace bm;
using namespace bm::net;

namespace {

Packet hello() {
    HelloMsg h;
    h.appId = "brakmoor";
    h.gameVersion = "v0.0.1";
    h.nickname = "fuzz";
    return makePacket(encodeHello(h));
}

void deliver(server::RoomServer& s, PeerId peer, Channel ch, Bytes b) {
    s.handle({TransportEvent::Type::Received, peer, ch, makePacket(std::move(b))});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto net = InMemoryNetwork::create();
    auto host = net->listen("s");
    server::RoomServer srv(*host, net->clock());
    for (PeerId p = 1; p <= 3; ++p) {
        srv.handle({TransportEvent::Type::Connected, p, Channel::Reliable, nullptr});
        srv.handle({TransportEvent::Type::Received, p, Channel::Reliable, hello()});
    }
    RoomOptionsMsg o;
    o.maxPlayers = 8;
    o.propsListedInLobby = {"MapName"};
    deliver(srv, 1, Channel::Reliable, encodeCreateRoom("R", o, {{"MapName", std::string("Harbour")}}, {}));
    deliver(srv, 2, Channel::Reliable, encodeJoinRoom("R", {}));
    deliver(srv, 1, Channel::Reliable,
            encodeInstantiate({100001, 0, "PlayerBlue", Vector3(), Quaternion(0, 0, 0, 1), 0, {}}, false));
    srv.endTurn();

    const std::size_t longest = srv.limits().maxMessageBytes + 16;
    std::size_t i = 0;
    while (i + 4 <= size) {
        std::uint8_t who = data[i];
        net->advance(data[i + 1] / 100.0);
        srv.poll(0);  // takes the clock's time (the host has nothing to report: input comes from here)
        std::size_t len = (data[i + 2] | static_cast<std::size_t>(data[i + 3]) << 8) % (longest + 1);
        i += 4;
        std::size_t have = std::min(len, size - i);
        PeerId peer = 1 + (who & 3) % 3;
        Channel ch = (who & 4) ? Channel::Stream : Channel::Reliable;
        if (who & 32) srv.handle({TransportEvent::Type::Connected, peer, Channel::Reliable, nullptr});
        if (who & 8) {
            srv.handle({TransportEvent::Type::Disconnected, peer, ch, nullptr});
        } else if (have > 0) {
            Bytes b(len);
            for (std::size_t k = 0; k < len; ++k) b[k] = data[i + k % have];
            deliver(srv, peer, ch, std::move(b));
        }
        i += have;
        if (who & 16) srv.endTurn();
    }
    srv.endTurn();
    srv.shutdown();
    return 0;
}
