/*
 * Runs the relay for rooms of players: it takes transport events, checks each client's messages
 * against limits and ownership, keeps enough room state to bring late joiners up to date, and
 * passes the rest on. A turn is poll() followed by endTurn(). Handlers queue output with send();
 * endTurn() then runs timers, directory work and room lists before it checks the queues and
 * flushes. A Peer in a room points to it and the Room lists its members by id; leaveRoom() undoes
 * both. kick() erases the Peer, so a handler must return without touching it afterwards.
 */
#include "server/RoomServer.h"

#include <chrono>

#include <algorithm>
#include <cmath>

#include "platform/net/Player.h"
#include "server/ShownText.h"

namespace bm::server {

using namespace bm::net;

RoomServer::RoomServer(Transport& transport, Clock clock, ServerLimits limits, Log* log)
    : transport_(transport), clock_(clock ? std::move(clock) : steadyClock()), limits_(limits),
      codec_(limits.codec()), log_(log), logLimiter_(log) {
    limits_.resolveBudget();
}

namespace {

// What the server keeps per queued message beyond its bytes (the queue entry, the shared packet).
constexpr std::size_t kQueuedMessageCost = 64;
// What a buffered object costs beyond its creation message and stream state.
constexpr std::size_t kViewCost = 512;
// What a kept table entry costs beyond its key and encoded value.
constexpr std::size_t kEntryCost = 64;

}  // namespace

// Encodes the value to learn its size, so the charge follows what would go over the wire. A key
// "hp" whose value takes 10 bytes counts 2 + 10 + 64 = 76. Adding and removing an entry must use
// this same sum, or the totals kept by addRoomState() drift.
std::size_t RoomServer::entryBytes(const std::string& key, const Value& v) {
    ByteWriter w;
    writeValue(w, v);
    return key.size() + w.size() + kEntryCost;
}

std::size_t RoomServer::tableBytes(const PropertyTable& t) {
    std::size_t n = 0;
    for (auto& [k, v] : t) n += entryBytes(k, v);
    return n;
}

// Charged in full when the object is made and given back when it goes. With a creation message of
// 100 bytes and messages of at most 1000, an object reserves 100 + 3000 + 512 = 3612, however
// small its updates turn out. Kept calls are added to the reserve later by keepForJoiners().
std::size_t RoomServer::viewReserve(const Packet& created) const {
    // Room for the latest keyframe and delta and for what the stream decoder keeps, so that no
    // stream update can take the room past its cap later.
    return created->size() + 3 * limits_.maxMessageBytes + kViewCost;
}

bool RoomServer::roomStateAllows(const Room& room, std::size_t more) const {
    return room.stateBytes + more <= limits_.roomStateBytes && roomsStateBytes_ + more <= limits_.roomsStateBytes;
}

// Changes both totals and the metric together, so that the room's share and the server's sum move
// by the same amount. A release is passed as a negative delta. It must not exceed what was charged
// before, or the size wraps round to a huge value and each later check fails.
void RoomServer::addRoomState(Room& room, std::ptrdiff_t delta) {
    room.stateBytes = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(room.stateBytes) + delta);
    roomsStateBytes_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(roomsStateBytes_) + delta);
    metrics_.roomStateBytes.store(static_cast<std::int64_t>(roomsStateBytes_), std::memory_order_relaxed);
}

// Measures a list entry by encoding a list of just that one. An invisible room costs nothing, as
// it is not listed. With `props` given, the entry is measured as it would be after a write that
// has not been made yet, which is how onSetProperties() tests the cap beforehand.
std::size_t RoomServer::listEntryBytes(const Room& room, const PropertyTable* props) const {
    if (!room.options.isVisible) return 0;
    const PropertyTable& table = props ? *props : room.props;
    RoomListEntry e;
    e.name = room.name;
    for (auto& k : room.options.propsListedInLobby) {
        auto it = table.find(k);
        if (it != table.end()) e.listedProperties[k] = it->second;
    }
    e.playerCount = static_cast<std::int32_t>(room.members.size());
    e.maxPlayers = room.options.maxPlayers;
    // The list's opcode and count are not the entry's.
    return encodeRoomList({e}).size() - 2;
}

// For limits an honest client can run into: the operation fails, but unlike after kick() the
// client stays connected and `p` stays valid.
void RoomServer::refuse(Peer& p, Op op, RefusalKind kind, const std::string& reason) {
    metrics_.refuse(kind);
    send(p.id, makePacket(encodeOpFailed(op, ErrorCode::LimitExceeded, reason)));
}

std::string RoomServer::shownNickname(const std::string& nick) const {
    return cleanShownText(nick, limits_.maxNicknameCharacters);
}

// Numbers count up, so a newcomer does not get the number of someone who just left, until
// kMaxActor is passed. From then on gaps are filled: with 1, 2 and 4 in the room the answer is 3.
// enterRoom() calls this before it adds the newcomer to members, whose old actor number would
// otherwise count as used.
std::int32_t RoomServer::nextActor(Room& room) {
    if (room.nextActor <= kMaxActor) return room.nextActor++;
    // Past the range a client can make view ids in: the lowest number no member holds.
    std::set<std::int32_t> used;
    for (PeerId m : room.members) used.insert(peers_.at(m).actor);
    std::int32_t a = 1;
    while (used.count(a)) ++a;
    return a;
}

std::string RoomServer::roomKey(const std::string& gameVersion, const std::string& name) {
    return gameVersion + '\n' + name;
}

void RoomServer::setDirectory(Directory* directory) {
    directory_ = directory;
    metrics_.directoryConfigured.store(directory != nullptr);
}

PlayerResolver RoomServer::resolver() {
    // The server keeps player values as actor numbers; a fresh object per value keeps memory bounded
    // by the message, whatever actor numbers a client writes.
    return [](std::int32_t actor) { return std::make_shared<Player>(actor, "", false); };
}

void RoomServer::serviceOnce(int timeoutMs) {
    poll(timeoutMs);
    endTurn();
}

void RoomServer::poll(int timeoutMs) {
    events_.clear();
    transport_.poll(events_, timeoutMs);
    handleEvents();
}

void RoomServer::pollMicros(std::int64_t timeoutMicros) {
    events_.clear();
    transport_.pollMicros(events_, timeoutMicros);
    handleEvents();
}

// now_ is read once for the whole batch, so messages taken in together share one arrival time. The
// number of updates relayed is noted with it for the relay time measured in flushOutput().
void RoomServer::handleEvents() {
    now_ = clock_();
    for (auto& ev : events_) handle(ev);
    if (relayedThisTurn_) {
        arrivals_.emplace_back(now_, relayedThisTurn_);
        relayedThisTurn_ = 0;
    }
}

// Only queues; the transport gets the packet in flushOutput(), or earlier in kick() and
// shutdown(). This lets enforceQueues() weigh a turn's output before the flush. Copies for several
// clients share the one packet.
void RoomServer::send(PeerId to, const Packet& packet, Channel c, Delivery d) {
    out_.push_back({to, c, d, packet});
    metrics_.messagesOut.fetch_add(1, std::memory_order_relaxed);
    metrics_.bytesOut.fetch_add(packet->size(), std::memory_order_relaxed);
}

// `except` is a peer id, and callers pass 0 to leave nobody out. The observer is told once per
// broadcast, whatever the number of members.
void RoomServer::broadcast(Room& room, const Packet& packet, PeerId except, Channel c, Delivery d) {
    for (PeerId m : room.members)
        if (m != except) send(m, packet, c, d);
    if (observer_) observer_->relayed(room.serial, now_, packet, false);
}

RoomServer::Peer* RoomServer::peerOfActor(Room& room, std::int32_t actor) {
    for (PeerId m : room.members) {
        auto it = peers_.find(m);
        if (it != peers_.end() && it->second.actor == actor) return &it->second;
    }
    return nullptr;
}

