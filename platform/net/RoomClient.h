#pragma once
// The room-service client: one per App, used on the App's main thread.
//
// Operations (connect, createRoom, rpc, ...) only queue work; the App calls service() once per
// frame, between frames, and every callback (the Signal members below) is raised from inside
// service(), never from another thread or from inside an operation. Outgoing traffic is handed to
// the transport settings().sendRate times per second.
//
// Lifecycle: connect(gameVersion) -> Connecting -> ConnectedToMaster (connected) -> JoinedLobby
// (joinedLobby, with autoJoinLobby) -> createRoom/joinRoom -> Joining -> Joined (createdRoom for
// the creator, then joinedRoom) -> leaveRoom -> Leaving -> JoinedLobby (leftRoom, joinedLobby).
// disconnect() -> Disconnecting -> Disconnected (disconnected).
//
// Local effects: a property write without an expected value changes the local cache at once
// (and raises the change callback at the next service()); with an expected value the cache changes
// only when the server accepts it (propertiesSetFailed otherwise). A remote call is never run
// locally: the server orders every call and sends a call to All (and one to the master client
// from the master) back to its sender too, so all clients run a view's calls in one order.
// instantiate() does not raise objectInstantiated for the caller's own call: the caller builds its
// own object. An own destroy() keeps the view addressable (knownView) until the server echoes it,
// then raises objectDestroyed; objects removed by events (their owner left, the room was left)
// raise objectDestroyed too.
//
// Several game servers (a room directory): a create or join may be answered with a Redirect to
// another server. The client follows it inside service(): it leaves the current server, connects
// to the named one, joins its lobby and sends the operation again, marked as directed, and only
// then reports the outcome (createdRoom/joinedRoom, or createFailed/joinFailed). The game sees the
// same callbacks as on one server; no connected, disconnected or joinedLobby is raised for the
// move. If the named server cannot be reached, the client goes back to the server it came from
// and reports the failure there (ServiceUnavailable with the reason). After leaving the room the
// client stays on the room's server, whose lobby lists the same rooms.
//
// Pausing the message queue (setMessageQueueRunning(false)) keeps the connection serviced but holds
// every incoming message, in order, until it runs again; the state the messages carry (players,
// properties, objects) is applied when they are delivered.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Signal.h"
#include "platform/net/Clock.h"
#include "platform/net/Player.h"
#include "platform/net/Protocol.h"
#include "platform/net/RoomTypes.h"
#include "platform/net/StreamDecoder.h"
#include "platform/net/StreamEncoder.h"
#include "platform/net/Transport.h"

namespace bm::net {

// Why a message from the server was not used. Each is counted; the first of each operation and
// reason is logged.
enum class DroppedMessage : std::uint8_t {
    Malformed,         // could not be read, or carries values out of range
    UnknownOperation,  // an operation this client does not know
    OutOfState,        // not expected now (a room event outside a room, a second greeting)
    UnknownTarget,     // names a player or an object this client does not have
    Duplicate,         // a player or object this client has already
    Stale,             // a stream update against a baseline not held, an old clock reply
    Overflow,          // past a cap on what is held
    Count
};
const char* droppedMessageName(DroppedMessage d);

struct ClientStatistics {
    std::array<std::uint64_t, static_cast<std::size_t>(DroppedMessage::Count)> dropped{};
    std::uint64_t droppedTotal() const;
    std::uint64_t droppedAs(DroppedMessage d) const { return dropped[static_cast<std::size_t>(d)]; }
};

class RoomClient {
public:
    // `transport` is this client's own host; `clock` defaults to the steady clock; `log` may be null.
    explicit RoomClient(std::unique_ptr<Transport> transport, Clock clock = {}, Log* log = nullptr);
    ~RoomClient();
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    RoomClientSettings& settings() { return settings_; }
    const RoomClientSettings& settings() const { return settings_; }

    // Connects to the address of the settings (serverAddress, else the preferred region's).
    // False when not disconnected or when no address is configured.
    bool connect(const std::string& gameVersion);
    void disconnect();
    // Pumps the transport, delivers held messages (while the queue runs) and sends what is due.
    void service();

