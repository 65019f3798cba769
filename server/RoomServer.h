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
//
// Memory (ServerLimits' budget): before a turn's output goes to the transport, a client whose
// unacknowledged output would pass its queue budget is disconnected (its part of the turn is
// dropped, the Reject goes out alone); every tenth of a second, while all queues together pass
// their budget, the largest is dropped at once. A room's buffered state (objects with a reserve
// for their stream state, room and player properties) and the room list have caps too: a write
// that would pass one is refused with LimitExceeded and the writer stays. Creates, joins and
// leaves have their own rate per client, so a join's replay of a room's objects cannot be
// repeated faster than the room could be joined honestly.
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
#include "server/LogLimiter.h"
#include "server/Directory.h"
#include "server/RoomObserver.h"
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
    void setDirectory(Directory* directory);
    // A draining server takes no new rooms: a create fails ServiceUnavailable (with a directory
    // it goes to another server) while the rooms already here play on and can still be joined.
    void setDraining(bool on);
    bool draining() const { return draining_; }
    // Replaces the limits; what is already stored stays, later messages are held to the new ones.
    void setLimits(const ServerLimits& limits);
    // Shows every room's relayed traffic to `observer` (null: none). Set before the first turn;
    // the observer outlives the server.
    void setObserver(RoomObserver* observer) { observer_ = observer; }
    // What a client joining the room now would learn of it, as messages its members were sent:
    // a PlayerJoined per player, the master, the room's properties, then every live object in
    // creation order with its kept calls, and the objects' latest stream state. Empty when no
    // room has the key.
    std::vector<net::Packet> roomSnapshot(const std::string& key) const;
    // A client's output goes to the transport at most once per this many seconds (0: every
    // turn): fewer, fuller datagrams for at most this much more latency. Output for a client that
    // got nothing for as long goes at the end of the turn as before.
    void setFlushInterval(double seconds) { flushInterval_ = seconds > 0 ? seconds : 0; }
    // Output waiting for its client's next flush (messages).
    std::size_t heldOutput() const { return held_.size(); }

    ServerMetrics& metrics() { return metrics_; }
    const ServerLimits& limits() const { return limits_; }
    std::size_t roomCount() const { return rooms_.size(); }
    std::size_t peerCount() const { return peers_.size(); }
    // What all rooms buffer now (bytes as ServerLimits counts them).
    std::size_t roomStateBytes() const { return roomsStateBytes_; }
    // The actor numbers a room hands out: the largest leaves a client room for its view ids.
    static constexpr std::int32_t kMaxActor = INT32_MAX / net::kViewIdStride - 1;