void RoomServer::handle(const TransportEvent& ev) {
    if (now_ == 0) now_ = clock_();
    switch (ev.type) {
        case TransportEvent::Type::Connected: {
            if (auto old = peers_.find(ev.peer); old != peers_.end()) {
                // A transport reuses no live id; should one come again, the old connection is gone.
                leaveRoom(old->second, false);
                leaveLobby(old->second);
            }
            Peer p;
            p.id = ev.peer;
            p.connectedAt = now_;
            p.msgTokens = limits_.messageBurst;
            p.byteTokens = limits_.byteBurst;
            p.refilledAt = now_;
            p.roomOpTokens = limits_.roomOpBurst;
            p.roomOpAt = now_;
            peers_[ev.peer] = std::move(p);
            metrics_.connectionsTotal.fetch_add(1, std::memory_order_relaxed);
            metrics_.peers.store(static_cast<std::int64_t>(peers_.size()));
            return;
        }
        case TransportEvent::Type::Disconnected: {
            closing_.erase(ev.peer);
            auto it = peers_.find(ev.peer);
            if (it == peers_.end()) return;
            leaveRoom(it->second, false);
            leaveLobby(it->second);
            peers_.erase(it);
            metrics_.peers.store(static_cast<std::int64_t>(peers_.size()));
            std::erase_if(held_, [id = ev.peer](const Out& o) { return o.peer == id; });
            return;
        }
        case TransportEvent::Type::Received: {
            auto it = peers_.find(ev.peer);
            if (it == peers_.end()) return;
            if (!ev.data) {
                if (ev.refusedBytes)
                    kick(it->second, RejectKind::Oversized, ErrorCode::LimitExceeded,
                         "message of " + std::to_string(ev.refusedBytes) + " bytes exceeds " +
                             std::to_string(limits_.maxMessageBytes));
                return;
            }
            onMessage(it->second, ev.channel, ev.data);
            return;
        }
    }
}

// Two token buckets, for messages and for bytes, filled by the time since the last message and
// capped at the burst. With 50 messages a second and a burst of 100, a client that has used up its
// tokens has 25 again after half a second. The message is charged even when that takes a bucket
// below zero, since onMessage() kicks the client on false.
bool RoomServer::allowTraffic(Peer& p, std::size_t bytes, double now) {
    double dt = std::max(0.0, now - p.refilledAt);
    p.refilledAt = now;
    p.msgTokens = std::min(limits_.messageBurst, p.msgTokens + dt * limits_.messagesPerSecond);
    p.byteTokens = std::min(limits_.byteBurst, p.byteTokens + dt * limits_.bytesPerSecond);
    p.msgTokens -= 1;
    p.byteTokens -= static_cast<double>(bytes);
    return p.msgTokens >= 0 && p.byteTokens >= 0;
}

// A separate bucket for the operations that make the server send lists or build rooms. A fraction
// of a token is not enough: at 0.9 the operation is refused and nothing is taken.
bool RoomServer::allowRoomOp(Peer& p) {
    double dt = std::max(0.0, now_ - p.roomOpAt);
    p.roomOpAt = now_;
    p.roomOpTokens = std::min(limits_.roomOpBurst, p.roomOpTokens + dt * limits_.roomOpsPerSecond);
    if (p.roomOpTokens < 1) return false;
    p.roomOpTokens -= 1;
    return true;
}

void RoomServer::dropOutput(PeerId peer) {
    std::erase_if(out_, [peer](const Out& o) { return o.peer == peer; });
    std::erase_if(held_, [peer](const Out& o) { return o.peer == peer; });
}

// The order matters. The reject is queued first, leaveRoom() needs the Peer to tell the others,
// and only then is it erased. From that point `p` dangles, so callers return at once. What is
// queued for this client is sent here directly, held output first, because the normal flush comes
// after the disconnect. closing_ keeps the id so that its unsent bytes still count in
// enforceQueues() until the Disconnected event.
void RoomServer::kick(Peer& p, RejectKind kind, ErrorCode code, const std::string& reason) {
    metrics_.reject(kind);
    // One line per kind and period; a flood of kicks is summed up.
    if (logLimiter_.warning(std::string("peers disconnected (") + rejectKindName(kind) + ")",
                            "peer " + std::to_string(p.id) + " disconnected: " + reason, now_))
        metrics_.logLinesSuppressed.fetch_add(1, std::memory_order_relaxed);
    PeerId id = p.id;
    closing_.insert(id);
    send(id, makePacket(encodeReject(Op::Reject, code, reason)));
    leaveRoom(p, false);
    leaveLobby(p);
    peers_.erase(id);
    metrics_.peers.store(static_cast<std::int64_t>(peers_.size()));
    // The reject is queued before the disconnect, and a graceful close sends it first, after what
    // waited for the client's flush.
    for (auto* queue : {&held_, &out_}) {
        for (auto& o : *queue)
            if (o.peer == id) transport_.send(o.peer, o.channel, o.delivery, o.packet);
        std::erase_if(*queue, [id](const Out& o) { return o.peer == id; });
    }
    transport_.disconnect(id);
}

void RoomServer::malformed(Peer& p, const ByteReader& r, const char* what) {
    bool big = r.error() == DecodeError::Oversized;
    kick(p, big ? RejectKind::Oversized : RejectKind::Malformed, big ? ErrorCode::LimitExceeded : ErrorCode::MalformedMessage,
         std::string(what) + ": " + decodeErrorName(r.error()));
}

// The checks go from cheap to costly and each one ends in a kick: empty, too large, too fast, then
// the greeting, which must be the first message. The rate check comes before the operation is
// looked at, so an unknown or broken message costs tokens too. The first byte is the operation and
// the reader starts behind it.
void RoomServer::onMessage(Peer& p, Channel channel, const Packet& packet) {
    const Bytes& b = *packet;
    metrics_.messagesIn.fetch_add(1, std::memory_order_relaxed);
    metrics_.bytesIn.fetch_add(b.size(), std::memory_order_relaxed);
    if (b.empty()) {
        kick(p, RejectKind::Malformed, ErrorCode::MalformedMessage, "empty message");
        return;
    }
    if (b.size() > limits_.maxMessageBytes) {
        kick(p, RejectKind::Oversized, ErrorCode::LimitExceeded,
             "message of " + std::to_string(b.size()) + " bytes exceeds " + std::to_string(limits_.maxMessageBytes));
        return;
    }
    if (!allowTraffic(p, b.size(), now_)) {
        kick(p, RejectKind::Flood, ErrorCode::Flood, "too many messages");
        return;
    }
    auto op = static_cast<Op>(b[0]);
    ByteReader r(b.data() + 1, b.size() - 1);
    if (!p.greeted) {
        if (op != Op::Hello) {
            kick(p, RejectKind::Malformed, ErrorCode::MalformedMessage, "expected a greeting");
            return;
        }
        onHello(p, r);
        return;
    }
    (void)channel;
    switch (op) {
        case Op::TimeRequest: {
            double t = r.f64();
            if (!r.finish()) return malformed(p, r, "time request");
            // Ordered with nothing but the room's reliable traffic before it: on a call lane of
            // its own, so that it neither waits for a call's resend nor holds calls back.
            send(p.id, makePacket(encodeTime(Op::TimeReply, t, clock_())), net::callLane(0));
            return;
        }
        case Op::JoinLobby: {
            if (!r.finish()) return malformed(p, r, "join lobby");
            if (p.room) return;  // a late request from before the room; nothing to do
            // Each join sends the whole room list.
            if (!allowRoomOp(p)) return kick(p, RejectKind::Flood, ErrorCode::Flood, "too many lobby and room operations");
            Lobby& lobby = lobbies_[p.gameVersion];
            // Storing the lobby's current version marks this client as up to date, since the full
            // list follows right away; sendRoomLists() then writes to it only after the next
            // change.
            lobby.members[p.id] = lobby.version;
            p.inLobby = true;
            if (directory_) directory_->watch(p.gameVersion);
            send(p.id, makePacket(encodeOp(Op::JoinedLobby)));
            send(p.id, roomList(p.gameVersion));
            return;
        }
        case Op::CreateRoom: return onCreate(p, r);
        case Op::JoinRoom: return onJoin(p, r);
        case Op::LeaveRoom:
            if (!r.finish()) return malformed(p, r, "leave room");
            if (!allowRoomOp(p)) return kick(p, RejectKind::Flood, ErrorCode::Flood, "too many lobby and room operations");
            if (p.room) leaveRoom(p, true);
            return;
        case Op::SetNickname: {
            std::string nick = shownNickname(r.str(limits_.maxNameBytes));
            if (!r.finish()) return malformed(p, r, "nickname");
            p.nickname = nick;
            if (p.room) broadcast(*p.room, makePacket(encodeNicknameChanged(p.actor, nick)), p.id);
            return;
        }
        case Op::SetProperties: return onSetProperties(p, r);
        case Op::Instantiate: return onInstantiate(p, r);
        case Op::Destroy: return onDestroy(p, r);
        case Op::Rpc: return onRpc(p, r);
        case Op::Stream: return onStream(p, packet);
        case Op::StreamAck: return onStreamAck(p, r);
        case Op::Hello:
            kick(p, RejectKind::Malformed, ErrorCode::MalformedMessage, "greeted twice");
            return;
        default:
            kick(p, RejectKind::Malformed, ErrorCode::MalformedMessage, "unknown operation " + std::to_string(b[0]));
            return;
    }
}