    ClientState state() const { return state_; }
    bool isConnected() const;
    bool inRoom() const { return state_ == ClientState::Joined; }
    bool inLobby() const { return state_ == ClientState::JoinedLobby; }
    const std::string& gameVersion() const { return gameVersion_; }
    // Text of the last disconnect or failure, for the log.
    const std::string& lastError() const { return lastError_; }

    const std::vector<RoomInfo>& roomList() const { return roomList_; }
    bool createRoom(const std::string& name, const RoomOptions& options);
    bool joinRoom(const std::string& name);
    bool leaveRoom();
    const CurrentRoom* room() const { return inRoom() ? &room_ : nullptr; }

    PlayerRef localPlayer() const { return local_; }
    // Every player of the room, the local one included, in actor order.
    std::vector<PlayerRef> playerList() const;
    PlayerRef player(std::int32_t actor) const;
    PlayerRef masterClient() const;
    bool isMasterClient() const { return local_->isMasterClient(); }
    void setNickname(const std::string& nickname);

    // Writes only the named keys (NoValue removes a key). With `expected`, the write happens only
    // if every expected key holds that value on the server (NoValue: the key is absent).
    // A client writes only its own player's table; false otherwise or when not allowed now.
    bool setPlayerProperties(const PlayerRef& player, const PropertyTable& props,
                             const PropertyTable* expected = nullptr);
    bool setRoomProperties(const PropertyTable& props, const PropertyTable* expected = nullptr);

    // The server's clock in seconds, synchronised; 0 before the first contact.
    double serverTime() const;
    // The server's wall clock (Unix seconds) as told in its greeting and carried on by the local
    // steady clock; 0 while not connected, or when the server does not tell it.
    double serverWallTime() const;
    // Smoothed round-trip time to the server in milliseconds.
    int roundTripTime() const;

    // Creates a network object owned by the local player and returns its view id (0 when not in
    // a room or the object limit is reached).
    std::int32_t instantiate(const std::string& templateName, const Vector3& position, const Quaternion& rotation,
                             std::int32_t group = 0, std::vector<Value> data = {});
    bool destroy(std::int32_t viewId);
    const NetworkObject* object(std::int32_t viewId) const;
    const std::map<std::int32_t, NetworkObject>& objects() const { return objects_; }
    bool isMine(std::int32_t viewId) const;
    // A view that remote calls may address: a live network object, or one of the room's scene
    // objects (ids below kViewIdStride, which every client of the room has).
    // An own object that was destroyed here stays known until the server echoes the destroy, so
    // the calls the server ordered before it still arrive.
    bool knownView(std::int32_t viewId) const {
        return (viewId > 0 && viewId < kViewIdStride) || objects_.count(viewId) != 0 || destroying_.count(viewId) != 0;
    }
    // An own object destroyed here whose destroy the server has not echoed yet.
    bool isBeingDestroyed(std::int32_t viewId) const { return destroying_.count(viewId) != 0; }

    bool rpc(std::int32_t viewId, const std::string& method, RpcTarget target, std::vector<Value> args = {});
    // Sends the state of an own view; the latest update wins on the receivers.
    bool sendStream(std::int32_t viewId, const std::vector<Value>& values);
    // True at most sendRateOnSerialize times per second: the moment to send every own view's state.
    bool streamDue();
    // Hands what is queued to the network now rather than at the next send tick: the glue calls
    // it once it has queued a turn's stream updates, so that an update leaves when it is made.
    void sendNow();

    void setMessageQueueRunning(bool running) { queueRunning_ = running; }
    bool isMessageQueueRunning() const { return queueRunning_; }
    // The App reports going to (true) and coming back from (false) the background. While paused a
    // worker keeps the connection alive for settings().keepAliveInBackground seconds and holds what
    // arrives; after that the connection is closed (BackgroundTimeout).
    void setApplicationPaused(bool paused);