private:
    struct View {
        std::int32_t owner = 0;
        std::uint64_t order = 0;
        std::size_t reserved = 0;  // what the object counts against its room's state
        net::Packet created;
        net::Packet keyframe;
        net::Packet delta;
        net::StreamDecoder decoder;
        // Per receiving actor, the stream baseline whose acknowledgement went on to the owner.
        std::map<std::int32_t, std::uint32_t> acknowledged;
        // The calls to AllBuffered, in order, with their callers: a late joiner gets them after
        // the creation. Their bytes count in `reserved`.
        std::vector<std::pair<std::int32_t, net::Packet>> buffered;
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
        double roomOpTokens = 0, roomOpAt = 0;
        double idleSince = 0;  // greeted and in neither the lobby nor a room since then
        std::size_t turnBytes = 0;  // output queued this turn
        double flushedAt = -1e9;    // when its output last went to the transport (with a flush interval)
        std::uint64_t flushTurn = 0;  // the turn flushedAt was decided for
        bool flushing = false;        // its output goes this turn
        std::size_t queued = 0;     // the transport's queue for it, as last read, plus what went since
        double queueReadAt = -1e9;
        std::size_t propsBytes = 0;  // what its player table counts against its room's state
        // Keyframes of its own objects that overtook their creation (the stream channel is not
        // ordered with the other), applied when the creation arrives; at most kEarlyKeyframes.
        std::vector<std::pair<std::int32_t, net::Packet>> earlyKeyframes;
    };
    static constexpr std::size_t kEarlyKeyframes = 8;
    struct Room {
        std::uint64_t serial = 0;  // never reused by this server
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
        std::size_t stateBytes = 0;  // objects, room properties and the players' properties
        std::size_t propsBytes = 0;  // the room properties' part of it
        std::size_t listBytes = 0;   // its entry in the room list (0 when not listed)
    };
    struct Lobby {
        std::map<net::PeerId, std::uint64_t> members;  // the version of the list each last got
        std::uint64_t version = 1;                     // grows with each change of the list
        double lastSent = -1e9;
        std::size_t listBytes = 0;  // the listed rooms' entries of this server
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
        double arrived = 0;  // with a flush interval: when the relayed stream it copies arrived
    };

    void handleEvents();
    void onMessage(Peer& p, net::Channel channel, const net::Packet& packet);
    void onHello(Peer& p, net::ByteReader& r);
    void onCreate(Peer& p, net::ByteReader& r);
    void onJoin(Peer& p, net::ByteReader& r);
    void onSetProperties(Peer& p, net::ByteReader& r);
    // A room write by a client other than the master that names a master-only key: refused
    // (counted, Forbidden); true when refused.
    bool refuseMasterOnly(Peer& p, const net::PropertyTable& props);
    void onInstantiate(Peer& p, net::ByteReader& r);
    void onDestroy(Peer& p, net::ByteReader& r);
    void onRpc(Peer& p, net::ByteReader& r);
    void keepForJoiners(Peer& p, View& v, const net::Packet& call);
    void onStream(Peer& p, const net::Packet& packet);
    void onStreamAck(Peer& p, net::ByteReader& r);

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
    void becameIdle(Peer& p);
    bool allowTraffic(Peer& p, std::size_t bytes, double now);
    bool allowRoomOp(Peer& p);
    void kick(Peer& p, RejectKind kind, net::ErrorCode code, const std::string& reason);
    void dropOutput(net::PeerId peer);
    void enforceQueues();
    // Hands the turn's output to the transport (with a flush interval, only that of the clients
    // whose flush is due) and flushes.
    void flushOutput();
    void sendRoomLists();
    void timers();
    std::int32_t nextActor(Room& room);
    // Bytes a table entry counts against room state, and a listed room's entry in the room list.
    static std::size_t entryBytes(const std::string& key, const Value& v);
    static std::size_t tableBytes(const net::PropertyTable& t);
    std::size_t listEntryBytes(const Room& room, const net::PropertyTable* props) const;
    std::size_t viewReserve(const net::Packet& created) const;
    bool roomStateAllows(const Room& room, std::size_t more) const;
    void addRoomState(Room& room, std::ptrdiff_t delta);
    void refuse(Peer& p, net::Op op, RefusalKind kind, const std::string& reason);
    std::string shownNickname(const std::string& nick) const;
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
    std::vector<Out> held_;  // output waiting for its client's next flush, in order
    double flushInterval_ = 0;
    std::uint64_t turn_ = 0;
    std::vector<net::TransportEvent> events_;
    LogLimiter logLimiter_;
    std::size_t roomsStateBytes_ = 0;
    double nextTimers_ = 0, nextQueueCheck_ = 0;
    std::set<net::PeerId> closing_;  // kicked, until the transport reports them gone

    Directory* directory_ = nullptr;
    bool draining_ = false;
    std::map<std::uint64_t, PendingOp> pending_;
    std::set<std::string> claiming_;      // room keys whose claim is on its way
    std::set<std::string> changedRooms_;  // room keys to publish at the end of the turn
    std::uint64_t directoryGeneration_ = 0;
    std::int64_t publishedLoad_ = -1, publishedRooms_ = -1;
    double nextWatch_ = 0;
    RoomObserver* observer_ = nullptr;
    std::uint64_t nextRoomSerial_ = 1;
};

}  // namespace bm::server