// Reads the magic number high byte first, then the version, and stops there if either is wrong, so
// the rest of the greeting may be laid out differently in another version. `greeted` is set only
// after the whole message was read; until then onMessage() accepts nothing but a greeting.
void RoomServer::onHello(Peer& p, ByteReader& r) {
    std::uint16_t magic = static_cast<std::uint16_t>(r.u8() << 8);
    magic |= r.u8();
    std::uint8_t version = r.u8();
    if (!r.ok() || magic != kProtocolMagic) return malformed(p, r, "greeting");
    if (version != kProtocolVersion) {
        kick(p, RejectKind::Version, ErrorCode::WrongProtocolVersion,
             "protocol version " + std::to_string(version) + " is not spoken here (server speaks " +
                 std::to_string(kProtocolVersion) + ")");
        return;
    }
    std::string app = r.str(limits_.maxNameBytes);
    std::string gameVersion = r.str(limits_.maxNameBytes);
    std::string nick = shownNickname(r.str(limits_.maxNameBytes));
    if (!r.finish()) return malformed(p, r, "greeting");
    p.greeted = true;
    p.idleSince = now_;
    // The application id keeps different games on one server apart, like the game version.
    p.gameVersion = app + '\n' + gameVersion;
    p.nickname = nick;
    // The greeting's first number (ignored by older clients) is the server's wall clock, Unix
    // seconds, so that a client has a time its player cannot move (reward timers).
    const double wall = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    send(p.id, makePacket(encodeTime(Op::Welcome, wall, clock_())));
}

// Builds the list afresh from the rooms of one game version. Own rooms are not tested against the
// cap here; onCreate() and onSetProperties() do that before they let an entry in or let it grow.
Packet RoomServer::roomList(const std::string& gameVersion) {
    std::vector<RoomListEntry> list;
    for (auto& [key, room] : rooms_) {
        if (room->gameVersion != gameVersion || !room->options.isVisible) continue;
        RoomListEntry e;
        e.name = room->name;
        for (auto& k : room->options.propsListedInLobby) {
            auto it = room->props.find(k);
            if (it != room->props.end()) e.listedProperties[k] = it->second;
        }
        e.playerCount = static_cast<std::int32_t>(room->members.size());
        e.maxPlayers = room->options.maxPlayers;
        e.isVisible = room->options.isVisible;
        e.isOpen = room->options.isOpen;
        list.push_back(std::move(e));
    }
    if (directory_) {
        // The other servers' rooms as last read; this server's own rooms are fresher above. They
        // fill what the list's cap leaves.
        std::size_t bytes = 0;
        auto lobby = lobbies_.find(gameVersion);
        if (lobby != lobbies_.end()) bytes = lobby->second.listBytes;
        // A room this server holds is skipped even when the directory lists the name under another
        // server, or it would show twice. Once an entry does not fit, the rest is left out too,
        // even if a smaller one would fit: with a cap of 1000, 900 used and an entry of 90, 900 +
        // 90 + 16 is past it and the list ends.
        for (auto& d : directory_->rooms(gameVersion)) {
            if (d.serverId == directory_->serverId() || !d.isVisible || rooms_.count(roomKey(gameVersion, d.name))) continue;
            RoomListEntry e{d.name, d.listedProperties, d.playerCount, d.maxPlayers, d.isVisible, d.isOpen};
            std::size_t entry = encodeRoomList({e}).size() - 2;
            if (bytes + entry + 16 > limits_.roomListBytes) break;
            bytes += entry;
            list.push_back(std::move(e));
        }
        std::sort(list.begin(), list.end(), [](const RoomListEntry& a, const RoomListEntry& b) { return a.name < b.name; });
    }
    return makePacket(encodeRoomList(list));
}

