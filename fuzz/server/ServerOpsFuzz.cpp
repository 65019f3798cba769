// Feeds arbitrary messages to the room server. Three peers are connected and greeted; peers 1
// and 2 are in room "R" and peer 1 owns an object. The input is a sequence of records:
//   [peer and channel byte][length byte][length bytes of message]
// Whatever arrives, the server must neither crash nor grow without bound.
#include <cstddef>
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

    std::size_t i = 0;
    while (i + 2 <= size) {
        std::uint8_t who = data[i];
        std::size_t len = data[i + 1];
        i += 2;
        if (i + len > size) len = size - i;
        PeerId peer = 1 + (who & 3) % 3;
        Channel ch = (who & 4) ? Channel::Stream : Channel::Reliable;
        if (who & 8) {
            srv.handle({TransportEvent::Type::Disconnected, peer, ch, nullptr});
        } else {
            deliver(srv, peer, ch, Bytes(data + i, data + i + len));
        }
        i += len;
        if (who & 16) srv.endTurn();
    }
    srv.endTurn();
    srv.shutdown();
    return 0;
}
