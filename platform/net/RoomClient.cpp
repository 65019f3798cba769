/*
 * Runs the client side of the room protocol as a state machine over a Transport: it connects,
 * enters a lobby, creates or joins a room, and mirrors that room's players, properties and
 * objects. service() drives it: it polls the transport, turns events into held items, applies them
 * in order and flushes what waits to be sent. Operations check state_, put a message in outbox_
 * and leave the outcome to a later server message, whose handler updates the mirror and emits a
 * signal. While the application is paused a worker thread polls instead, so the transport and the
 * peer fields are shared under ioMutex_.
 */
#include "platform/net/RoomClient.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace bm::net {

namespace {

// Only streams are given up at this size: a later update replaces a lost one, while a lost room
// event would leave the mirrored room wrong.
constexpr std::size_t kMaxHeld = 100000;        // held messages beyond this drop streams
// Past this number resolve() still returns a Player for an unknown actor, but a new one each time,
// so two such references no longer compare equal.
constexpr std::size_t kMaxDeparted = 4096;      // remembered Player objects of absent actors
// A decoder is made for a view id before its object is known, so this bounds the memory that
// unknown ids can take. Ids that already have a decoder go on working at the limit.
constexpr std::size_t kMaxStreamBaselines = 4096;
// Once requests go out about one second apart, the window spans roughly the last eight seconds,
// after which even the quickest old sample gives way.
constexpr std::size_t kTimeSamples = 8;
constexpr std::size_t kMaxDestroying = 4096;    // own destroys waiting for the server's echo

}  // namespace

// The "?" is reached only by a value outside the listed states, such as one cast from a number.
const char* clientStateName(ClientState s) {
    switch (s) {
        case ClientState::Disconnected: return "Disconnected";
        case ClientState::Connecting: return "Connecting";
        case ClientState::ConnectedToMaster: return "ConnectedToMaster";
        case ClientState::JoinedLobby: return "JoinedLobby";
        case ClientState::Joining: return "Joining";
        case ClientState::Joined: return "Joined";
        case ClientState::Leaving: return "Leaving";
        case ClientState::Disconnecting: return "Disconnecting";
    }
    return "?";
}

const char* disconnectReasonName(DisconnectReason r) {
    switch (r) {
        case DisconnectReason::None: return "none";
        case DisconnectReason::ClientRequest: return "client request";
        case DisconnectReason::ServerShutdown: return "server shutdown";
        case DisconnectReason::ConnectionLost: return "connection lost";
        case DisconnectReason::ConnectFailed: return "connect failed";
        case DisconnectReason::Rejected: return "rejected";
        case DisconnectReason::Kicked: return "kicked";
        case DisconnectReason::BackgroundTimeout: return "background timeout";
        case DisconnectReason::InvalidAddress: return "invalid address";
    }
    return "?";
}

// Count names no reason, so it ends in the same "?" as a value outside the enum.
const char* droppedMessageName(DroppedMessage d) {
    switch (d) {
        case DroppedMessage::Malformed: return "malformed";
        case DroppedMessage::UnknownOperation: return "unknown operation";
        case DroppedMessage::OutOfState: return "not expected now";
        case DroppedMessage::UnknownTarget: return "names a player or object not here";
        case DroppedMessage::Duplicate: return "already here";
        case DroppedMessage::Stale: return "stale";
        case DroppedMessage::Overflow: return "too many held";
        case DroppedMessage::Count: break;
    }
    return "?";
}

std::uint64_t ClientStatistics::droppedTotal() const {
    std::uint64_t n = 0;
    for (auto d : dropped) n += d;
    return n;
}

// local_ is made once and stays the same Player through all rooms and connections, so references
// to it remain valid. Actor number 0 means it is in no room. An empty clock is replaced by the
// steady clock.
RoomClient::RoomClient(std::unique_ptr<Transport> transport, Clock clock, Log* log)
    : transport_(std::move(transport)), clock_(clock ? std::move(clock) : steadyClock()), log_(log) {
    local_ = std::make_shared<Player>(0, "", true);
}

// The worker is joined first because it uses the transport and the mutex. After that no other
// thread of this client is left, so the transport is used here without the lock.
RoomClient::~RoomClient() {
    stopKeepAlive();
    if (peer_ && transportUp_) {
        transport_->disconnect(peer_);
        transport_->flush();
    }
}

// Joining counts as connected even while the client moves between two servers and has no working
// link for a moment.
bool RoomClient::isConnected() const {
    switch (state_) {
        case ClientState::ConnectedToMaster:
        case ClientState::JoinedLobby:
        case ClientState::Joining:
        case ClientState::Joined:
        case ClientState::Leaving: return true;
        default: return false;
    }
}

// True means only that an attempt has begun; the outcome comes later through the connected or
// disconnected signal. A configured serverAddress wins over the address of the preferred region.
bool RoomClient::connect(const std::string& gameVersion) {
    if (state_ != ClientState::Disconnected) return false;
    std::string address = settings_.serverAddress;
    if (address.empty()) {
        auto it = settings_.regionAddresses.find(settings_.preferredRegion);
        if (it != settings_.regionAddresses.end()) address = it->second;
    }
    if (address.empty()) {
        lastError_ = "no server address configured for region '" + settings_.preferredRegion + "'";
        logInfo(lastError_);
        return false;
    }
    std::lock_guard io(ioMutex_);
    transport_->setPeerTimeout(settings_.peerTimeoutMs);
    PeerId peer = transport_->connect(address);
    if (peer == 0) {
        lastError_ = "unusable server address '" + address + "'";
        logInfo(lastError_);
        return false;
    }
    peer_ = peer;
    transportUp_ = false;
    address_ = address;
    hop_ = Hop{};
    quietLobby_ = false;
    gameVersion_ = gameVersion;
    pendingReason_ = DisconnectReason::None;
    lastError_.clear();
    state_ = ClientState::Connecting;
    resetClockSync();
    return true;
}

// An offset measured against one server's clock says nothing about another's, so each new
// connection, a hop included, starts without samples. Until the first reply, serverTime() goes by
// the last Welcome.
void RoomClient::resetClockSync() {
    synced_ = false;
    samples_.clear();
    rttMs_ = 0.0;
    timeRequestsSent_ = 0;
}

void RoomClient::followRedirect(const RedirectMsg& m) {
    hop_ = Hop{};
    hop_.active = true;
    // Saved before hopTo() overwrites address_, because a failed move leads back here.
    hop_.from = address_;
    logInfo("room service: '" + pendingJoin_.name + "' is served by " + m.address + "; moving there");
    if (!hopTo(m.address)) hopFailed(ErrorCode::ServiceUnavailable, "unusable server address '" + m.address + "'");
}

// Returns whether the transport accepted the address, not whether a server answers there; that
// shows later as a Connected or Disconnected event. Once peer_ holds the new id, handleTransport()
// ignores late events of the old connection.
bool RoomClient::hopTo(const std::string& address) {
    std::lock_guard io(ioMutex_);
    // What was queued for the old server means nothing to the new one.
    outbox_.clear();
    if (peer_) {
        transport_->disconnect(peer_);
        transport_->flush();
    }
    peer_ = transport_->connect(address);
    transportUp_ = false;
    inLobbyOnServer_ = false;
    address_ = address;
    resetClockSync();
    return peer_ != 0;
}

