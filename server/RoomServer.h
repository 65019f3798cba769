#pragma once
// The room service on one transport host. Single-threaded: one thread calls serviceOnce() in a
// loop (EmbeddedServer does) and owns every room of this host; only the metrics are read from
// other threads.
//
// One turn: take every event the transport has, handle each operation (validated against the
// sender's state and ServerLimits), then hand the turn's output to the transport and flush it
// once, so that ENet packs what one peer gets in a turn into as few datagrams as fit. A message
// for many recipients is encoded once and the same Packet is queued for each; stream updates are
// relayed as the very bytes that arrived.
//
// Rooms are keyed by game version and name, so clients of different game versions never see each
// other's rooms. Each room keeps its players in join order (the oldest remaining one becomes
// master), its property table, and its live network objects with each object's creation message
// and latest stream keyframe and delta, which late joiners receive in creation order.
//
// With a room directory (setDirectory) the server is one of several: its lobby lists the rooms
// of every server, a new room's name is claimed in the directory before the room exists, a create
// goes to the least loaded server and a join of another server's room is answered with a
// Redirect to that server's address. A create or join marked as directed (it follows a redirect)
// is always handled here. Directory answers arrive on later turns; the client meanwhile waits.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Log.h"
#include "platform/net/Clock.h"
#include "platform/net/Protocol.h"
#include "platform/net/StreamDecoder.h"
#include "platform/net/Transport.h"
#include "server/RoomDirectory.h"
#include "server/ServerLimits.h"
#include "server/ServerMetrics.h"

namespace bm::server {

class RoomServer {
public:
    RoomServer(net::Transport& transport, net::Clock clock, ServerLimits limits = {}, Log* log = nullptr);

    // One turn: poll(timeoutMs) then endTurn().
    void serviceOnce(int timeoutMs);
    // Waits up to timeoutMs for traffic and handles what came; the output waits for endTurn().
    void poll(int timeoutMs);
    // The same with a wait in microseconds (it may return sooner, having handled nothing).
    void pollMicros(std::int64_t timeoutMicros);
    // Handles one transport event (serviceOnce's work; also the fuzz targets' entry).
    void handle(const net::TransportEvent& ev);
    // Timers (greeting timeouts, room lists) and the flush of the turn's output.
    void endTurn();
    // Tells every client the server stops, closes every connection and flushes.
    void shutdown();

    // Makes this server one of a directory's (null: alone). Set before the first turn; the
    // directory outlives the server.
    void setDirectory(RoomDirectory* directory);
    // A draining server takes no new rooms: a create fails ServiceUnavailable (with a directory
    // it goes to another server) while the rooms already here play on and can still be joined.
    void setDraining(bool on);
    bool draining() const { return draining_; }
    // Replaces the limits; what is already stored stays, later messages are held to the new ones.
    void setLimits(const ServerLimits& limits);

    ServerMetrics& metrics() { return metrics_; }
    const ServerLimits& limits() const { return limits_; }
    std::size_t roomCount() const { return rooms_.size(); }
    std::size_t peerCount() const { return peers_.size(); }

private:
    struct View {
        std::int32_t owner = 0;
        std::uint64_t order = 0;
        net::Packet created;
        net::Packet keyframe;
        net::Packet delta;
        net::StreamDecoder decoder;
    };
    struct Room;
    struct Peer {
        net::PeerId id = 0;
        bool greeted = false;
        double connectedAt = 0;
        std::string gameVersion;
        std::string nickname;
        bool inLobby = false;
        Room* room = nullptr;
        std::int32_t actor = 0;
        net::PropertyTable props;
        std::size_t objects = 0;
        std::uint64_t pending = 0;  // a create or join waiting for the directory
        double msgTokens = 0, byteTokens = 0, refilledAt = 0;
    };
    struct Room {
        std::string key;
        std::string name;
        std::string gameVersion;
        net::RoomOptionsMsg options;
        net::PropertyTable props;
        std::vector<net::PeerId> members;  // join order
        std::int32_t nextActor = 1;
        std::int32_t master = 0;
        std::map<std::int32_t, View> views;
        std::uint64_t nextOrder = 1;
    };
    struct Lobby {
        std::set<net::PeerId> members;
        bool dirty = false;
        double lastSent = -1e9;
    };
    // A create or join waiting for the directory's answer.
    struct PendingOp {
        net::PeerId peer = 0;
        net::Op op = net::Op::CreateRoom;
        std::string gameVersion;
        std::string name;
        net::RoomOptionsMsg options;
        net::PropertyTable roomProps;
        net::PropertyTable playerProps;
    };
    struct Out {
        net::PeerId peer;
        net::Channel channel;
        net::Delivery delivery;
        net::Packet packet;
    };

