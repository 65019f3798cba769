// Plays a hostile server to a real RoomClient. The client connects over an in-memory network,
// is welcomed, joins the lobby and enters room "R" with one other player who owns an object;
// then the input is a sequence of records the "server" sends it:
//   [flags byte][clock byte][length, 2 bytes little-endian][message bytes]
// flags: bit 0 the stream channel (else the reliable one), bit 1 unreliable, bit 2 the client
// services and sends before the next record, bit 3 the client calls an operation of its own
// (chosen by the clock byte) before it, bit 4 the connection is dropped. The clock byte moves the
// virtual clock on by that many hundredths of a second. A message may be up to 16 KB; when the
// input ends sooner its bytes repeat to the length. Whatever the server sends, the client must
// neither crash nor grow without bound, and may only end up disconnected.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/net/InMemoryNetwork.h"
#include "platform/net/Protocol.h"
#include "platform/net/RoomClient.h"

using namespace bm;
using namespace bm::net;

namespace {

struct FakeServer {
    std::unique_ptr<InMemoryTransport> host;
    PeerId client = 0;
    std::size_t received = 0;

    void pump() {
        std::vector<TransportEvent> ev;
        host->poll(ev, 0);
        for (auto& e : ev) {
            if (e.type == TransportEvent::Type::Connected) client = e.peer;
            if (e.type == TransportEvent::Type::Received) ++received;
        }
    }
    void send(Bytes b, Channel c = Channel::Reliable, Delivery d = Delivery::Reliable) {
        if (client) host->send(client, c, d, makePacket(std::move(b)));
        host->flush();
    }
};

void step(InMemoryNetwork& net, RoomClient& c, FakeServer& s, double seconds) {
    net.advance(seconds);
    c.service();
    s.pump();
}

void operate(RoomClient& c, std::uint8_t which) {
    switch (which % 8) {
        case 0: c.setRoomProperties({{"Score", 3}}); break;
        case 1: c.instantiate("PlayerBlue", Vector3(), Quaternion(0, 0, 0, 1)); break;
        case 2: c.rpc(100001, "Hit", RpcTarget::All, {std::string("x")}); break;
        case 3: c.sendStream(200001, {1.0f, std::string("walk")}); break;
        case 4: c.leaveRoom(); break;
        case 5: c.joinRoom("R"); break;
        case 6: c.setNickname("Other"); break;
        case 7: c.destroy(100001); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto net = InMemoryNetwork::create();
    net->setDelay(0);
    FakeServer s;
    s.host = net->listen("s");
    RoomClient c(net->endpoint(), net->clock());
    c.settings().serverAddress = "s";
    c.settings().nickname = "fuzz";
    if (!c.connect("v1")) return 0;
    for (int i = 0; i < 4 && !s.client; ++i) step(*net, c, s, 0.05);
    s.send(encodeTime(Op::Welcome, 0, 1.0));
    step(*net, c, s, 0.05);
    s.send(encodeOp(Op::JoinedLobby));
    s.send(encodeRoomList({{"R", {{"MapName", std::string("Harbour")}}, 1, 8, true, true}}));
    step(*net, c, s, 0.05);
    c.joinRoom("R");
    step(*net, c, s, 0.05);
    JoinedRoomMsg joined;
    joined.roomName = "R";
    joined.actor = 2;
    joined.masterActor = 1;
    joined.players = {{1, "Host", {}}, {2, "fuzz", {}}};
    s.send(encodeJoinedRoom(joined));
    s.send(encodeInstantiate({100001, 1, "PlayerBlue", Vector3(), Quaternion(0, 0, 0, 1), 0, {}}, true));
    step(*net, c, s, 0.05);

    constexpr std::size_t kLongest = 16 * 1024;
    std::size_t i = 0;
    while (i + 4 <= size) {
        std::uint8_t flags = data[i];
        std::uint8_t clock = data[i + 1];
        std::size_t len = (data[i + 2] | static_cast<std::size_t>(data[i + 3]) << 8) % (kLongest + 1);
        i += 4;
        std::size_t have = std::min(len, size - i);
        if (flags & 8) operate(c, clock);
        if (flags & 16) {
            s.host->disconnect(s.client);
            s.host->flush();
        } else if (have > 0) {
            Bytes b(len);
            for (std::size_t k = 0; k < len; ++k) b[k] = data[i + k % have];
            s.send(std::move(b), (flags & 1) ? Channel::Stream : Channel::Reliable,
                   (flags & 2) ? Delivery::Unreliable : Delivery::Reliable);
        }
        i += have;
        net->advance(clock / 100.0);
        if (flags & 4) step(*net, c, s, 0);
    }
    step(*net, c, s, 0.1);
    c.disconnect();
    step(*net, c, s, 0.1);
    return 0;
}