// The first failure turns the client around: its code and reason are kept, state_ stays Joining,
// and onWelcome() reports the failure once the first server has greeted the client again. A
// failure on the way back, or an unusable return address, reports the kept failure at once and
// disconnects; the arguments of that second call serve only the log.
void RoomClient::hopFailed(ErrorCode code, const std::string& reason) {
    logInfo("room service: " + reason);
    bool wasReturning = hop_.returning;
    if (!wasReturning) {
        hop_.returning = true;
        hop_.failCode = code;
        hop_.failReason = reason;
        if (hopTo(hop_.from)) return;
    }
    // Not even the server the client came from answers: the failure, then the disconnect.
    reportHopFailure();
    if (state_ != ClientState::Disconnected) applyDisconnect();
}

// The hop is copied and reset, and the state set, before the signal goes out. A handler may
// therefore create or join again at once, since both operations accept ConnectedToMaster and start
// without an old hop.
void RoomClient::reportHopFailure() {
    Hop h = hop_;
    hop_ = Hop{};
    state_ = ClientState::ConnectedToMaster;
    lastError_ = h.failReason;
    if (pendingJoin_.op == Op::CreateRoom) createFailed.emit(h.failCode, h.failReason);
    else joinFailed.emit(h.failCode, h.failReason);
}

// Only begins the close. The state stays Disconnecting until service() applies the transport's
// event, and pendingReason_ makes applyDisconnect() report a client request instead of a lost
// connection.
void RoomClient::disconnect() {
    if (state_ == ClientState::Disconnected || state_ == ClientState::Disconnecting) return;
    state_ = ClientState::Disconnecting;
    pendingReason_ = DisconnectReason::ClientRequest;
    // The rooms of a connection being closed can no longer be joined; a list read now must not
    // offer them.
    roomList_.clear();
    std::lock_guard io(ioMutex_);
    // Forced, so that messages queued just before, such as a LeaveRoom, leave ahead of the close
    // without waiting for a send tick.
    flushOutgoing(now(), true);
    transport_->disconnect(peer_);
    transport_->flush();
}

// Sends nothing by itself: the packets gathered until the next flush leave together, in the order
// they were queued.
void RoomClient::queue(Bytes bytes, Channel ch, Delivery d) { outbox_.push_back({ch, d, makePacket(std::move(bytes))}); }

// Announces the client's own change through the same queue as the server's messages, so handlers
// run from service() and not inside the setter that made the change. The epoch ties the call to
// the present room.
void RoomClient::queueLocal(std::function<void()> fn) {
    Held h;
    h.local = std::move(fn);
    h.epoch = epoch_;
    queue_.push_back(std::move(h));
}

// The caller holds ioMutex_. `force` skips only the tick test; the next tick is still moved.
void RoomClient::flushOutgoing(double t, bool force) {
    if (!force && t < nextFlush_) return;
    double period = 1.0 / std::max(1.0, settings_.sendRate);
    // Keeps an even grid after small delays and skips missed ticks after long ones. At 20 sends a
    // second the period is 0.05: with a tick due at 1.00, a call at 1.01 gives max(1.05, 1.035) =
    // 1.05, and a call at 1.20 gives max(1.05, 1.225) = 1.225 instead of a burst of overdue ticks.
    nextFlush_ = std::max(nextFlush_ + period, t + period * 0.5);
    // Without a working link the messages are discarded, so none of them can reach a later
    // connection where it would make no sense.
    if (!peer_ || !transportUp_) {
        outbox_.clear();
        return;
    }
    // Reads as (synced_ or a request was sent) ? due : false. Nothing is asked before the Welcome,
    // because onWelcome() sends the first request and so makes the count nonzero.
    if (synced_ || timeRequestsSent_ > 0 ? t >= nextTimeRequest_ : false) {
        // Stamped here, at the moment it leaves, so the queueing delay does not count as latency.
        // On a lane of its own: it needs no order, and a resend of it must not hold calls back.
        outbox_.push_back({callLane(0), Delivery::Reliable, makePacket(encodeTime(Op::TimeRequest, t, 0))});
        ++timeRequestsSent_;
        // The Welcome's request counts as number 1. Numbers 2 to 7 put the next one 0.25 s later
        // and number 8 onward 1 s later, so the eight samples are asked for within about two
        // seconds.
        nextTimeRequest_ = t + (timeRequestsSent_ < 8 ? 0.25 : 1.0);
    }
    for (auto& o : outbox_) transport_->send(peer_, o.channel, o.delivery, o.packet);
    outbox_.clear();
    transport_->flush();
}

// The lock covers only the exchange with the transport. Events are handled after it is released,
// because signal handlers run from there and may call operations that take the lock themselves.
void RoomClient::service() {
    std::vector<TransportEvent> events;
    bool expired = false;
    {
        std::lock_guard io(ioMutex_);
        // What the worker collected during a pause is older than what poll() adds now, so it must
        // come first to keep the messages in order.
        events.swap(background_);
        expired = std::exchange(backgroundExpired_, false);
        transport_->poll(events, 0);
    }
    double t = now();
    for (auto& ev : events) handleTransport(ev, t);
    // Queued behind the messages that arrived before the time ran out, so those are still applied
    // before the disconnect.
    if (expired && state_ != ClientState::Disconnected) {
        Held h;
        h.disconnect = true;
        queue_.push_back(std::move(h));
    }
    // queueRunning_ is tested before each item, so a handler that stops the queue leaves the rest
    // for a later call. An item is moved out and removed before it is applied, because handlers
    // may add to the queue meanwhile.
    while (queueRunning_ && !queue_.empty()) {
        Held h = std::move(queue_.front());
        queue_.pop_front();
        apply(h);
    }
    // Runs after the queue, so acknowledgements that were just applied already count and can spare
    // a repeat.
    repeatUnheldKeyframes(now());
    std::lock_guard io(ioMutex_);
    flushOutgoing(now(), false);
}

void RoomClient::repeatUnheldKeyframes(double t) {
    if (state_ != ClientState::Joined) return;
    // A view that stopped sending (hidden, disabled) before every member held its last keyframe:
    // that keyframe goes again, or a member that lost it would keep an old text. Only once the view
    // has missed its send tick, so a view that sends on time never has an old update repeated.
    const double wait = 1.5 / std::max(0.1, settings_.sendRateOnSerialize);
    for (auto& [id, s] : ownStreams_) {
        // lastKeyframe is empty when the latest update was not a keyframe, so such a view is never
        // repeated. Setting sentAt below makes a further repeat wait the full time again.
        if (!s.lastKeyframe || t - s.sentAt < wait || everyoneHolds(s)) continue;
        outbox_.push_back({Channel::Stream, Delivery::Unreliable, s.lastKeyframe});
        s.sentAt = t;
    }
}

// Mostly turns transport events into held items and leaves their effect to apply(), so a link that
// ends takes its place behind the messages received before it. Events of a peer other than the
// current one belong to a connection already given up.
void RoomClient::handleTransport(const TransportEvent& ev, double t) {
    if (ev.peer != peer_ || peer_ == 0) return;
    switch (ev.type) {
        case TransportEvent::Type::Connected: {
            HelloMsg hello;
            hello.appId = settings_.appId;
            // A game version "1.0" with an app version "7" is sent as "1.0_7"; with no app version
            // it is sent as it stands.
            hello.gameVersion = settings_.appVersion.empty() ? gameVersion_ : gameVersion_ + "_" + settings_.appVersion;
            hello.nickname = local_->nickname_;
            std::lock_guard io(ioMutex_);
            transportUp_ = true;
            // Goes straight to the transport and past the outbox, since the Hello has to open the
            // connection before any other message.
            transport_->send(peer_, Channel::Reliable, Delivery::Reliable, makePacket(encodeHello(hello)));
            transport_->flush();
            break;
        }
        case TransportEvent::Type::Disconnected: {
            Held h;
            // Losing the link during a move is a failure of the move, not the end of the session.
            // The choice is made here but tested again in apply(), as messages queued earlier may
            // have ended the move by then.
            if (hop_.active && state_ == ClientState::Joining) h.hopLost = true;
            else h.disconnect = true;
            queue_.push_back(std::move(h));
            // The keep-alive worker reads both under the lock.
            std::lock_guard io(ioMutex_);
            transportUp_ = false;
            peer_ = 0;
            break;
        }
        case TransportEvent::Type::Received: {
            if (!ev.data || ev.data->empty()) return dropped(Op{0}, DroppedMessage::Malformed);
            auto op = static_cast<Op>((*ev.data)[0]);
            // Answered here and not through the queue: time spent waiting there, or while the
            // queue is stopped, would be counted as latency.
            if (op == Op::TimeReply) {
                if (const auto drop = handleTimeReply(ev.data, t)) dropped(op, *drop);
                return;
            }
            if (queue_.size() >= kMaxHeld && op == Op::Stream) return dropped(op, DroppedMessage::Overflow);
            Held h;
            h.packet = ev.data;
            queue_.push_back(std::move(h));
            break;
        }
    }
}