    // Callbacks (raised only from service()).
    Signal<> connected;
    Signal<DisconnectReason> disconnected;
    Signal<> joinedLobby;
    Signal<> roomListUpdated;
    Signal<> createdRoom;
    Signal<> joinedRoom;
    Signal<> leftRoom;
    Signal<ErrorCode, const std::string&> joinFailed;
    Signal<ErrorCode, const std::string&> createFailed;
    Signal<PlayerRef> playerConnected;
    Signal<PlayerRef> playerDisconnected;
    Signal<PlayerRef> masterSwitched;
    Signal<const PropertyTable&> roomPropertiesChanged;
    Signal<PlayerRef, const PropertyTable&> playerPropertiesChanged;
    // A check-and-set write was refused; the cache now holds the server's values of those keys.
    // The actor is 0 for the room's table.
    Signal<std::int32_t, const PropertyTable&> propertiesSetFailed;
    Signal<const NetworkObject&> objectInstantiated;
    Signal<std::int32_t> objectDestroyed;
    Signal<const RpcEvent&> rpcReceived;
    Signal<const StreamEvent&> streamReceived;

    CodecLimits& limits() { return limits_; }
    // The messages from the server this client could not use, by reason.
    const ClientStatistics& statistics() const { return statistics_; }
    // Held messages waiting for the queue to run (for tests and diagnostics).
    std::size_t heldMessages() const { return queue_.size(); }
    // The server this client is connected to (or connecting to), which changes when it follows a
    // redirect; empty when disconnected.
    const std::string& serverAddress() const { return address_; }

private:
    struct Held {
        Packet packet;                 // a message from the server, or
        std::function<void()> local;   // a local delivery
        std::uint64_t epoch = 0;       // room epoch a local delivery belongs to
        bool disconnect = false;       // the transport lost the peer
        bool hopLost = false;          // the peer lost was a server a redirect named
    };
    // The create or join on its way, kept so that it can be sent again after a redirect.
    struct PendingJoin {
        Op op = Op::JoinRoom;
        std::string name;
        RoomOptionsMsg options;
        PropertyTable roomProps;
    };
    // A redirect being followed.
    struct Hop {
        bool active = false;
        bool returning = false;   // the named server failed: going back to `from`
        std::string from;         // the server that sent the redirect
        ErrorCode failCode = ErrorCode::None;
        std::string failReason;
    };
    struct Outgoing {
        Channel channel;
        Delivery delivery;
        Packet packet;
    };

    // What a handler did with a message: nothing (used) or why it was dropped.
    using Outcome = std::optional<DroppedMessage>;
    static constexpr Outcome kUsed = std::nullopt;

    void handleTransport(const TransportEvent& ev, double now);
    void apply(const Held& h);
    void applyMessage(const Packet& p);
    Outcome handle(Op op, ByteReader& r, const Bytes& b);
    void dropped(Op op, DroppedMessage why);
    // One handler per operation; `r` starts after the opcode.
    Outcome onWelcome(ByteReader& r);
    Outcome onRefusal(ByteReader& r);  // Reject, Goodbye
    Outcome onJoinedLobby();
    Outcome onRedirect(ByteReader& r);
    Outcome onRoomList(ByteReader& r);
    Outcome onJoinedRoom(ByteReader& r, const Bytes& b);
    Outcome onOpFailed(ByteReader& r);
    Outcome onLeftRoom();
    Outcome onPlayerJoined(ByteReader& r);
    Outcome onPlayerLeft(ByteReader& r);
    Outcome onMasterChanged(ByteReader& r);
    Outcome onNicknameChanged(ByteReader& r);
    Outcome onPropertiesChanged(ByteReader& r);
    Outcome onPropertiesRejected(ByteReader& r);
    Outcome onInstantiated(ByteReader& r);
    Outcome onDestroyed(ByteReader& r);
    Outcome onRpcEvent(ByteReader& r);
    Outcome onStream(const Bytes& b);
    Outcome onStreamAck(ByteReader& r);
    void applyDisconnect();
    void queue(Bytes bytes, Channel ch = Channel::Reliable, Delivery d = Delivery::Reliable);
    void queueLocal(std::function<void()> fn);
    void flushOutgoing(double now, bool force);
    Outcome handleTimeReply(const Packet& p, double now);
    PlayerRef resolve(std::int32_t actor);
    PlayerResolver resolver();
    void clearRoom(bool emitDestroyed);
    // False when the actor is not in the room.
    bool removePlayer(std::int32_t actor);
    void applyProps(PropertyTable& cache, const PropertyTable& changes);
    void backToLobby();
    void followRedirect(const RedirectMsg& m);
    bool hopTo(const std::string& address);
    void hopFailed(ErrorCode code, const std::string& reason);
    // Raises the failure a redirect ended in, as a client in the lobby of the server it is on.
    void reportHopFailure();
    void resetClockSync();
    void stopKeepAlive();
    void keepAliveLoop();
    double now() const { return clock_(); }
    void logInfo(const std::string& s) { if (log_) log_->info(s); }