    void handleEvents();
    void onMessage(Peer& p, net::Channel channel, const net::Packet& packet);
    void onHello(Peer& p, net::ByteReader& r);
    void onCreate(Peer& p, net::ByteReader& r);
    void onJoin(Peer& p, net::ByteReader& r);
    void onSetProperties(Peer& p, net::ByteReader& r);
    void onInstantiate(Peer& p, net::ByteReader& r);
    void onDestroy(Peer& p, net::ByteReader& r);
    void onRpc(Peer& p, net::ByteReader& r);
    void onStream(Peer& p, const net::Packet& packet);

    void createRoom(Peer& p, const std::string& name, const net::RoomOptionsMsg& o, net::PropertyTable roomProps,
                    const net::PropertyTable& playerProps);
    void onDirectoryReply(const DirectoryReply& reply);
    void directoryTurn();
    DirectoryRoom directoryRecord(const Room& room) const;
    void roomChanged(Room& room);
    std::string generatedName(const std::string& gameVersion);
    void enterRoom(Peer& p, Room& room, bool created);
    void leaveRoom(Peer& p, bool tellLeaver);
    void leaveLobby(Peer& p);
    bool allowTraffic(Peer& p, std::size_t bytes, double now);
    void kick(Peer& p, RejectKind kind, net::ErrorCode code, const std::string& reason);
    void malformed(Peer& p, const net::ByteReader& r, const char* what);
    void send(net::PeerId to, const net::Packet& packet, net::Channel c = net::Channel::Reliable,
              net::Delivery d = net::Delivery::Reliable);
    void broadcast(Room& room, const net::Packet& packet, net::PeerId except, net::Channel c = net::Channel::Reliable,
                   net::Delivery d = net::Delivery::Reliable);
    net::Packet roomList(const std::string& gameVersion);
    Peer* peerOfActor(Room& room, std::int32_t actor);
    net::PlayerResolver resolver();
    static std::string roomKey(const std::string& gameVersion, const std::string& name);

    net::Transport& transport_;
    net::Clock clock_;
    ServerLimits limits_;
    net::CodecLimits codec_;
    Log* log_;
    ServerMetrics metrics_;
    double now_ = 0;
    std::vector<std::pair<double, std::uint64_t>> arrivals_;  // (poll time, streams relayed) this turn
    std::uint64_t relayedThisTurn_ = 0;
    std::uint64_t roomNameCounter_ = 0;
    std::unordered_map<net::PeerId, Peer> peers_;
    std::map<std::string, std::unique_ptr<Room>> rooms_;
    std::map<std::string, Lobby> lobbies_;
    std::vector<Out> out_;
    std::vector<net::TransportEvent> events_;

    RoomDirectory* directory_ = nullptr;
    bool draining_ = false;
    std::map<std::uint64_t, PendingOp> pending_;
    std::set<std::string> claiming_;      // room keys whose claim is on its way
    std::set<std::string> changedRooms_;  // room keys to publish at the end of the turn
    std::uint64_t directoryGeneration_ = 0;
    std::int64_t publishedLoad_ = -1, publishedRooms_ = -1;
    double nextWatch_ = 0;
};

}  // namespace bm::server