// Estimates the server clock by taking the server's stamp as made halfway through the round trip.
// Sent at 10.00, answered with 500.00 and received at 10.10: the round trip is 0.10 and the offset
// 500.00 + 0.05 - 10.10 = 489.95, so serverTime() gives 500.05 at that moment.
RoomClient::Outcome RoomClient::handleTimeReply(const Packet& p, double t) {
    ByteReader r(p->data() + 1, p->size() - 1);
    double sent = r.f64();
    double server = r.f64();
    // `sent` is this client's own stamp coming back, so it cannot lie in the future. A negative
    // round trip would also win the search for the smallest one below.
    if (!r.finish() || !std::isfinite(sent) || !std::isfinite(server) || sent > t) return DroppedMessage::Malformed;
    double rtt = t - sent;
    if (rtt > 10.0) return DroppedMessage::Stale;
    double offset = server + rtt / 2 - t;
    samples_.emplace_back(rtt, offset);
    if (samples_.size() > kTimeSamples) samples_.pop_front();
    // The reply that came back quickest says the most about the clock: its error is at most half
    // its round trip.
    auto best = std::min_element(samples_.begin(), samples_.end());
    offset_ = best->second;
    synced_ = true;
    // The first sample is taken whole, as 0 stands for no measurement. Later ones count for a
    // fifth: 100 ms followed by a reply of 50 ms gives 90 ms.
    rttMs_ = rttMs_ == 0.0 ? rtt * 1000.0 : rttMs_ * 0.8 + rtt * 1000.0 * 0.2;
    return kUsed;
}

// Uses the measured offset once there is one. Before that it carries the Welcome's time forward on
// the local clock, which lags by the time that message travelled, and before any Welcome it
// returns 0.
double RoomClient::serverTime() const {
    double t = now();
    if (synced_) return t + offset_;
    if (welcomeAt_ > 0.0) return welcomeServerTime_ + (t - welcomeAt_);
    return 0.0;
}

// 0 means unknown: no Welcome yet, no plausible wall time in it, or no connection now.
// serverTime(), by contrast, keeps running after a disconnect.
double RoomClient::serverWallTime() const {
    if (welcomeWallTime_ <= 0.0 || welcomeAt_ <= 0.0 || state_ == ClientState::Disconnected) return 0.0;
    return welcomeWallTime_ + (now() - welcomeAt_);
}

int RoomClient::roundTripTime() const { return static_cast<int>(std::lround(rttMs_)); }

// Never returns null, unlike player(). An actor who has left, or has not been announced yet, gets
// a Player that is not in the room, and it is remembered so that later mentions give the same
// object.
PlayerRef RoomClient::resolve(std::int32_t actor) {
    if (actor == local_->actor_ && actor != 0) return local_;
    auto it = players_.find(actor);
    if (it != players_.end()) return it->second;
    auto d = departed_.find(actor);
    if (d != departed_.end()) return d->second;
    auto p = std::make_shared<Player>(actor, "", false);
    if (departed_.size() < kMaxDeparted) departed_[actor] = p;
    return p;
}

// The function holds a bare pointer to this client, so it must not outlive it.
PlayerResolver RoomClient::resolver() {
    return [this](std::int32_t actor) { return resolve(actor); };
}

void RoomClient::apply(const Held& h) {
    if (h.local) {
        // clearRoom() raises epoch_, so an announcement queued in a room that has since been left
        // is skipped and cannot appear in the next one.
        if (h.epoch == epoch_) h.local();
        return;
    }
    if (h.hopLost) {
        if (hop_.active && state_ == ClientState::Joining) {
            hopFailed(ErrorCode::ServiceUnavailable,
                      hop_.returning ? hop_.failReason : "could not reach the room's server " + address_);
            return;
        }
        applyDisconnect();
        return;
    }
    if (h.disconnect) {
        applyDisconnect();
        return;
    }
    if (h.packet) applyMessage(h.packet);
}

// The one way into Disconnected after a connection attempt has begun; a second call does nothing.
// All fields are reset before the signal goes out, so a handler may call connect() right away.
void RoomClient::applyDisconnect() {
    if (state_ == ClientState::Disconnected) return;
    DisconnectReason reason = pendingReason_;
    // Worked out while state_ still tells whether the connection was ever greeted: failing in
    // Connecting is a failed connect, failing later a lost connection.
    if (reason == DisconnectReason::None)
        reason = state_ == ClientState::Connecting ? DisconnectReason::ConnectFailed : DisconnectReason::ConnectionLost;
    // The objects go without an objectDestroyed for each; the disconnected signal stands for all
    // of them.
    clearRoom(false);
    {
        std::lock_guard io(ioMutex_);
        // peer_ is still set when the end was decided on this side, for example after a refusal.
        // After the transport's own event it is already 0.
        if (peer_) transport_->disconnect(peer_);
        peer_ = 0;
        transportUp_ = false;
    }
    state_ = ClientState::Disconnected;
    address_.clear();
    hop_ = Hop{};
    quietLobby_ = false;
    roomList_.clear();
    inLobbyOnServer_ = false;
    outbox_.clear();
    pendingReason_ = DisconnectReason::None;
    // A more exact text, such as the server's reason for a refusal, is kept.
    if (lastError_.empty()) lastError_ = disconnectReasonName(reason);
    logInfo(std::string("room service disconnected: ") + disconnectReasonName(reason));
    disconnected.emit(reason);
}

// A none value deletes its key: {a: 1, b: 2} changed by {a: none, c: 3} becomes {b: 2, c: 3}.
void RoomClient::applyProps(PropertyTable& cache, const PropertyTable& changes) {
    for (auto& [k, v] : changes) {
        if (isNone(v)) cache.erase(k);
        else cache[k] = v;
    }
}

// Empties the mirror of the room. local_ keeps its nickname and properties, since the next create
// or join sends them.
void RoomClient::clearRoom(bool emitDestroyed) {
    std::vector<std::int32_t> ids;
    for (auto& [id, o] : objects_) ids.push_back(id);
    // Own destroys still waiting for their echo are included, because after this no echo will be
    // matched and their signal would be missing.
    ids.insert(ids.end(), destroying_.begin(), destroying_.end());
    objects_.clear();
    destroying_.clear();
    ownStreams_.clear();
    decoders_.clear();
    // Callers may still hold these players, so their flags must say that they are no longer in the
    // room.
    for (auto& [actor, p] : players_) {
        p->inRoom_ = false;
        p->master_ = false;
    }
    players_.clear();
    departed_.clear();
    local_->inRoom_ = false;
    local_->master_ = false;
    local_->actor_ = 0;
    masterActor_ = 0;
    room_ = CurrentRoom{};
    pendingWrites_.clear();
    ++epoch_;
    // Comes last, so a handler that looks up any object of the room finds it already gone.
    if (emitDestroyed)
        for (auto id : ids) objectDestroyed.emit(id);
}