// Goes through three stages: read the whole message, test what this server can test alone, then
// settle where the room lives. Without a directory the room is made at once. With one,
// pickServer() may send the client elsewhere; otherwise the name is claimed and the room is made
// only when onDirectoryReply() brings the answer. Breaking the protocol or flooding ends in a
// kick, anything else in a failure message.
void RoomServer::onCreate(Peer& p, ByteReader& r) {
    std::string name = cleanShownText(r.str(limits_.maxNameBytes), limits_.maxNameBytes);
    RoomOptionsMsg o;
    readRoomOptions(r, o, codec_);
    PropertyTable roomProps = readTable(r, codec_, resolver());
    PropertyTable playerProps = readTable(r, codec_, resolver());
    bool directed = readDirected(r);
    if (!r.finish()) return malformed(p, r, "create room");
    auto fail = [&](ErrorCode c, const std::string& why) { send(p.id, makePacket(encodeOpFailed(Op::CreateRoom, c, why))); };
    if (!allowRoomOp(p)) return kick(p, RejectKind::Flood, ErrorCode::Flood, "too many lobby and room operations");
    if (p.room) return fail(ErrorCode::InvalidOperation, "already in room '" + p.room->name + "'");
    if (p.pending) return fail(ErrorCode::InvalidOperation, "a create or join is already on its way");
    bool named = !name.empty();
    if (!named) name = generatedName(p.gameVersion);
    std::string key = roomKey(p.gameVersion, name);
    // claiming_ holds names whose claim is still on its way. Without it a second create of the
    // same name would be claimed again and granted, because the claim script accepts a name its
    // own server already holds.
    if (rooms_.count(key) || claiming_.count(key))
        return fail(ErrorCode::RoomNameTaken, "a room named '" + name + "' already exists");
    if (o.maxPlayers <= 0 || o.maxPlayers > limits_.maxPlayersPerRoom) o.maxPlayers = limits_.maxPlayersPerRoom;
    if (roomProps.size() > limits_.maxPropertiesPerTable) return fail(ErrorCode::LimitExceeded, "too many room properties");
    for (auto it = roomProps.begin(); it != roomProps.end();)
        it = isNone(it->second) ? roomProps.erase(it) : std::next(it);
    // A draining server leaves new rooms to the directory's other servers, or refuses them.
    if (draining_ && (!directory_ || directed))
        return fail(ErrorCode::ServiceUnavailable, "the server is shutting down and takes no new rooms");
    {
        std::size_t state = tableBytes(roomProps) + tableBytes(playerProps);
        if (state > limits_.roomStateBytes || roomsStateBytes_ + state > limits_.roomsStateBytes) {
            metrics_.refuse(RefusalKind::RoomState);
            return fail(ErrorCode::LimitExceeded, "the server holds no more room state");
        }
        Room probe;
        probe.name = name;
        probe.options = o;
        probe.props = roomProps;
        probe.members.resize(1);
        if (lobbies_[p.gameVersion].listBytes + listEntryBytes(probe, nullptr) + 16 > limits_.roomListBytes) {
            metrics_.refuse(RefusalKind::RoomList);
            return fail(ErrorCode::LimitExceeded, "the room list is full");
        }
    }
    if (!directory_) {
        if (rooms_.size() >= limits_.maxRooms) return fail(ErrorCode::ServerFull, "the server holds no more rooms");
        return createRoom(p, name, o, std::move(roomProps), playerProps);
    }
    if (!directed) {
        auto target = directory_->pickServer(o.maxPlayers);
        if (!target) {
            std::string why = draining_                ? "the server is shutting down and takes no new rooms"
                              : directory_->available() ? "no game server is available in the room directory"
                                                        : "the room directory is unavailable: " + directory_->lastError();
            if (log_) log_->warning("create of room '" + name + "' failed: " + why);
            return fail(ErrorCode::ServiceUnavailable, why);
        }
        if (target->serverId != directory_->serverId()) {
            // A generated name is left for the chosen server to generate, since only it knows its own.
            send(p.id, makePacket(encodeRedirect({Op::CreateRoom, target->address, named ? name : std::string()})));
            metrics_.redirects.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    if (!directory_->hostsRooms()) return fail(ErrorCode::InvalidOperation, "this server only serves the lobby");
    // Claims under way count as rooms, or a burst of creates could pass the test together and end
    // above maxRooms.
    if (rooms_.size() + claiming_.size() >= limits_.maxRooms) return fail(ErrorCode::ServerFull, "the server holds no more rooms");
    PendingOp op{p.id, Op::CreateRoom, p.gameVersion, name, o, std::move(roomProps), std::move(playerProps)};
    DirectoryRoom record;
    record.gameVersion = p.gameVersion;
    record.name = name;
    record.maxPlayers = o.maxPlayers;
    record.isVisible = o.isVisible;
    record.isOpen = o.isOpen;
    for (auto& k : o.propsListedInLobby) {
        auto it = op.roomProps.find(k);
        if (it != op.roomProps.end()) record.listedProperties[k] = it->second;
    }
    record.playerCount = 1;
    // The reply cannot overtake the lines below, although the directory works on another thread:
    // it is picked up by directoryTurn() on this one, after the message has been handled.
    std::uint64_t id = directory_->claim(record);
    claiming_.insert(key);
    p.pending = id;
    pending_[id] = std::move(op);
}

// The counter goes on until neither a room nor a claim under way has the name. For a server id
// "ab12cd34ef" the first is "room-ab12cd34-1".
std::string RoomServer::generatedName(const std::string& gameVersion) {
    // With a directory the server's id keeps generated names apart from other servers' ones.
    std::string stem = directory_ ? "room-" + directory_->serverId().substr(0, 8) + "-" : "room-";
    std::string name;
    do {
        name = stem + std::to_string(++roomNameCounter_);
    } while (rooms_.count(roomKey(gameVersion, name)) || claiming_.count(roomKey(gameVersion, name)));
    return name;
}

// The room goes into rooms_ and its table is charged before enterRoom() runs, since that charges
// the player on top and reports the room to the lobby. `ref` stays good after the move because the
// map holds a pointer to the room.
void RoomServer::createRoom(Peer& p, const std::string& name, const RoomOptionsMsg& o, PropertyTable roomProps,
                            const PropertyTable& playerProps) {
    std::string key = roomKey(p.gameVersion, name);
    auto room = std::make_unique<Room>();
    room->serial = nextRoomSerial_++;
    room->key = key;
    room->name = name;
    room->gameVersion = p.gameVersion;
    room->options = o;
    room->props = std::move(roomProps);
    Room& ref = *room;
    rooms_[key] = std::move(room);
    metrics_.rooms.store(static_cast<std::int64_t>(rooms_.size()));
    ref.propsBytes = tableBytes(ref.props);
    addRoomState(ref, static_cast<std::ptrdiff_t>(ref.propsBytes));
    p.props.clear();
    for (auto& [k, v] : playerProps)
        if (!isNone(v)) p.props[k] = v;
    enterRoom(p, ref, true);
    if (observer_) observer_->roomOpened(*this, {ref.serial, ref.key, ref.gameVersion, ref.name, &ref.props}, now_);
}

// Picks up a create or join where onCreate() or onJoin() left it. The pending entry and the
// claimed name are cleared first, whatever the answer, so that no path leaves the name blocked.
// Then the client must still be there and still wait for this very request. A name won for a
// client that has gone is given back, or the directory would go on renewing it for a room that
// does not exist.
void RoomServer::onDirectoryReply(const DirectoryReply& reply) {
    auto it = pending_.find(reply.request);
    if (it == pending_.end()) return;
    PendingOp op = std::move(it->second);
    pending_.erase(it);
    std::string key = roomKey(op.gameVersion, op.name);
    if (op.op == Op::CreateRoom) claiming_.erase(key);
    auto peer = peers_.find(op.peer);
    bool waiting = peer != peers_.end() && peer->second.pending == reply.request;
    if (!waiting) {
        // The client left while the name was claimed for it.
        if (reply.kind == DirectoryReply::Kind::Claimed) directory_->release(op.gameVersion, op.name);
        return;
    }
    Peer& p = peer->second;
    p.pending = 0;
    auto fail = [&](ErrorCode c, const std::string& why) { send(p.id, makePacket(encodeOpFailed(op.op, c, why))); };
    if (reply.kind == DirectoryReply::Kind::Unavailable) {
        std::string why = "the room directory is unavailable: " + reply.error;
        if (log_) log_->warning(std::string(op.op == Op::CreateRoom ? "create" : "join") + " of room '" + op.name +
                                "' failed: " + why);
        return fail(ErrorCode::ServiceUnavailable, why);
    }
    if (op.op == Op::CreateRoom) {
        if (reply.kind != DirectoryReply::Kind::Claimed || rooms_.count(key))
            return fail(ErrorCode::RoomNameTaken, "a room named '" + op.name + "' already exists");
        if (p.room) {
            directory_->release(op.gameVersion, op.name);
            return fail(ErrorCode::InvalidOperation, "already in room '" + p.room->name + "'");
        }
        createRoom(p, op.name, op.options, std::move(op.roomProps), op.playerProps);
        return;
    }
    // A join of a room this server does not hold.
    if (reply.kind == DirectoryReply::Kind::Found && reply.room.serverId != directory_->serverId()) {
        send(p.id, makePacket(encodeRedirect({Op::JoinRoom, reply.room.serverAddress, op.name})));
        metrics_.redirects.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    fail(ErrorCode::RoomNotFound, "room '" + op.name + "' does not exist");
}

DirectoryRoom RoomServer::directoryRecord(const Room& room) const {
    DirectoryRoom d;
    d.gameVersion = room.gameVersion;
    d.name = room.name;
    for (auto& k : room.options.propsListedInLobby) {
        auto it = room.props.find(k);
        if (it != room.props.end()) d.listedProperties[k] = it->second;
    }
    d.playerCount = static_cast<std::int32_t>(room.members.size());
    d.maxPlayers = room.options.maxPlayers;
    d.isVisible = room.options.isVisible;
    d.isOpen = room.options.isOpen;
    return d;
}

// Call after something a lobby shows has changed, such as the members or a listed property. It
// raises the version that sendRoomLists() compares, and swaps the room's old list size for the new
// one in the lobby's sum: 500 in total, with this room going from 60 to 80, gives 520. The
// directory hears of it in directoryTurn(), once per room however often it changed.
void RoomServer::roomChanged(Room& room) {
    Lobby& lobby = lobbies_[room.gameVersion];
    ++lobby.version;
    std::size_t bytes = listEntryBytes(room, nullptr);
    lobby.listBytes = lobby.listBytes - room.listBytes + bytes;
    room.listBytes = bytes;
    if (directory_) changedRooms_.insert(room.key);
}

// Replies come first, so that a room made from one has its record sent with this turn's changes. A
// changed room that has closed since is skipped. The watch is renewed each second, well inside the
// 30 after which the directory drops a lobby. A new generation means other servers' rooms may
// differ, and raising each lobby's version gets new lists sent.
void RoomServer::directoryTurn() {
    if (!directory_) return;
    for (auto& reply : directory_->takeReplies()) onDirectoryReply(reply);
    for (auto& key : changedRooms_) {
        auto it = rooms_.find(key);
        if (it != rooms_.end()) directory_->update(directoryRecord(*it->second));
    }
    changedRooms_.clear();
    std::int64_t players = metrics_.playersInRooms.load(), rooms = static_cast<std::int64_t>(rooms_.size());
    if (players != publishedLoad_ || rooms != publishedRooms_) {
        directory_->setLoad(players, rooms);
        publishedLoad_ = players;
        publishedRooms_ = rooms;
    }
    if (now_ >= nextWatch_) {
        nextWatch_ = now_ + 1.0;
        for (auto& [version, lobby] : lobbies_)
            if (!lobby.members.empty()) directory_->watch(version);
    }
    std::uint64_t generation = directory_->generation();
    if (generation != directoryGeneration_) {
        directoryGeneration_ = generation;
        for (auto& [version, lobby] : lobbies_) ++lobby.version;
    }
    metrics_.directoryAvailable.store(directory_->available());
}

// Looks here first, then in the directory, whose answer comes later through onDirectoryReply(). A
// directed request that finds no room here fails at once instead of asking the directory again,
// which could send the client round in circles. The player's properties are tested against the
// room's budget before they are stored.
void RoomServer::onJoin(Peer& p, ByteReader& r) {
    // Names are kept cleaned, so a join by the name as sent finds the room as kept.
    std::string name = cleanShownText(r.str(limits_.maxNameBytes), limits_.maxNameBytes);
    PropertyTable playerProps = readTable(r, codec_, resolver());
    bool directed = readDirected(r);
    if (!r.finish()) return malformed(p, r, "join room");
    auto fail = [&](ErrorCode c, const std::string& why) { send(p.id, makePacket(encodeOpFailed(Op::JoinRoom, c, why))); };
    if (!allowRoomOp(p)) return kick(p, RejectKind::Flood, ErrorCode::Flood, "too many lobby and room operations");
    if (p.room) return fail(ErrorCode::InvalidOperation, "already in room '" + p.room->name + "'");
    if (p.pending) return fail(ErrorCode::InvalidOperation, "a create or join is already on its way");
    auto it = rooms_.find(roomKey(p.gameVersion, name));
    if (it == rooms_.end() && directory_ && !directed) {
        // Perhaps another server's: the directory says which.
        std::uint64_t id = directory_->lookup(p.gameVersion, name);
        p.pending = id;
        pending_[id] = PendingOp{p.id, Op::JoinRoom, p.gameVersion, name, {}, {}, {}};
        return;
    }
    if (it == rooms_.end()) return fail(ErrorCode::RoomNotFound, "room '" + name + "' does not exist");
    Room& room = *it->second;
    if (!room.options.isOpen) return fail(ErrorCode::RoomClosed, "room '" + name + "' is closed");
    if (static_cast<std::int32_t>(room.members.size()) >= room.options.maxPlayers)
        return fail(ErrorCode::RoomFull, "room '" + name + "' is full (" + std::to_string(room.members.size()) + "/" +
                                             std::to_string(room.options.maxPlayers) + ")");
    PropertyTable props;
    for (auto& [k, v] : playerProps)
        if (!isNone(v)) props[k] = v;
    if (!roomStateAllows(room, tableBytes(props))) {
        metrics_.refuse(RefusalKind::RoomState);
        return fail(ErrorCode::LimitExceeded, "room '" + name + "' holds too much state to take another player");
    }
    p.props = std::move(props);
    enterRoom(p, room, false);
}

// The caller has checked the limits. The lobby is left first, because a client in a room gets no
// lists. The newcomer then gets its number and the member list, the others hear of it, and the
// objects follow, so that no object arrives for a room the client does not know yet.
void RoomServer::enterRoom(Peer& p, Room& room, bool created) {
    leaveLobby(p);
    p.room = &room;
    p.actor = nextActor(room);
    p.objects = 0;
    p.propsBytes = tableBytes(p.props);
    addRoomState(room, static_cast<std::ptrdiff_t>(p.propsBytes));
    room.members.push_back(p.id);
    if (created || room.master == 0) room.master = p.actor;
    metrics_.playersInRooms.fetch_add(1, std::memory_order_relaxed);

    JoinedRoomMsg m;
    m.created = created;
    m.roomName = room.name;
    m.actor = p.actor;
    m.masterActor = room.master;
    m.options = room.options;
    m.roomProperties = room.props;
    for (PeerId id : room.members) {
        auto& q = peers_.at(id);
        m.players.push_back({q.actor, q.nickname, q.props});
    }
    send(p.id, makePacket(encodeJoinedRoom(m)));
    broadcast(room, makePacket(encodePlayerJoined({p.actor, p.nickname, p.props})), p.id);

    // Late joiners get every live object, in creation order, then its latest state.
    std::vector<const View*> views;
    for (auto& [id, v] : room.views) views.push_back(&v);
    std::sort(views.begin(), views.end(), [](const View* a, const View* b) { return a->order < b->order; });
    // Creations and kept calls go first, and a second pass sends the stream state. The keyframe
    // goes before the delta, since the delta can only be read against its baseline. For the same
    // reason the keyframe is sent reliably, while a lost delta is made up for by the owner's next
    // update.
    for (const View* v : views) {
        send(p.id, v->created);
        for (const auto& [caller, call] : v->buffered) send(p.id, call);
    }
    for (const View* v : views) {
        if (v->keyframe) send(p.id, v->keyframe, net::streamLane(v->owner), Delivery::Reliable);
        if (v->delta) send(p.id, v->delta, net::streamLane(v->owner), Delivery::Unreliable);
    }
    roomChanged(room);
}

// Packs the state that enterRoom() sends to a late joiner, with the objects in the same order, but
// describes each member by a join message. Nothing is queued or changed. An unknown key gives an
// empty list.
std::vector<Packet> RoomServer::roomSnapshot(const std::string& key) const {
    std::vector<Packet> out;
    auto it = rooms_.find(key);
    if (it == rooms_.end()) return out;
    const Room& room = *it->second;
    for (PeerId id : room.members) {
        const Peer& q = peers_.at(id);
        out.push_back(makePacket(encodePlayerJoined({q.actor, q.nickname, q.props})));
    }
    out.push_back(makePacket(encodeActor(Op::MasterChanged, room.master)));
    out.push_back(makePacket(encodePropertiesChanged(0, room.master, room.props)));
    std::vector<const View*> views;
    for (auto& [id, v] : room.views) views.push_back(&v);
    std::sort(views.begin(), views.end(), [](const View* a, const View* b) { return a->order < b->order; });
    for (const View* v : views) {
        out.push_back(v->created);
        for (const auto& [caller, call] : v->buffered) out.push_back(call);
    }
    for (const View* v : views) {
        if (v->keyframe) out.push_back(v->keyframe);
        if (v->delta) out.push_back(v->delta);
    }
    return out;
}

void RoomServer::leaveLobby(Peer& p) {
    if (!p.inLobby) return;
    auto it = lobbies_.find(p.gameVersion);
    if (it != lobbies_.end()) it->second.members.erase(p.id);
    p.inLobby = false;
    becameIdle(p);
}

void RoomServer::becameIdle(Peer& p) { p.idleSince = now_; }

// Takes back what the player brought in: its table, its objects and its calls kept on others'
// objects. The bytes are summed in `freed` and returned in one step. `tellLeaver` is true only
// when the client asked to leave; a kicked client gets a reject instead, and a lost one can read
// nothing. Its id is out of members before the broadcasts, which reach the remaining players only.
void RoomServer::leaveRoom(Peer& p, bool tellLeaver) {
    Room* room = p.room;
    if (!room) return;
    std::erase(room->members, p.id);
    metrics_.playersInRooms.fetch_sub(1, std::memory_order_relaxed);
    // The owner's objects go with it; every client removes them on the PlayerLeft that follows.
    std::size_t freed = p.propsBytes;
    for (auto it = room->views.begin(); it != room->views.end();) {
        if (it->second.owner != p.actor) {
            // The leaver's kept calls go too: a later joiner could not tell who made them.
            View& v = it->second;
            std::erase_if(v.buffered, [&](const auto& kept) {
                if (kept.first != p.actor) return false;
                freed += kept.second->size();
                // The object stays, so its reserve must shrink by the same amount; otherwise these
                // bytes would be given back a second time when it goes.
                v.reserved -= kept.second->size();
                return true;
            });
            ++it;
            continue;
        }
        freed += it->second.reserved;
        it = room->views.erase(it);
    }
    addRoomState(*room, -static_cast<std::ptrdiff_t>(freed));
    std::int32_t actor = p.actor;
    p.room = nullptr;
    p.actor = 0;
    p.objects = 0;
    p.props.clear();
    p.propsBytes = 0;
    becameIdle(p);
    if (tellLeaver) send(p.id, makePacket(encodeOp(Op::LeftRoom)));
    roomChanged(*room);
    // roomChanged() above has just put the empty room's size in the lobby's sum, and it is now
    // taken out again. The charge still left in stateBytes, the room's own table, is returned too.
    // After rooms_.erase() `room` dangles, hence the return.
    if (room->members.empty()) {
        if (observer_) observer_->roomClosed(room->serial, now_, false);
        if (directory_) directory_->release(room->gameVersion, room->name);
        changedRooms_.erase(room->key);
        Lobby& lobby = lobbies_[room->gameVersion];
        lobby.listBytes -= room->listBytes;
        addRoomState(*room, -static_cast<std::ptrdiff_t>(room->stateBytes));
        rooms_.erase(room->key);
        metrics_.rooms.store(static_cast<std::int64_t>(rooms_.size()));
        return;
    }
    broadcast(*room, makePacket(encodeActor(Op::PlayerLeft, actor)), 0);
    if (room->master == actor) {
        // Members are kept in join order: the first is the oldest remaining player.
        room->master = peers_.at(room->members.front()).actor;
        broadcast(*room, makePacket(encodeActor(Op::MasterChanged, room->master)), 0);
    }
}

// Target 0 is the room's table; another number must be the writer's own actor. With `expected` the
// write is a compare and swap: it goes through only if the named keys hold these values, NoValue
// standing for an absent key. Nothing is stored until the permission, comparison, count and size
// checks have passed, so a refused write leaves the table as it was.
void RoomServer::onSetProperties(Peer& p, ByteReader& r) {
    auto target = static_cast<std::int32_t>(r.varintIn(0, INT32_MAX));
    PropertyTable props = readTable(r, codec_, resolver());
    std::uint8_t hasExpected = r.u8();
    if (hasExpected > 1) r.fail(DecodeError::BadValue);
    PropertyTable expected;
    if (hasExpected) expected = readTable(r, codec_, resolver());
    if (!r.finish()) return malformed(p, r, "set properties");
    if (!p.room) return;  // sent before a join that failed, or after leaving
    if (target != 0 && target != p.actor) {
        kick(p, RejectKind::Forbidden, ErrorCode::Forbidden, "wrote the properties of another player");
        return;
    }
    PropertyTable& table = target == 0 ? p.room->props : p.props;
    if (target == 0 && p.room->master != p.actor && refuseMasterOnly(p, props)) return;
    if (hasExpected) {
        // If two clients each send score = 6 expecting 5, the first write is applied; the second
        // finds 6, fails, and is told the current values of the keys it wrote or expected.
        bool match = true;
        for (auto& [k, v] : expected) {
            auto it = table.find(k);
            if (isNone(v) ? it != table.end() : (it == table.end() || !wireEqual(it->second, v))) match = false;
        }
        if (!match) {
            PropertyTable current;
            for (auto* t : {&props, &expected})
                for (auto& [k, v] : *t) {
                    auto it = table.find(k);
                    current[k] = it == table.end() ? Value{NoValue{}} : it->second;
                }
            send(p.id, makePacket(encodePropertiesRejected(target, current)));
            return;
        }
    }
    std::size_t added = 0;
    for (auto& [k, v] : props)
        if (!isNone(v) && !table.count(k)) ++added;
    if (table.size() + added > limits_.maxPropertiesPerTable) {
        kick(p, RejectKind::Limit, ErrorCode::LimitExceeded, "too many properties in one table");
        return;
    }
    Room& room = *p.room;
    auto isListed = [&](const std::string& k) {
        auto& l = room.options.propsListedInLobby;
        return target == 0 && std::find(l.begin(), l.end(), k) != l.end();
    };
    // The net change in bytes, old entries out and new ones in: a value growing from 10 to 14
    // encoded bytes changes the sum by 4, as the key and the fixed cost cancel. A write that does
    // not grow the room is let through even when a cap has been reached.
    std::ptrdiff_t delta = 0;
    bool listed = false;
    for (auto& [k, v] : props) {
        auto it = table.find(k);
        if (it != table.end()) delta -= static_cast<std::ptrdiff_t>(entryBytes(k, it->second));
        if (!isNone(v)) delta += static_cast<std::ptrdiff_t>(entryBytes(k, v));
        listed = listed || isListed(k);
    }
    // Past a cap the write is refused, and the writer gets the current values back.
    auto refuseWrite = [&](RefusalKind kind, const std::string& why) {
        PropertyTable current;
        for (auto& [k, v] : props) {
            auto it = table.find(k);
            current[k] = it == table.end() ? Value{NoValue{}} : it->second;
        }
        refuse(p, Op::SetProperties, kind, why);
        send(p.id, makePacket(encodePropertiesRejected(target, current)));
    };
    if (delta > 0 && !roomStateAllows(room, static_cast<std::size_t>(delta)))
        return refuseWrite(RefusalKind::RoomState, "room '" + room.name + "' holds too much state");
    if (listed && room.options.isVisible) {
        PropertyTable listedProps;
        for (auto& k : room.options.propsListedInLobby) {
            auto change = props.find(k);
            auto it = table.find(k);
            if (change != props.end()) {
                if (!isNone(change->second)) listedProps[k] = change->second;
            } else if (it != table.end()) {
                listedProps[k] = it->second;
            }
        }
        std::size_t bytes = listEntryBytes(room, &listedProps);
        if (bytes > room.listBytes && lobbies_[room.gameVersion].listBytes - room.listBytes + bytes + 16 > limits_.roomListBytes)
            return refuseWrite(RefusalKind::RoomList, "the room list has no room for these listed properties");
    }
    for (auto& [k, v] : props) {
        if (isNone(v)) table.erase(k);
        else table[k] = v;
    }
    // A negative delta turns into a very large unsigned number in the next statement, and the
    // addition there wraps round to the right smaller sum.
    addRoomState(room, delta);
    (target == 0 ? room.propsBytes : p.propsBytes) += static_cast<std::size_t>(delta);
    // Everyone, the writer included, gets the change in the server's order, so concurrent writes
    // end with the same value on every client.
    broadcast(*p.room, makePacket(encodePropertiesChanged(target, p.actor, props)), 0);
    if (listed) roomChanged(*p.room);
}

// One master-only key refuses the whole write, so its other keys are not stored either, and the
// reply carries the current values of the keys written. True means that the refusal has been sent
// and the caller must stop.
bool RoomServer::refuseMasterOnly(Peer& p, const PropertyTable& props) {
    const auto& keys = p.room->options.masterOnlyKeys;
    for (auto& [k, v] : props) {
        if (std::find(keys.begin(), keys.end(), k) == keys.end()) continue;
        // Refused, not kicked: an honest client may have sent it just before it lost the master
        // role. The writer learns the refusal and gets the keys' current values back.
        metrics_.forbiddenWrites.fetch_add(1, std::memory_order_relaxed);
        if (log_) log_->warning("peer " + std::to_string(p.id) + " wrote the master-only room key \"" + k + "\": Forbidden");
        send(p.id, makePacket(encodeOpFailed(Op::SetProperties, ErrorCode::Forbidden,
                                             "only the master client writes the room's \"" + k + "\"")));
        PropertyTable current;
        for (auto& [key, value] : props) {
            auto it = p.room->props.find(key);
            current[key] = it == p.room->props.end() ? Value{NoValue{}} : it->second;
        }
        send(p.id, makePacket(encodePropertiesRejected(0, current)));
        return true;
    }
    return false;
}

// A client makes its own view ids, out of the block that its actor number gives it: with a stride
// S, actor 3 has 3S + 1 to 4S - 1. That keeps clients from clashing without asking the server. Ids
// out of range, ids in use and too many own objects end in a kick; a full room only refuses the
// object.
void RoomServer::onInstantiate(Peer& p, ByteReader& r) {
    auto m = decodeInstantiate(r, codec_, resolver(), false);
    if (!m) return malformed(p, r, "instantiate");
    if (!p.room) return;
    if (m->viewId / kViewIdStride != p.actor || m->viewId % kViewIdStride == 0) {
        kick(p, RejectKind::Forbidden, ErrorCode::Forbidden, "view id " + std::to_string(m->viewId) + " is not in its range");
        return;
    }
    if (p.room->views.count(m->viewId)) {
        kick(p, RejectKind::Forbidden, ErrorCode::Forbidden, "view id " + std::to_string(m->viewId) + " is in use");
        return;
    }
    if (p.objects >= limits_.maxObjectsPerPlayer) {
        kick(p, RejectKind::Limit, ErrorCode::LimitExceeded, "too many network objects");
        return;
    }
    m->owner = p.actor;
    View v;
    v.owner = p.actor;
    v.created = makePacket(encodeInstantiate(*m, true));
    v.reserved = viewReserve(v.created);
    // Refused: the creator removes the object it made, as when any object goes.
    auto refuseObject = [&](RefusalKind kind, const std::string& why) {
        refuse(p, Op::Instantiate, kind, why);
        send(p.id, makePacket(encodeViewId(Op::Destroyed, m->viewId)));
    };
    if (p.room->views.size() >= limits_.maxObjectsPerRoom)
        return refuseObject(RefusalKind::RoomObjects, "room '" + p.room->name + "' holds " +
                                                          std::to_string(p.room->views.size()) + " objects, its most");
    if (!roomStateAllows(*p.room, v.reserved))
        return refuseObject(RefusalKind::RoomState, "room '" + p.room->name + "' holds too much state");
    v.order = p.room->nextOrder++;
    broadcast(*p.room, v.created, p.id);
    addRoomState(*p.room, static_cast<std::ptrdiff_t>(v.reserved));
    p.room->views.emplace(m->viewId, std::move(v));
    ++p.objects;
    // A keyframe may have arrived before the creation; onStream() kept it, and it is played now
    // that the view exists. It is moved out before the erase, which would destroy it. onStream()
    // may kick the client, so `p` is not used after it.
    for (auto e = p.earlyKeyframes.begin(); e != p.earlyKeyframes.end(); ++e) {
        if (e->first != m->viewId) continue;
        net::Packet early = std::move(e->second);
        p.earlyKeyframes.erase(e);
        onStream(p, early);
        break;
    }
}

// An unknown id is dropped quietly, since the object may have gone while the message was under
// way. Only the owner may destroy, and the full reserve, kept calls included, is given back.
void RoomServer::onDestroy(Peer& p, ByteReader& r) {
    auto id = static_cast<std::int32_t>(r.varintIn(1, INT32_MAX));
    if (!r.finish()) return malformed(p, r, "destroy");
    if (!p.room) return;
    auto it = p.room->views.find(id);
    if (it == p.room->views.end()) {
        metrics_.staleDropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (it->second.owner != p.actor) {
        kick(p, RejectKind::Forbidden, ErrorCode::Forbidden, "destroyed an object of another player");
        return;
    }
    addRoomState(*p.room, -static_cast<std::ptrdiff_t>(it->second.reserved));
    p.room->views.erase(it);
    if (p.objects) --p.objects;
    // The owner gets it too: it tells the owner that no call for the view is on its way any more.
    broadcast(*p.room, makePacket(encodeViewId(Op::Destroyed, id)), 0);
}

// The call is encoded again with the caller's actor number, so receivers learn from the server who
// made it. Only ids at or above the stride need a View here. The branch for the master client
// tells the observer itself, because it does not go through broadcast().
void RoomServer::onRpc(Peer& p, ByteReader& r) {
    auto id = static_cast<std::int32_t>(r.varintIn(1, INT32_MAX));
    std::uint8_t target = r.u8();
    if (r.ok() && target > static_cast<std::uint8_t>(RpcTarget::AllBuffered)) r.fail(DecodeError::BadValue);
    std::string method = r.str(limits_.maxNameBytes);
    std::vector<Value> args = readList(r, codec_, resolver());
    if (!r.finish()) return malformed(p, r, "remote call");
    if (!p.room) return;
    // Views are per room, so a call can only reach objects of the caller's own room. Ids below
    // the stride belong to the room's scene objects, which every client of the room has.
    auto view = p.room->views.find(id);
    if (id >= kViewIdStride && view == p.room->views.end()) {
        metrics_.staleDropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    Packet ev = makePacket(encodeRpcEvent(id, p.actor, method, args));
    // On the call lane of the view's owner (scene objects share lane 0): every call to one
    // object reaches every member in the server's order, so the first fatal hit on a player is the
    // same hit on every device, whoever fired it; the lanes keep their order with the room's
    // reliable traffic, and a loss holds back only the calls to that owner's objects.
    const Channel lane = net::callLane(id / kViewIdStride);
    const auto to = static_cast<RpcTarget>(target);
    if (to == RpcTarget::MasterClient) {
        if (Peer* m = peerOfActor(*p.room, p.room->master)) send(m->id, ev, lane);
        if (observer_) observer_->relayed(p.room->serial, now_, ev, true);
        return;
    }
    if (to == RpcTarget::AllBuffered && view != p.room->views.end()) keepForJoiners(p, view->second, ev);
    // All includes the caller: it runs its own call when it comes back, in this order.
    broadcast(*p.room, ev, to == RpcTarget::Others ? p.id : 0, lane);
}

// Keeps the encoded call under the caller's number, which leaveRoom() uses to take it out again.
// Its size goes on the view's reserve as well as on the room's total, and the two must move
// together, because the reserve is what is given back when the object goes.
void RoomServer::keepForJoiners(Peer& p, View& v, const Packet& call) {
    // Past the limits the call still reaches everybody in the room now; only a later joiner's
    // copy misses it.
    if (v.buffered.size() >= limits_.maxBufferedCallsPerObject) {
        refuse(p, Op::Rpc, RefusalKind::RoomState, "an object of room '" + p.room->name + "' keeps " +
                                                       std::to_string(v.buffered.size()) + " calls, its most");
        return;
    }
    if (!roomStateAllows(*p.room, call->size())) {
        refuse(p, Op::Rpc, RefusalKind::RoomState, "room '" + p.room->name + "' holds too much state");
        return;
    }
    v.buffered.emplace_back(p.actor, call);
    v.reserved += call->size();
    addRoomState(*p.room, static_cast<std::ptrdiff_t>(call->size()));
}

// Gets the whole packet rather than a reader, because the same bytes are relayed and kept. The
// server decodes each update all the same: it must know whether it is a keyframe, and its decoder
// has to follow the baselines to read the next delta.
void RoomServer::onStream(Peer& p, const Packet& packet) {
    ByteReader r(packet->data(), packet->size());
    auto id = StreamDecoder::readViewId(r);
    if (!id) return malformed(p, r, "stream");
    if (!p.room) return;
    auto it = p.room->views.find(*id);
    if (it == p.room->views.end()) {
        // A scratch decoder tells a broken keyframe from one that only has no view yet. A delta
        // cannot be judged like this without its baseline, so a failure there is not held against
        // the client.
        net::StreamDecoder check;
        net::StreamHeader h;
        if (!check.decode(r, codec_, {}, &h) && h.keyframe && !h.stale) return malformed(p, r, "stream");
        if (h.keyframe && *id / kViewIdStride == p.actor) {
            // Its creation is still on the way: without this keyframe the deltas that follow
            // could not be read here, and the client would be taken for a broken one.
            std::erase_if(p.earlyKeyframes, [&](const auto& e) { return e.first == *id; });
            if (p.earlyKeyframes.size() >= kEarlyKeyframes) p.earlyKeyframes.erase(p.earlyKeyframes.begin());
            p.earlyKeyframes.emplace_back(*id, packet);
            return;
        }
        metrics_.staleDropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    View& v = it->second;
    if (v.owner != p.actor) {
        kick(p, RejectKind::Forbidden, ErrorCode::Forbidden, "streamed an object of another player");
        return;
    }
    net::StreamHeader h;
    if (!v.decoder.decode(r, codec_, {}, &h)) {
        if (!h.stale) return malformed(p, r, "stream");
        // Against a baseline lost on the way here (the owner repeats it), or an older keyframe.
        metrics_.staleDropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (h.keyframe) {
        v.keyframe = packet;
        v.delta.reset();
    } else {
        v.delta = packet;
    }
    // On the owner's lane: sequenced against the owner's own updates only. A keyframe that the
    // owner repeats until acknowledged goes unreliably too, so its loss holds nothing back.
    const std::size_t firstCopy = out_.size();
    broadcast(*p.room, packet, p.id, net::streamLane(v.owner),
              h.keyframe && !h.repeated ? Delivery::Reliable : Delivery::Unreliable);
    // broadcast() appended this update's copies from firstCopy on. When output is held back they
    // carry the arrival time, since each may leave in a different turn.
    if (flushInterval_ > 0)
        for (std::size_t i = firstCopy; i < out_.size(); ++i) out_[i].arrived = now_;
    metrics_.streamsRelayed.fetch_add(1, std::memory_order_relaxed);
    ++relayedThisTurn_;
}

// Passes a receiver's acknowledgement on to the object's owner. The map remembers the last number
// per actor, so a repeat for the same baseline stops here. With room for 8 players it is emptied
// at 16 entries, after which an owner may hear an acknowledgement again.
void RoomServer::onStreamAck(Peer& p, ByteReader& r) {
    auto id = static_cast<std::int32_t>(r.varintIn(1, INT32_MAX));
    auto number = static_cast<std::uint32_t>(r.varuintMax(StreamDecoder::kMaxNumber));
    if (!r.finish()) return malformed(p, r, "stream acknowledgement");
    if (!p.room) return;
    auto it = p.room->views.find(id);
    // Only the baseline held here now means anything to the owner (an older one is replaced).
    if (it == p.room->views.end() || it->second.owner == p.actor || number == 0 ||
        number != it->second.decoder.baselineNumber()) {
        metrics_.staleDropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    View& v = it->second;
    auto& acknowledged = v.acknowledged;
    if (auto a = acknowledged.find(p.actor); a != acknowledged.end() && a->second == number) return;
    // Bounded however many actors come and go; an acknowledgement passed on twice does no harm.
    if (acknowledged.size() >= 2 * static_cast<std::size_t>(std::max(1, p.room->options.maxPlayers))) acknowledged.clear();
    acknowledged[p.actor] = number;
    // Reliably and once per receiver and baseline: the receiver repeats its acknowledgement only
    // while the keyframes come.
    if (Peer* o = peerOfActor(*p.room, v.owner))
        send(o->id, makePacket(encodeStreamAck(id, number, p.actor)), net::streamLane(v.owner), Delivery::Reliable);
}

// Runs at most every 50 ms, as it walks the whole of peers_. Clients in a lobby or room have no
// limit here, nor do greeted ones waiting for a directory reply. The late ones are gathered first,
// because kick() erases from peers_, which the loop is still walking.
void RoomServer::timers() {
    if (now_ < nextTimers_) return;
    nextTimers_ = now_ + 0.05;
    std::vector<std::pair<PeerId, bool>> late;  // (peer, greeted)
    std::int64_t idle = 0;
    for (auto& [id, p] : peers_) {
        if (p.room || p.inLobby) continue;
        ++idle;
        if (!p.greeted && now_ - p.connectedAt > limits_.helloTimeout) late.emplace_back(id, false);
        else if (p.greeted && !p.pending && now_ - p.idleSince > limits_.idleTimeout) late.emplace_back(id, true);
    }
    metrics_.idlePeers.store(idle, std::memory_order_relaxed);
    for (auto [id, greeted] : late) {
        if (greeted) kick(peers_.at(id), RejectKind::IdleTimeout, ErrorCode::HelloTimeout, "joined neither the lobby nor a room in time");
        else kick(peers_.at(id), RejectKind::HelloTimeout, ErrorCode::HelloTimeout, "no greeting in time");
    }
    logLimiter_.tick(now_);
}

// Sends a lobby's list to members whose `sent` version is behind, at most once per interval. The
// list is built when the first one needs it and shared by the rest. A client still busy receiving
// keeps its old version, so a later round gives it the newest list and skips those in between.
// lastSent moves only if a list was built, so after a quiet time the next change goes out at once.
void RoomServer::sendRoomLists() {
    for (auto& [version, lobby] : lobbies_) {
        if (lobby.members.empty() || now_ - lobby.lastSent < limits_.roomListInterval) continue;
        Packet list;
        for (auto& [m, sent] : lobby.members) {
            if (sent >= lobby.version) continue;
            // The next list waits until the last one (and all before it) has arrived.
            if (transport_.queuedBytes(m) > 0) {
                metrics_.roomListsHeld.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            if (!list) {
                list = roomList(version);
                if (static_cast<std::int64_t>(list->size()) > metrics_.roomListBytes.load(std::memory_order_relaxed))
                    metrics_.roomListBytes.store(static_cast<std::int64_t>(list->size()), std::memory_order_relaxed);
            }
            send(m, list);
            sent = lobby.version;
        }
        if (list) lobby.lastSent = now_;
    }
}

// Two budgets bound the memory: one per client, tested each turn, and one for the queues together,
// tested every 0.1 seconds. A client over its own budget loses its waiting output first, so that
// the reject is not queued behind it, and is then kicked.
void RoomServer::enforceQueues() {
    // This turn's output per client, against what its transport queue already holds.
    std::vector<PeerId> sending;
    for (auto& o : out_) {
        auto it = peers_.find(o.peer);
        if (it == peers_.end()) continue;
        if (it->second.turnBytes == 0) sending.push_back(o.peer);
        it->second.turnBytes += o.packet->size() + kQueuedMessageCost;
    }
    // p.queued is an estimate that grows by each turn's bytes and is read anew when older than 10
    // ms or when it would pass the budget. With a budget of 1000, 900 noted and 200 new, it is
    // read first; if the queue has drained to 300, the client stays, now at 500.
    for (PeerId id : sending) {
        Peer& p = peers_.at(id);
        std::size_t turn = p.turnBytes;
        p.turnBytes = 0;
        // The transport's count walks its queue: read it now and then, or when it may matter.
        if (now_ - p.queueReadAt > 0.01 || p.queued + turn > limits_.peerQueueBytes) {
            p.queued = transport_.queuedBytes(id);
            p.queueReadAt = now_;
        }
        if (p.queued + turn <= limits_.peerQueueBytes) {
            p.queued += turn;
            continue;
        }
        std::string reason = "its output queue passed its budget (" + std::to_string(p.queued + turn) + " of " +
                             std::to_string(limits_.peerQueueBytes) + " bytes)";
        dropOutput(id);
        kick(p, RejectKind::QueueFull, ErrorCode::LimitExceeded, reason);
    }
    if (now_ < nextQueueCheck_) return;
    nextQueueCheck_ = now_ + 0.1;
    // All queues together: while they hold more than their budget, the largest goes at once.
    std::vector<std::pair<std::size_t, PeerId>> held;
    std::size_t total = 0;
    auto add = [&](PeerId id) {
        std::size_t n = transport_.heldBytes(id);
        total += n;
        if (n) held.emplace_back(n, id);
    };
    for (auto& [id, p] : peers_) add(id);
    for (PeerId id : closing_) add(id);
    // Largest first: with 60, 50 and 20 held and a budget of 100, dropping the 60 leaves 70 and
    // the loop stops. Clients already being closed count too, since their last bytes still take
    // memory. abort() is needed because a graceful close would keep the bytes until they are sent.
    std::sort(held.begin(), held.end(), std::greater<>());
    for (auto& [n, id] : held) {
        if (total <= limits_.queueBytes) break;
        total -= n;
        auto it = peers_.find(id);
        if (it != peers_.end()) {
            dropOutput(id);
            kick(it->second, RejectKind::QueueFull, ErrorCode::LimitExceeded,
                 "the output queues of all clients passed their budget and its was the largest");
        }
        transport_.abort(id);
    }
    metrics_.queuedBytes.store(static_cast<std::int64_t>(total), std::memory_order_relaxed);
}

// The order is needed: timers, directory replies and lists still add output, so the queue check
// comes after them and the flush after that. The observer is called last, when room state is
// settled. now_ is read again, because handling the events took time.
void RoomServer::endTurn() {
    now_ = clock_();
    timers();
    directoryTurn();
    sendRoomLists();
    enforceQueues();
    flushOutput();
    if (observer_) observer_->turnEnded(*this, now_);
}

// With no interval, out_ goes straight out and the relay time is measured per arrival batch. With
// one, output moves through held_ and each client has its own pace: at an interval of 0.05, a
// client flushed at 10.00 still waits at 10.03 and is served at 10.06.
void RoomServer::flushOutput() {
    if (flushInterval_ <= 0) {
        for (auto& o : out_) transport_.send(o.peer, o.channel, o.delivery, o.packet);
        out_.clear();
        transport_.flush();
        if (relayedThisTurn_) arrivals_.emplace_back(now_, relayedThisTurn_);
        relayedThisTurn_ = 0;
        double flushed = clock_();
        for (auto& [at, n] : arrivals_) metrics_.observeRelay(flushed - at, n);
        arrivals_.clear();
        return;
    }
    // What waited goes before this turn's output, each client's in the order it was queued. A
    // client's flush is due once the interval has passed since its last one; a client that is
    // gone (a Reject on its way) gets its output at once.
    ++turn_;
    held_.insert(held_.end(), std::make_move_iterator(out_.begin()), std::make_move_iterator(out_.end()));
    out_.clear();
    std::vector<Out> keep;
    std::vector<double> sentArrivals;
    for (auto& o : held_) {
        bool due = true;
        if (auto it = peers_.find(o.peer); it != peers_.end()) {
            Peer& p = it->second;
            // Decided once per turn and client, at its first message. Without this the flushedAt
            // just set would make the client's second message wait for another interval.
            if (p.flushTurn != turn_) {
                p.flushTurn = turn_;
                p.flushing = now_ - p.flushedAt >= flushInterval_;
                if (p.flushing) p.flushedAt = now_;
            }
            due = p.flushing;
        }
        if (!due) {
            keep.push_back(std::move(o));
            continue;
        }
        transport_.send(o.peer, o.channel, o.delivery, o.packet);
        if (o.arrived > 0) sentArrivals.push_back(o.arrived);
    }
    held_.swap(keep);
    transport_.flush();
    // Each copy counts at its own flush: copies of one update leave at different times.
    relayedThisTurn_ = 0;
    arrivals_.clear();
    double flushed = clock_();
    for (double at : sentArrivals) metrics_.observeRelay(flushed - at, 1);
}

void RoomServer::setDraining(bool on) {
    if (draining_ == on) return;
    draining_ = on;
    if (directory_) directory_->setDraining(on);
}

void RoomServer::setLimits(const ServerLimits& limits) {
    limits_ = limits;
    limits_.resolveBudget();
    codec_ = limits.codec();
}

// Each client gets the goodbye after what was still waiting for it, and the flush comes before
// disconnect(). These sends go past flushOutput(), so neither intervals nor queue budgets apply.
// peers_ is cleared before rooms_, as the peers point into it. The names are released through the
// directory, whose own thread does the work, so stop it only after this call.
void RoomServer::shutdown() {
    Packet bye = makePacket(encodeReject(Op::Goodbye, ErrorCode::ServerShutdown, "the server is shutting down"));
    for (auto& [id, p] : peers_) send(id, bye);
    for (auto& o : held_) transport_.send(o.peer, o.channel, o.delivery, o.packet);
    held_.clear();
    for (auto& o : out_) transport_.send(o.peer, o.channel, o.delivery, o.packet);
    out_.clear();
    transport_.flush();
    for (auto& [id, p] : peers_) transport_.disconnect(id);
    transport_.flush();
    peers_.clear();
    for (auto& [key, room] : rooms_) {
        if (observer_) observer_->roomClosed(room->serial, now_, true);
        if (directory_) directory_->release(room->gameVersion, room->name);
    }
    rooms_.clear();
    lobbies_.clear();
    metrics_.peers.store(0);
    metrics_.rooms.store(0);
    metrics_.playersInRooms.store(0);
}

}  // namespace bm::server