    std::unique_ptr<Transport> transport_;
    Clock clock_;
    Log* log_;
    RoomClientSettings settings_;
    CodecLimits limits_;

    ClientState state_ = ClientState::Disconnected;
    // Written only under ioMutex_: the keep-alive worker reads them.
    PeerId peer_ = 0;
    bool transportUp_ = false;
    std::string gameVersion_;
    std::string lastError_;
    DisconnectReason pendingReason_ = DisconnectReason::None;
    bool inLobbyOnServer_ = false;
    std::string address_;
    PendingJoin pendingJoin_;
    Hop hop_;
    bool quietLobby_ = false;  // the next JoinedLobby belongs to a redirect and raises nothing

    std::vector<RoomInfo> roomList_;
    CurrentRoom room_;
    PlayerRef local_;
    std::map<std::int32_t, PlayerRef> players_;
    std::map<std::int32_t, PlayerRef> departed_;
    std::int32_t masterActor_ = 0;
    std::uint64_t epoch_ = 0;
    std::map<std::int32_t, NetworkObject> objects_;
    std::set<std::int32_t> destroying_;  // own destroys the server has not echoed yet
    // The stream of an own view: its updates travel unreliably, and a keyframe is repeated (with the
    // newer values) until every other member of the room holds its baseline.
    struct OwnStream {
        StreamEncoder encoder{Delivery::Unreliable};
        std::map<std::int32_t, std::uint32_t> held;  // per actor, the newest baseline acknowledged
        Packet lastKeyframe;                          // while the baseline is not settled
        double sentAt = 0.0;                          // when an update last left
    };
    bool everyoneHolds(const OwnStream& s) const;
    void repeatUnheldKeyframes(double now);
    std::map<std::int32_t, OwnStream> ownStreams_;
    std::map<std::int32_t, StreamDecoder> decoders_;
    std::int32_t nextViewNumber_ = 1;
    // Own plain writes still on their way to the server, per (table, key): until the last one is
    // echoed, values for that key from the server are older than the local one and are skipped.
    std::map<std::pair<std::int32_t, std::string>, int> pendingWrites_;

    ClientStatistics statistics_;
    std::set<std::pair<std::uint8_t, std::uint8_t>> loggedDrops_;  // (operation, reason) logged once

    std::deque<Held> queue_;
    std::vector<Outgoing> outbox_;
    bool queueRunning_ = true;

    // Clock synchronisation: offset of the server clock to ours, from the quickest recent replies.
    double welcomeServerTime_ = 0.0, welcomeAt_ = 0.0;
    double welcomeWallTime_ = 0.0;  // 0: not told
    bool synced_ = false;
    std::deque<std::pair<double, double>> samples_;  // (rtt s, offset s)
    double offset_ = 0.0;
    double rttMs_ = 0.0;
    double nextTimeRequest_ = 0.0;
    int timeRequestsSent_ = 0;
    double nextFlush_ = 0.0;
    double nextStream_ = 0.0;

    // Background keep-alive: the worker owns the transport while the App is paused.
    std::mutex ioMutex_;
    std::condition_variable wake_;
    std::thread keepAlive_;
    bool paused_ = false;
    bool stopKeepAlive_ = false;
    bool backgroundExpired_ = false;
    double pausedAt_ = 0.0;
    std::vector<TransportEvent> background_;
};

}  // namespace bm::net