// inLobbyOnServer_ is kept while state_ is Joining, so a failed create or join returns to the
// lobby if the server still has the client there.
void RoomClient::backToLobby() {
    state_ = inLobbyOnServer_ ? ClientState::JoinedLobby : ClientState::ConnectedToMaster;
}

// Removes the player's objects first and then the player. A handler of objectDestroyed therefore
// still finds the owner in the room, and one of playerDisconnected finds none of its objects.
bool RoomClient::removePlayer(std::int32_t actor) {
    auto it = players_.find(actor);
    if (it == players_.end()) return false;
    // A reference of its own, because the map entry is erased below while the signal still needs
    // the player.
    PlayerRef p = it->second;
    // The ids are gathered first: erasing inside the loop over objects_ would break it, and
    // handlers may change the map as well.
    std::vector<std::int32_t> gone;
    for (auto& [id, o] : objects_)
        if (o.owner == p) gone.push_back(id);
    for (auto id : gone) {
        objects_.erase(id);
        decoders_.erase(id);
        objectDestroyed.emit(id);
    }
    players_.erase(it);
    p->inRoom_ = false;
    p->master_ = false;
    // A property or a call that names the player later still resolves to the same object.
    if (departed_.size() < kMaxDeparted) departed_[actor] = p;
    playerDisconnected.emit(p);
    return true;
}

// The packet is never empty here, as handleTransport() drops empty ones. Reading b[0] and taking
// one from the size depend on that.
void RoomClient::applyMessage(const Packet& packet) {
    const Bytes& b = *packet;
    ByteReader r(b.data() + 1, b.size() - 1);
    const auto op = static_cast<Op>(b[0]);
    if (const auto drop = handle(op, r, b)) dropped(op, *drop);
}

// The first switch serves messages about the connection, whose handlers judge the state themselves
// where it matters. Room events leave it to pass one common state test and are dispatched by the
// second switch, so a new room event has to be added to both.
RoomClient::Outcome RoomClient::handle(Op op, ByteReader& r, const Bytes& b) {
    switch (op) {
        case Op::Welcome: return onWelcome(r);
        case Op::Reject:
        case Op::Goodbye: return onRefusal(r);
        case Op::JoinedLobby: return onJoinedLobby();
        case Op::Redirect: return onRedirect(r);
        case Op::RoomList: return onRoomList(r);
        case Op::JoinedRoom: return onJoinedRoom(r, b);
        case Op::OpFailed: return onOpFailed(r);
        case Op::LeftRoom: return onLeftRoom();
        case Op::PlayerJoined:
        case Op::PlayerLeft:
        case Op::MasterChanged:
        case Op::NicknameChanged:
        case Op::PropertiesChanged:
        case Op::PropertiesRejected:
        case Op::Instantiated:
        case Op::Destroyed:
        case Op::RpcEvent:
        case Op::Stream:
        case Op::StreamAck: break;
        default: return DroppedMessage::UnknownOperation;
    }
    // Room events: only in a room (or while leaving it, until the server says it is left).
    if (state_ != ClientState::Joined && state_ != ClientState::Leaving) return DroppedMessage::OutOfState;
    switch (op) {
        case Op::PlayerJoined: return onPlayerJoined(r);
        case Op::PlayerLeft: return onPlayerLeft(r);
        case Op::MasterChanged: return onMasterChanged(r);
        case Op::NicknameChanged: return onNicknameChanged(r);
        case Op::PropertiesChanged: return onPropertiesChanged(r);
        case Op::PropertiesRejected: return onPropertiesRejected(r);
        case Op::Instantiated: return onInstantiated(r);
        case Op::Destroyed: return onDestroyed(r);
        case Op::RpcEvent: return onRpcEvent(r);
        case Op::Stream: return onStream(b);
        case Op::StreamAck: return onStreamAck(r);
        default: return DroppedMessage::UnknownOperation;
    }
}

// Counts before it looks at the log, so the statistics include every drop, also those that are not
// written.
void RoomClient::dropped(Op op, DroppedMessage why) {
    ++statistics_.dropped[static_cast<std::size_t>(why)];
    // Once per operation and reason: a broken or hostile server must not flood the log.
    if (!loggedDrops_.insert({static_cast<std::uint8_t>(op), static_cast<std::uint8_t>(why)}).second || !log_) return;
    // What a broken or hostile server sends is a warning; the rest happens in play (a call to an
    // object just destroyed, an update against a keyframe that was lost).
    const bool broken = why == DroppedMessage::Malformed || why == DroppedMessage::UnknownOperation ||
                        why == DroppedMessage::Overflow;
    log_->write(broken ? LogLevel::Warning : LogLevel::Info,
                std::string("room service: dropped a ") + opName(op) + " message from the server (" +
                    droppedMessageName(why) + "); later ones like it are only counted");
}

RoomClient::Outcome RoomClient::onWelcome(ByteReader& r) {
    const double wall = r.f64();
    double server = r.f64();
    bool hopping = hop_.active && state_ == ClientState::Joining;
    if (!r.finish()) return DroppedMessage::Malformed;
    // A Welcome is expected in two cases: on a first connection, and during a move, where the
    // state stays Joining.
    if (state_ != ClientState::Connecting && !hopping) return DroppedMessage::OutOfState;
    // A wall clock that is not a plausible Unix time (an older server sends 0) is not used.
    welcomeWallTime_ = std::isfinite(wall) && wall > 1.0e9 && wall < 1.0e11 ? wall : 0.0;
    welcomeServerTime_ = server;
    welcomeAt_ = now();
    nextTimeRequest_ = 0.0;
    timeRequestsSent_ = 0;
    // The first clock request goes out with the next flush.
    nextFlush_ = 0.0;
    // The nonzero count is what lets flushOutgoing() send the requests that follow.
    ++timeRequestsSent_;
    outbox_.push_back({callLane(0), Delivery::Reliable, makePacket(encodeTime(Op::TimeRequest, now(), 0))});
    nextTimeRequest_ = now() + 0.25;
    if (hopping) {
        // In the lobby first, so that a failure leaves the client in a lobby as on one server.
        if (settings_.autoJoinLobby) {
            queue(encodeOp(Op::JoinLobby));
            // The caller did not ask for this lobby, so its joinedLobby signal is held back once.
            quietLobby_ = true;
        }
        // Repeats the create or join from the copy in pendingJoin_, with the player's properties
        // as they are now. state_ stays Joining, so the answer takes the usual way through
        // onJoinedRoom() or onOpFailed().
        if (!hop_.returning) {
            if (pendingJoin_.op == Op::CreateRoom)
                queue(encodeCreateRoom(pendingJoin_.name, pendingJoin_.options, pendingJoin_.roomProps,
                                       local_->properties_, true));
            else
                queue(encodeJoinRoom(pendingJoin_.name, local_->properties_, true));
            return kUsed;
        }
        // Back on the server it came from: the failure of the create or join it followed.
        reportHopFailure();
        return kUsed;
    }
    state_ = ClientState::ConnectedToMaster;
    // Queued ahead of the signal, so an operation that a handler starts leaves after the request
    // for the lobby.
    if (settings_.autoJoinLobby) queue(encodeOp(Op::JoinLobby));
    connected.emit();
    return kUsed;
}

// Serves both a refused greeting and a later goodbye. During a move the refusal comes from one
// server of the move and does not yet end the session.
RoomClient::Outcome RoomClient::onRefusal(ByteReader& r) {
    auto code = static_cast<ErrorCode>(r.u8());
    std::string reason = r.str(limits_.maxStringBytes);
    if (!r.ok()) return DroppedMessage::Malformed;
    if (hop_.active && state_ == ClientState::Joining) {
        if (!hop_.returning) {
            hopFailed(code, "the room's server " + address_ + " refused the client: " + reason);
            return kUsed;
        }
        // The server the client came from refuses it now: report the failure, then the end.
        hopFailed(hop_.failCode, hop_.failReason);
        return kUsed;
    }
    lastError_ = reason;
    // Set first because applyDisconnect() reads it. A shutdown has a reason of its own, a wrong
    // version or a full server counts as rejected, and any other code as kicked.
    if (code == ErrorCode::ServerShutdown) pendingReason_ = DisconnectReason::ServerShutdown;
    else if (code == ErrorCode::WrongProtocolVersion || code == ErrorCode::ServerFull)
        pendingReason_ = DisconnectReason::Rejected;
    else pendingReason_ = DisconnectReason::Kicked;
    logInfo("room service: " + reason);
    // The server closes the connection after this message; no need to wait for the transport.
    applyDisconnect();
    return kUsed;
}

// While a create or join is under way only the flag changes; backToLobby() uses it if that
// operation fails.
RoomClient::Outcome RoomClient::onJoinedLobby() {
    inLobbyOnServer_ = true;
    if (state_ == ClientState::ConnectedToMaster) state_ = ClientState::JoinedLobby;
    // The exchange uses up the flag, so only one entry is silent and the next one is announced
    // again.
    if (!std::exchange(quietLobby_, false)) joinedLobby.emit();
    return kUsed;
}

RoomClient::Outcome RoomClient::onRedirect(ByteReader& r) {
    auto m = decodeRedirect(r, limits_);
    if (!m) return DroppedMessage::Malformed;
    // A redirect counts only as the answer to the create or join that is still open.
    if (state_ != ClientState::Joining || m->op != pendingJoin_.op) return DroppedMessage::OutOfState;
    if (hop_.active) {
        // A second redirect is not followed, so servers that point at each other cannot send the
        // client round in circles. On the way back it is ignored.
        if (!hop_.returning) hopFailed(ErrorCode::ServiceUnavailable, "the room's server " + address_ + " sent the client on again");
        return kUsed;
    }
    followRedirect(*m);
    return kUsed;
}

RoomClient::Outcome RoomClient::onRoomList(ByteReader& r) {
    auto rooms = decodeRoomList(r, limits_);
    if (!rooms) return DroppedMessage::Malformed;
    // The new list replaces the old one whole, and a malformed message has already returned,
    // leaving the old list as it was.
    roomList_.clear();
    for (auto& e : *rooms)
        roomList_.push_back({e.name, e.listedProperties, e.playerCount, e.maxPlayers, e.isVisible, e.isOpen});
    roomListUpdated.emit();
    return kUsed;
}

// Decodes the message twice. The first pass, without a resolver, shows who is in the room; the
// second, after their Player objects exist, yields property values that refer to those objects. A
// message that is malformed or unexpected in the first pass leaves the present state untouched.
RoomClient::Outcome RoomClient::onJoinedRoom(ByteReader& r, const Bytes& b) {
    auto m = decodeJoinedRoom(r, limits_, {});
    if (!m) return DroppedMessage::Malformed;
    if (state_ != ClientState::Joining) return DroppedMessage::OutOfState;
    clearRoom(false);
    inLobbyOnServer_ = false;
    local_->actor_ = m->actor;
    local_->inRoom_ = true;
    for (auto& e : m->players) {
        // The client's own entry maps to the existing local_, so references to it held by callers
        // stay valid. local_ is not put in players_; lookups treat it apart.
        PlayerRef p = e.actor == m->actor ? local_ : std::make_shared<Player>(e.actor, e.nickname, false);
        // Our own name stays the one we asked for last: a name set after the join request
        // follows it on the same ordered channel, and the server would not echo it to us.
        if (p != local_) p->nickname_ = e.nickname;
        p->inRoom_ = true;
        if (p != local_) players_[e.actor] = p;
    }
    // Decoded again now that the players exist, so player values map to them.
    ByteReader again(b.data() + 1, b.size() - 1);
    auto full = decodeJoinedRoom(again, limits_, resolver());
    if (!full) return DroppedMessage::Malformed;
    for (auto& e : full->players) {
        PlayerRef p = e.actor == m->actor ? local_ : players_[e.actor];
        p->properties_ = e.properties;
    }
    masterActor_ = m->masterActor;
    // Has to follow the filling of players_ and of the own actor number, as player() looks in
    // both.
    if (PlayerRef mp = player(masterActor_)) mp->master_ = true;
    room_.name = m->roomName;
    room_.properties = full->roomProperties;
    room_.propsListedInLobby = m->options.propsListedInLobby;
    room_.masterOnlyKeys = m->options.masterOnlyKeys;
    room_.maxPlayers = m->options.maxPlayers;
    room_.isVisible = m->options.isVisible;
    room_.isOpen = m->options.isOpen;
    state_ = ClientState::Joined;
    hop_ = Hop{};
    // Both signals come after the state is Joined and the room is filled, so handlers can use it
    // at once. A room that was created reports createdRoom first and then joinedRoom.
    if (m->created) createdRoom.emit();
    joinedRoom.emit();
    return kUsed;
}

RoomClient::Outcome RoomClient::onOpFailed(ByteReader& r) {
    auto failed = static_cast<Op>(r.u8());
    auto code = static_cast<ErrorCode>(r.u8());
    std::string reason = r.str(limits_.maxStringBytes);
    if (!r.finish()) return DroppedMessage::Malformed;
    if (failed != Op::CreateRoom && failed != Op::JoinRoom) {
        // A write or object the server refused (a room's limit): the client stays; the
        // refused change is undone by the messages that follow.
        lastError_ = reason;
        logInfo("room service refused an operation: " + reason);
        return kUsed;
    }
    if (hop_.returning) return DroppedMessage::OutOfState;  // an answer of the server being left
    hop_ = Hop{};
    // The state goes back before the signal, so a handler may try another room straight away.
    if (state_ == ClientState::Joining) backToLobby();
    lastError_ = reason;
    if (failed == Op::CreateRoom) createFailed.emit(code, reason);
    else joinFailed.emit(code, reason);
    return kUsed;
}

// The objectDestroyed of each object comes before leftRoom. By the time of leftRoom the state
// already accepts a new create or join.
RoomClient::Outcome RoomClient::onLeftRoom() {
    clearRoom(true);
    state_ = ClientState::ConnectedToMaster;
    inLobbyOnServer_ = false;
    if (settings_.autoJoinLobby) queue(encodeOp(Op::JoinLobby));
    leftRoom.emit();
    return kUsed;
}

RoomClient::Outcome RoomClient::onPlayerJoined(ByteReader& r) {
    auto actor = static_cast<std::int32_t>(r.varintIn(1, INT32_MAX));
    std::string nick = r.str(limits_.maxKeyBytes);
    PropertyTable props = readTable(r, limits_, resolver());
    if (!r.finish()) return DroppedMessage::Malformed;
    // Taking a known actor again would put a second Player beside the one that callers and objects
    // already refer to.
    if (actor == local_->actor_ || players_.count(actor)) return DroppedMessage::Duplicate;
    auto p = std::make_shared<Player>(actor, nick, false);
    p->inRoom_ = true;
    p->properties_ = std::move(props);
    // resolve() may have made a placeholder for this actor earlier; the present player takes its
    // place.
    departed_.erase(actor);
    players_[actor] = p;
    playerConnected.emit(p);
    return kUsed;
}

RoomClient::Outcome RoomClient::onPlayerLeft(ByteReader& r) {
    auto actor = static_cast<std::int32_t>(r.varintIn(1, INT32_MAX));
    if (!r.finish()) return DroppedMessage::Malformed;
    if (!removePlayer(actor)) return DroppedMessage::UnknownTarget;
    return kUsed;
}

// The old master's flag is cleared before the new one is set, so at most one player carries it. If
// the new master is not known here, the number is kept and the signal carries null.
RoomClient::Outcome RoomClient::onMasterChanged(ByteReader& r) {
    auto actor = static_cast<std::int32_t>(r.varintIn(1, INT32_MAX));
    if (!r.finish()) return DroppedMessage::Malformed;
    if (PlayerRef old = player(masterActor_)) old->master_ = false;
    masterActor_ = actor;
    PlayerRef mp = player(actor);
    if (mp) mp->master_ = true;
    masterSwitched.emit(mp);
    return kUsed;
}

RoomClient::Outcome RoomClient::onNicknameChanged(ByteReader& r) {
    auto actor = static_cast<std::int32_t>(r.varintIn(1, INT32_MAX));
    std::string nick = r.str(limits_.maxKeyBytes);
    if (!r.finish()) return DroppedMessage::Malformed;
    PlayerRef p = player(actor);
    if (!p) return DroppedMessage::UnknownTarget;
    p->nickname_ = nick;
    return kUsed;
}

// Target 0 means the room, any other number a player. Keys with own writes under way are filtered
// out, and the rest is applied and announced.
RoomClient::Outcome RoomClient::onPropertiesChanged(ByteReader& r) {
    auto target = static_cast<std::int32_t>(r.varintIn(0, INT32_MAX));
    auto sender = static_cast<std::int32_t>(r.varintIn(0, INT32_MAX));
    PropertyTable changes = readTable(r, limits_, resolver());
    if (!r.finish()) return DroppedMessage::Malformed;
    if (target != 0 && !player(target)) return DroppedMessage::UnknownTarget;
    PropertyTable& cache = target == 0 ? room_.properties : player(target)->properties_;
    bool own = sender == local_->actor_;
    PropertyTable fresh;
    for (auto& [k, v] : changes) {
        // pendingWrites_ counts own plain writes not yet echoed, by target and key. Writing k = 1
        // and then k = 2 makes it 2; the two echoes lower it to 1 and then remove it, and neither
        // is applied, as the table already holds 2. Another player's k = 9 that arrives before the
        // last echo is skipped too, because the server ordered it before that write.
        auto pending = pendingWrites_.find({target, k});
        if (pending != pendingWrites_.end()) {
            // Our own newer write of this key is still on its way and supersedes this one.
            if (own && --pending->second == 0) pendingWrites_.erase(pending);
            continue;
        }
        fresh[k] = v;
    }
    // No signal when nothing is left: an own write was already announced through queueLocal().
    if (fresh.empty()) return kUsed;
    applyProps(cache, fresh);
    if (target == 0) roomPropertiesChanged.emit(fresh);
    else playerPropertiesChanged.emit(player(target), fresh);
    return kUsed;
}

// Puts the values sent by the server over the local ones, where a plain write was applied before
// the server had judged it, and then reports the failure.
RoomClient::Outcome RoomClient::onPropertiesRejected(ByteReader& r) {
    auto target = static_cast<std::int32_t>(r.varintIn(0, INT32_MAX));
    PropertyTable current = readTable(r, limits_, resolver());
    if (!r.finish()) return DroppedMessage::Malformed;
    if (target != 0 && !player(target)) return DroppedMessage::UnknownTarget;
    PropertyTable& cache = target == 0 ? room_.properties : player(target)->properties_;
    // A refused plain write is never echoed: it no longer holds back the server's values.
    for (auto& [k, v] : current) {
        auto pending = pendingWrites_.find({target, k});
        if (pending != pendingWrites_.end() && --pending->second == 0) pendingWrites_.erase(pending);
    }
    applyProps(cache, current);
    propertiesSetFailed.emit(target, current);
    return kUsed;
}

RoomClient::Outcome RoomClient::onInstantiated(ByteReader& r) {
    auto m = decodeInstantiate(r, limits_, resolver(), true);
    if (!m) return DroppedMessage::Malformed;
    if (objects_.count(m->viewId)) return DroppedMessage::Duplicate;
    PlayerRef owner = player(m->owner);
    // The owner must be in the room, because removePlayer() finds a leaving player's objects
    // through it.
    if (!owner) return DroppedMessage::UnknownTarget;
    NetworkObject o{m->viewId, owner, m->templateName, m->position, m->rotation, m->group, m->data};
    // The signal gets the entry in the map; `o` has been moved from by then.
    auto& stored = objects_[m->viewId] = std::move(o);
    objectInstantiated.emit(stored);
    return kUsed;
}

RoomClient::Outcome RoomClient::onDestroyed(ByteReader& r) {
    auto id = static_cast<std::int32_t>(r.varintIn(1, INT32_MAX));
    if (!r.finish()) return DroppedMessage::Malformed;
    // Either another client's object, or the server's echo of an own destroy.
    if (!objects_.erase(id) && !destroying_.erase(id)) return DroppedMessage::UnknownTarget;
    // View numbers are used again after they wrap, so a later object with this id must not be
    // decoded against the old baseline.
    decoders_.erase(id);
    objectDestroyed.emit(id);
    return kUsed;
}

RoomClient::Outcome RoomClient::onRpcEvent(ByteReader& r) {
    RpcEvent ev;
    ev.viewId = static_cast<std::int32_t>(r.varintIn(1, INT32_MAX));
    auto sender = static_cast<std::int32_t>(r.varintIn(0, INT32_MAX));
    ev.method = r.str(limits_.maxKeyBytes);
    ev.args = readList(r, limits_, resolver());
    if (!r.finish()) return DroppedMessage::Malformed;
    if (!knownView(ev.viewId)) return DroppedMessage::UnknownTarget;
    // Uses resolve() and not player(), so a caller who is no longer in the room still has a
    // Player. Sender 0 gives a null sender.
    ev.sender = sender ? resolve(sender) : PlayerRef{};
    rpcReceived.emit(ev);
    return kUsed;
}

RoomClient::Outcome RoomClient::onStream(const Bytes& b) {
    // Reads the whole message from the opcode on, unlike the other handlers, whose reader starts
    // behind it.
    ByteReader s(b.data(), b.size());
    auto id = StreamDecoder::readViewId(s);
    if (!id) return DroppedMessage::Malformed;
    auto it = decoders_.find(*id);
    if (it == decoders_.end()) {
        // The stream channel may overtake the object's creation; keep its keyframe anyway.
        if (decoders_.size() >= kMaxStreamBaselines) return DroppedMessage::Overflow;
        it = decoders_.emplace(*id, StreamDecoder{}).first;
    }
    StreamHeader h;
    auto values = it->second.decode(s, limits_, resolver(), &h);
    // The header is read even though decoding failed: its stale flag separates an update that came
    // too late from a broken one.
    if (!values) return h.stale ? DroppedMessage::Stale : DroppedMessage::Malformed;
    // Done before the object is looked up, because the decoder holds the baseline whether or not
    // the object exists yet. The lane follows the owner's range: view 300007 / 100000 gives 3.
    if (h.repeated) {
        // Its owner repeats the keyframe until every member says it holds the baseline.
        outbox_.push_back({streamLane(*id / kViewIdStride), Delivery::Unreliable, makePacket(encodeStreamAck(*id, h.number))});
    }
    // Updates for an object that this client owns are not applied, since its values come from
    // here.
    auto obj = objects_.find(*id);
    if (obj == objects_.end() || obj->second.owner == local_)
        return h.keyframe ? kUsed : DroppedMessage::UnknownTarget;  // a keyframe is kept for the object to come
    StreamEvent ev{*id, std::move(*values), obj->second.owner};
    streamReceived.emit(ev);
    return kUsed;
}

// Ordered by actor number, with the local player among them. The list is empty outside a room but
// still filled while leaving, until the server confirms.
std::vector<PlayerRef> RoomClient::playerList() const {
    std::vector<PlayerRef> out;
    if (!inRoom() && state_ != ClientState::Leaving) return out;
    for (auto& [actor, p] : players_) out.push_back(p);
    out.push_back(local_);
    std::sort(out.begin(), out.end(), [](const PlayerRef& a, const PlayerRef& b) { return a->actorNumber() < b->actorNumber(); });
    return out;
}

// Null for anyone not in the room, unlike resolve(). Actor 0 is excluded because local_ carries
// that number outside a room and would match it.
PlayerRef RoomClient::player(std::int32_t actor) const {
    if (actor != 0 && actor == local_->actor_) return local_;
    auto it = players_.find(actor);
    return it == players_.end() ? nullptr : it->second;
}

PlayerRef RoomClient::masterClient() const { return player(masterActor_); }

// True means the request was queued; the outcome comes as a signal. The state becomes Joining at
// once, so a second create or join is refused until the first is answered.
bool RoomClient::createRoom(const std::string& name, const RoomOptions& options) {
    if (state_ != ClientState::ConnectedToMaster && state_ != ClientState::JoinedLobby) return false;
    RoomOptionsMsg o;
    o.maxPlayers = options.maxPlayers;
    o.isVisible = options.isVisible;
    o.isOpen = options.isOpen;
    o.propsListedInLobby = options.propsListedInLobby;
    o.masterOnlyKeys = options.masterOnlyKeys;
    queue(encodeCreateRoom(name, o, options.customProperties, local_->properties_));
    // A full copy of the request, because a redirect makes the client send it again to another
    // server.
    pendingJoin_ = PendingJoin{Op::CreateRoom, name, o, options.customProperties};
    state_ = ClientState::Joining;
    return true;
}

bool RoomClient::joinRoom(const std::string& name) {
    if (state_ != ClientState::ConnectedToMaster && state_ != ClientState::JoinedLobby) return false;
    queue(encodeJoinRoom(name, local_->properties_));
    // The options and room properties stay empty, as a redirected join sends only the name and the
    // player's properties.
    pendingJoin_ = PendingJoin{Op::JoinRoom, name, {}, {}};
    state_ = ClientState::Joining;
    return true;
}

// The mirror of the room stays in place until the server confirms, because room events sent before
// that still arrive and are applied.
bool RoomClient::leaveRoom() {
    if (state_ != ClientState::Joined) return false;
    queue(encodeOp(Op::LeaveRoom));
    state_ = ClientState::Leaving;
    return true;
}

void RoomClient::setNickname(const std::string& nickname) {
    local_->nickname_ = nickname;
    // Once the greeting (which carries the name) is out, a new name is sent on its own, in the lobby
    // too, so the room that is created or joined next shows it.
    bool up = false;
    {
        // The keep-alive worker may clear the flag, so it is copied under the lock.
        std::lock_guard io(ioMutex_);
        up = transportUp_;
    }
    if (up && state_ != ClientState::Disconnected && state_ != ClientState::Disconnecting)
        queue(encodeName(Op::SetNickname, nickname));
}

// A plain write takes effect here at once and is sent to the server. With `expected` and a server
// to ask, nothing changes here until the server answers, so true then means only that the request
// was queued.
bool RoomClient::setPlayerProperties(const PlayerRef& p, const PropertyTable& props, const PropertyTable* expected) {
    if (p != local_) {
        if (log_) log_->warning("a client writes only its own player's properties");
        return false;
    }
    // In a lobby nothing is sent, because the next create or join carries the whole table.
    bool online = state_ == ClientState::Joined || state_ == ClientState::Joining;
    if (expected) {
        if (!online) {
            // No server to ask: compare with the local table, which is the only copy.
            for (auto& [k, v] : *expected) {
                auto it = local_->properties_.find(k);
                // A none value expects the key to be missing, any other value expects it present
                // and equal: {team: none} matches a table without team and fails when team is 2.
                // The first mismatch returns before anything is written.
                if (isNone(v) ? it != local_->properties_.end() : (it == local_->properties_.end() || !wireEqual(it->second, v)))
                    return false;
            }
            applyProps(local_->properties_, props);
            return true;
        }
        queue(encodeSetProperties(local_->actor_, props, expected));
        return true;
    }
    applyProps(local_->properties_, props);
    if (online) {
        queue(encodeSetProperties(local_->actor_, props, nullptr));
        // While joining the actor number is not known yet; the server echoes under it later.
        if (state_ == ClientState::Joined)
            for (auto& [k, v] : props) ++pendingWrites_[{local_->actor_, k}];
    }
    if (state_ == ClientState::Joined) {
        // The call runs later from service(), when the caller's table may be gone, so it keeps a
        // copy.
        PropertyTable copy = props;
        queueLocal([this, copy] { playerPropertiesChanged.emit(local_, copy); });
    }
    return true;
}

// The keys are checked before anything is queued or applied, so a refused call leaves the room's
// table as it was.
bool RoomClient::setRoomProperties(const PropertyTable& props, const PropertyTable* expected) {
    if (state_ != ClientState::Joined) return false;
    if (!local_->isMasterClient())
        for (auto& [k, v] : props)
            if (std::find(room_.masterOnlyKeys.begin(), room_.masterOnlyKeys.end(), k) != room_.masterOnlyKeys.end()) {
                if (log_) log_->warning("only the master client writes the room's \"" + k + "\"");
                return false;
            }
    queue(encodeSetProperties(0, props, expected));
    // A conditional write may fail on the server, so the local table waits for its answer. A plain
    // write is applied now, and counted so that its echo is not applied again.
    if (!expected) {
        for (auto& [k, v] : props) ++pendingWrites_[{0, k}];
        applyProps(room_.properties, props);
        PropertyTable copy = props;
        queueLocal([this, copy] { roomPropertiesChanged.emit(copy); });
    }
    return true;
}

// Returns the new object's view id, or 0 if none could be made. The object is usable here at once,
// before the server has seen it, and no objectInstantiated is emitted for it.
std::int32_t RoomClient::instantiate(const std::string& templateName, const Vector3& position,
                                     const Quaternion& rotation, std::int32_t group, std::vector<Value> data) {
    if (state_ != ClientState::Joined) return 0;
    std::int32_t base = local_->actor_ * kViewIdStride;
    // INT32_MAX / 100000 - 1 = 21473 is the highest actor number allowed; its last id, 2147399999,
    // still fits in 32 bits.
    if (local_->actor_ <= 0 || local_->actor_ > INT32_MAX / kViewIdStride - 1) return 0;
    // The next free number in this actor's range, wrapping past the end.
    std::int32_t id = 0;
    // Actor 3 gets the ids 300001 to 399999. Each number is tried at most once, so the loop ends
    // even when all are taken.
    for (int tries = 0; tries < kViewIdStride - 1; ++tries) {
        std::int32_t n = nextViewNumber_;
        nextViewNumber_ = nextViewNumber_ >= kViewIdStride - 1 ? 1 : nextViewNumber_ + 1;
        // An id whose destroy has not been echoed is passed over: calls meant for the old object
        // may still arrive and would reach the new one.
        if (!objects_.count(base + n) && !destroying_.count(base + n)) {
            id = base + n;
            break;
        }
    }
    if (id == 0) return 0;
    InstantiateMsg m{id, local_->actor_, templateName, position, rotation, group, data};
    queue(encodeInstantiate(m, false));
    objects_[id] = NetworkObject{id, local_, templateName, position, rotation, group, std::move(data)};
    return id;
}

// object() no longer finds the view after this, but objectDestroyed is emitted only when the
// server's echo arrives.
bool RoomClient::destroy(std::int32_t viewId) {
    auto it = objects_.find(viewId);
    if (state_ != ClientState::Joined || it == objects_.end() || it->second.owner != local_) return false;
    objects_.erase(it);
    ownStreams_.erase(viewId);
    // Calls that the server ordered before this destroy are still on their way here; the view
    // stays addressable until the server's echo of the destroy says that none is left.
    if (destroying_.size() < kMaxDestroying) destroying_.insert(viewId);
    queue(encodeViewId(Op::Destroy, viewId));
    return true;
}

// The pointer leads into objects_ and must not be kept beyond the object's removal.
const NetworkObject* RoomClient::object(std::int32_t viewId) const {
    auto it = objects_.find(viewId);
    return it == objects_.end() ? nullptr : &it->second;
}

bool RoomClient::isMine(std::int32_t viewId) const {
    auto o = object(viewId);
    return o && o->owner == local_;
}

bool RoomClient::rpc(std::int32_t viewId, const std::string& method, RpcTarget target, std::vector<Value> args) {
    if (state_ != ClientState::Joined || !knownView(viewId)) return false;
    // Nothing runs here at once: a call to All (or to the master client from the master) comes
    // back from the server in its order, so every client runs the calls to one view in the same
    // order, and a call the server drops (its view is gone there) runs nowhere.
    queue(encodeRpc(viewId, target, method, args));
    return true;
}

bool RoomClient::sendStream(std::int32_t viewId, const std::vector<Value>& values) {
    if (state_ != ClientState::Joined || !isMine(viewId)) return false;
    OwnStream& s = ownStreams_[viewId];
    // A member who joined since, and holds no baseline yet, makes the updates keyframes again.
    if (const std::uint32_t n = s.encoder.baselineNumber(); n != 0) {
        if (everyoneHolds(s)) s.encoder.acknowledge(n);
        else s.encoder.unsettle();
    }
    EncodedStream e = s.encoder.encode(viewId, values);
    Packet packet = makePacket(std::move(e.bytes));
    // Kept for repeatUnheldKeyframes(). An update that is not a keyframe clears it and so ends the
    // repeats.
    s.lastKeyframe = e.keyframe ? packet : Packet{};
    s.sentAt = now();
    outbox_.push_back({Channel::Stream, Delivery::Unreliable, std::move(packet)});
    return true;
}

// With baseline 5, a member who acknowledged 5 holds it and one at 4 or without an entry does not.
// Only present members are asked, so a player who left holds nothing up, and alone in a room the
// answer is true.
bool RoomClient::everyoneHolds(const OwnStream& s) const {
    const std::uint32_t n = s.encoder.baselineNumber();
    for (const auto& [actor, p] : players_) {
        auto h = s.held.find(actor);
        if (h == s.held.end() || h->second < n) return false;
    }
    return true;
}

RoomClient::Outcome RoomClient::onStreamAck(ByteReader& r) {
    auto id = static_cast<std::int32_t>(r.varintIn(1, INT32_MAX));
    auto number = static_cast<std::uint32_t>(r.varuintMax(StreamDecoder::kMaxNumber));
    auto actor = static_cast<std::int32_t>(r.varintIn(1, INT32_MAX));
    if (!r.finish()) return DroppedMessage::Malformed;
    auto it = ownStreams_.find(id);
    if (it == ownStreams_.end()) return DroppedMessage::UnknownTarget;
    // A number above the encoder's own was never sent for this object. Accepting it would make the
    // member appear to hold baselines still to come.
    if (number > it->second.encoder.baselineNumber()) return DroppedMessage::Stale;
    auto& held = it->second.held;
    // Bounded however many actors come and go; one forgotten only costs a few keyframes.
    if (held.size() >= 4096 && !held.count(actor)) held.clear();
    std::uint32_t& h = held[actor];
    // Acknowledgements may arrive out of order, so a late, lower number must not undo a higher
    // one.
    h = std::max(h, number);
    return kUsed;
}

void RoomClient::sendNow() {
    std::lock_guard io(ioMutex_);
    if (outbox_.empty()) return;
    // Out of turn: the regular send ticks keep their times.
    const double next = nextFlush_;
    flushOutgoing(now(), true);
    nextFlush_ = next;
}

// Returning true uses up the tick, so a second call in the same period gives false. The next time
// follows the same rule as in flushOutgoing(): small delays keep the grid, long ones skip missed
// ticks.
bool RoomClient::streamDue() {
    double t = now();
    if (t < nextStream_) return false;
    double period = 1.0 / std::max(0.1, settings_.sendRateOnSerialize);
    nextStream_ = std::max(nextStream_ + period, t + period * 0.5);
    return true;
}

void RoomClient::setApplicationPaused(bool paused) {
    if (paused == paused_) return;
    if (paused) {
        paused_ = true;
        // Set before the thread starts, as the worker measures the time in the background from it.
        pausedAt_ = now();
        stopKeepAlive_ = false;
        keepAlive_ = std::thread([this] { keepAliveLoop(); });
        return;
    }
    // The worker has ended before the time is judged below, so the two cannot decide at once.
    stopKeepAlive();
    paused_ = false;
    // Checked here as well, so the outcome never depends on when the worker last woke up.
    if (now() - pausedAt_ > settings_.keepAliveInBackground && state_ != ClientState::Disconnected) {
        std::lock_guard io(ioMutex_);
        // The next service() takes the flag and queues the disconnect, so the signal is emitted
        // there and not from inside this call.
        backgroundExpired_ = true;
        pendingReason_ = DisconnectReason::BackgroundTimeout;
    }
}

// The flag is set under the lock so that the worker cannot miss it between its test and its wait.
// The lock is released before join(), because the worker needs it to wake up and finish. With no
// worker running the call has no further effect.
void RoomClient::stopKeepAlive() {
    {
        std::lock_guard io(ioMutex_);
        stopKeepAlive_ = true;
    }
    wake_.notify_all();
    if (keepAlive_.joinable()) keepAlive_.join();
}

// Emits no signals and applies nothing: events are only collected in background_ for service().
// The lock is held throughout except during the wait, which is when other threads can take it.
void RoomClient::keepAliveLoop() {
    std::unique_lock io(ioMutex_);
    while (!stopKeepAlive_) {
        if (peer_ && transportUp_) {
            if (now() - pausedAt_ > settings_.keepAliveInBackground) {
                transport_->disconnect(peer_);
                transport_->flush();
                backgroundExpired_ = true;
                pendingReason_ = DisconnectReason::BackgroundTimeout;
                // Keeps the next pass from closing the connection again. peer_ stays set, so
                // handleTransport() still accepts the events collected before the end.
                transportUp_ = false;
            } else {
                transport_->poll(background_, 0);
                transport_->flush();
            }
        }
        // Wakes every 50 ms to keep the connection served, or at once when stopKeepAlive()
        // signals.
        wake_.wait_for(io, std::chrono::milliseconds(50));
    }
}

}  // namespace bm::net
