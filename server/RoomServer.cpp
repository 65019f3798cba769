#include "server/RoomServer.h"

#include <algorithm>
#include <cmath>

#include "platform/net/Player.h"

namespace bm::server {

using namespace bm::net;

RoomServer::RoomServer(Transport& transport, Clock clock, ServerLimits limits, Log* log)
    : transport_(transport), clock_(clock ? std::move(clock) : steadyClock()), limits_(limits),
      codec_(limits.codec()), log_(log) {}

std::string RoomServer::roomKey(const std::string& gameVersion, const std::string& name) {
    return gameVersion + '\n' + name;
}

void RoomServer::setDirectory(RoomDirectory* directory) {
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

void RoomServer::handleEvents() {
    now_ = clock_();
    for (auto& ev : events_) handle(ev);
    if (relayedThisTurn_) {
        arrivals_.emplace_back(now_, relayedThisTurn_);
        relayedThisTurn_ = 0;
    }
}

void RoomServer::send(PeerId to, const Packet& packet, Channel c, Delivery d) {
    out_.push_back({to, c, d, packet});
    metrics_.messagesOut.fetch_add(1, std::memory_order_relaxed);
    metrics_.bytesOut.fetch_add(packet->size(), std::memory_order_relaxed);
}

void RoomServer::broadcast(Room& room, const Packet& packet, PeerId except, Channel c, Delivery d) {
    for (PeerId m : room.members)
        if (m != except) send(m, packet, c, d);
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
            Peer p;
            p.id = ev.peer;
            p.connectedAt = now_;
            p.msgTokens = limits_.messageBurst;
            p.byteTokens = limits_.byteBurst;
            p.refilledAt = now_;
            peers_[ev.peer] = std::move(p);
            metrics_.connectionsTotal.fetch_add(1, std::memory_order_relaxed);
            metrics_.peers.store(static_cast<std::int64_t>(peers_.size()));
            return;
        }
        case TransportEvent::Type::Disconnected: {
            auto it = peers_.find(ev.peer);
            if (it == peers_.end()) return;
            leaveRoom(it->second, false);
            leaveLobby(it->second);
            peers_.erase(it);
            metrics_.peers.store(static_cast<std::int64_t>(peers_.size()));
            return;
        }
        case TransportEvent::Type::Received: {
            auto it = peers_.find(ev.peer);
            if (it == peers_.end() || !ev.data) return;
            onMessage(it->second, ev.channel, ev.data);
            return;
        }
    }
}

bool RoomServer::allowTraffic(Peer& p, std::size_t bytes, double now) {
    double dt = std::max(0.0, now - p.refilledAt);
    p.refilledAt = now;
    p.msgTokens = std::min(limits_.messageBurst, p.msgTokens + dt * limits_.messagesPerSecond);
    p.byteTokens = std::min(limits_.byteBurst, p.byteTokens + dt * limits_.bytesPerSecond);
    p.msgTokens -= 1;
    p.byteTokens -= static_cast<double>(bytes);
    return p.msgTokens >= 0 && p.byteTokens >= 0;
}

void RoomServer::kick(Peer& p, RejectKind kind, ErrorCode code, const std::string& reason) {
    metrics_.reject(kind);
    if (log_) log_->warning("peer " + std::to_string(p.id) + " disconnected: " + reason);
    PeerId id = p.id;
    send(id, makePacket(encodeReject(Op::Reject, code, reason)));
    leaveRoom(p, false);
    leaveLobby(p);
    peers_.erase(id);
    metrics_.peers.store(static_cast<std::int64_t>(peers_.size()));
    // The reject is queued before the disconnect, and a graceful close sends it first.
    for (auto& o : out_)
        if (o.peer == id) transport_.send(o.peer, o.channel, o.delivery, o.packet);
    std::erase_if(out_, [id](const Out& o) { return o.peer == id; });
    transport_.disconnect(id);
}

void RoomServer::malformed(Peer& p, const ByteReader& r, const char* what) {
    bool big = r.error() == DecodeError::Oversized;
    kick(p, big ? RejectKind::Oversized : RejectKind::Malformed, big ? ErrorCode::LimitExceeded : ErrorCode::MalformedMessage,
         std::string(what) + ": " + decodeErrorName(r.error()));
}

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
            send(p.id, makePacket(encodeTime(Op::TimeReply, t, clock_())));
            return;
        }
        case Op::JoinLobby: {
            if (!r.finish()) return malformed(p, r, "join lobby");
            if (p.room) return;  // a late request from before the room; nothing to do
            Lobby& lobby = lobbies_[p.gameVersion];
            lobby.members.insert(p.id);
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
            if (p.room) leaveRoom(p, true);
            return;
        case Op::SetNickname: {
            std::string nick = r.str(limits_.maxNameBytes);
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
        case Op::Hello:
            kick(p, RejectKind::Malformed, ErrorCode::MalformedMessage, "greeted twice");
            return;
        default:
            kick(p, RejectKind::Malformed, ErrorCode::MalformedMessage, "unknown operation " + std::to_string(b[0]));
            return;
    }
}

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
    std::string nick = r.str(limits_.maxNameBytes);
    if (!r.finish()) return malformed(p, r, "greeting");
    p.greeted = true;
    // The application id keeps different games on one server apart, like the game version.
    p.gameVersion = app + '\n' + gameVersion;
    p.nickname = nick;
    send(p.id, makePacket(encodeTime(Op::Welcome, 0, clock_())));
}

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
        // The other servers' rooms as last read; this server's own rooms are fresher above.
        for (auto& d : directory_->rooms(gameVersion)) {
            if (d.serverId == directory_->serverId() || !d.isVisible || rooms_.count(roomKey(gameVersion, d.name))) continue;
            list.push_back({d.name, d.listedProperties, d.playerCount, d.maxPlayers, d.isVisible, d.isOpen});
        }
        std::sort(list.begin(), list.end(), [](const RoomListEntry& a, const RoomListEntry& b) { return a.name < b.name; });
    }
    return makePacket(encodeRoomList(list));
}

void RoomServer::onCreate(Peer& p, ByteReader& r) {
    std::string name = r.str(limits_.maxNameBytes);
    RoomOptionsMsg o;
    readRoomOptions(r, o, codec_);
    PropertyTable roomProps = readTable(r, codec_, resolver());
    PropertyTable playerProps = readTable(r, codec_, resolver());
    bool directed = readDirected(r);
    if (!r.finish()) return malformed(p, r, "create room");
    auto fail = [&](ErrorCode c, const std::string& why) { send(p.id, makePacket(encodeOpFailed(Op::CreateRoom, c, why))); };
    if (p.room) return fail(ErrorCode::InvalidOperation, "already in room '" + p.room->name + "'");
    if (p.pending) return fail(ErrorCode::InvalidOperation, "a create or join is already on its way");
    bool named = !name.empty();
    if (!named) name = generatedName(p.gameVersion);
    std::string key = roomKey(p.gameVersion, name);
    if (rooms_.count(key) || claiming_.count(key))
        return fail(ErrorCode::RoomNameTaken, "a room named '" + name + "' already exists");
    if (o.maxPlayers <= 0 || o.maxPlayers > limits_.maxPlayersPerRoom) o.maxPlayers = limits_.maxPlayersPerRoom;
    if (roomProps.size() > limits_.maxPropertiesPerTable) return fail(ErrorCode::LimitExceeded, "too many room properties");
    for (auto it = roomProps.begin(); it != roomProps.end();)
        it = isNone(it->second) ? roomProps.erase(it) : std::next(it);
    // A draining server leaves new rooms to the directory's other servers, or refuses them.
    if (draining_ && (!directory_ || directed))
        return fail(ErrorCode::ServiceUnavailable, "the server is shutting down and takes no new rooms");
    if (!directory_) {
        if (rooms_.size() >= limits_.maxRooms) return fail(ErrorCode::ServerFull, "the server holds no more rooms");
        return createRoom(p, name, o, std::move(roomProps), playerProps);
    }
    if (!directed) {
        auto target = directory_->pickServer(o.maxPlayers);
        if (!target) {
            std::string why = directory_->available() ? "no game server is available in the room directory"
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
    if (!directory_->options().hostsRooms) return fail(ErrorCode::InvalidOperation, "this server only serves the lobby");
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
    std::uint64_t id = directory_->claim(record);
    claiming_.insert(key);
    p.pending = id;
    pending_[id] = std::move(op);
}

std::string RoomServer::generatedName(const std::string& gameVersion) {
    // With a directory the server's id keeps generated names apart from other servers' ones.
    std::string stem = directory_ ? "room-" + directory_->serverId().substr(0, 8) + "-" : "room-";
    std::string name;
    do {
        name = stem + std::to_string(++roomNameCounter_);
    } while (rooms_.count(roomKey(gameVersion, name)) || claiming_.count(roomKey(gameVersion, name)));
    return name;
}

void RoomServer::createRoom(Peer& p, const std::string& name, const RoomOptionsMsg& o, PropertyTable roomProps,
                            const PropertyTable& playerProps) {
    std::string key = roomKey(p.gameVersion, name);
    auto room = std::make_unique<Room>();
    room->key = key;
    room->name = name;
    room->gameVersion = p.gameVersion;
    room->options = o;
    room->props = std::move(roomProps);
    Room& ref = *room;
    rooms_[key] = std::move(room);
    metrics_.rooms.store(static_cast<std::int64_t>(rooms_.size()));
    p.props.clear();
    for (auto& [k, v] : playerProps)
        if (!isNone(v)) p.props[k] = v;
    enterRoom(p, ref, true);
}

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

void RoomServer::roomChanged(Room& room) {
    lobbies_[room.gameVersion].dirty = true;
    if (directory_) changedRooms_.insert(room.key);
}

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
        for (auto& [version, lobby] : lobbies_) lobby.dirty = true;
    }
    metrics_.directoryAvailable.store(directory_->available());
}

void RoomServer::onJoin(Peer& p, ByteReader& r) {
    std::string name = r.str(limits_.maxNameBytes);
    PropertyTable playerProps = readTable(r, codec_, resolver());
    bool directed = readDirected(r);
    if (!r.finish()) return malformed(p, r, "join room");
    auto fail = [&](ErrorCode c, const std::string& why) { send(p.id, makePacket(encodeOpFailed(Op::JoinRoom, c, why))); };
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
    p.props.clear();
    for (auto& [k, v] : playerProps)
        if (!isNone(v)) p.props[k] = v;
    enterRoom(p, room, false);
}

void RoomServer::enterRoom(Peer& p, Room& room, bool created) {
    leaveLobby(p);
    p.room = &room;
    p.actor = room.nextActor++;
    p.objects = 0;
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
    for (const View* v : views) send(p.id, v->created);
    for (const View* v : views) {
        if (v->keyframe) send(p.id, v->keyframe, Channel::Stream, Delivery::Reliable);
        if (v->delta) send(p.id, v->delta, Channel::Stream, Delivery::Unreliable);
    }
    roomChanged(room);
}

void RoomServer::leaveLobby(Peer& p) {
    if (!p.inLobby) return;
    auto it = lobbies_.find(p.gameVersion);
    if (it != lobbies_.end()) it->second.members.erase(p.id);
    p.inLobby = false;
}

void RoomServer::leaveRoom(Peer& p, bool tellLeaver) {
    Room* room = p.room;
    if (!room) return;
    std::erase(room->members, p.id);
    metrics_.playersInRooms.fetch_sub(1, std::memory_order_relaxed);
    // The owner's objects go with it; every client removes them on the PlayerLeft that follows.
    for (auto it = room->views.begin(); it != room->views.end();)
        it = it->second.owner == p.actor ? room->views.erase(it) : std::next(it);
    std::int32_t actor = p.actor;
    p.room = nullptr;
    p.actor = 0;
    p.objects = 0;
    p.props.clear();
    if (tellLeaver) send(p.id, makePacket(encodeOp(Op::LeftRoom)));
    roomChanged(*room);
    if (room->members.empty()) {
        if (directory_) directory_->release(room->gameVersion, room->name);
        changedRooms_.erase(room->key);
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
    if (hasExpected) {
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
    bool listed = false;
    for (auto& [k, v] : props) {
        if (isNone(v)) table.erase(k);
        else table[k] = v;
        if (target == 0 && std::find(p.room->options.propsListedInLobby.begin(), p.room->options.propsListedInLobby.end(),
                                     k) != p.room->options.propsListedInLobby.end())
            listed = true;
    }
    // Everyone, the writer included, gets the change in the server's order, so concurrent writes
    // end with the same value on every client.
    broadcast(*p.room, makePacket(encodePropertiesChanged(target, p.actor, props)), 0);
    if (listed) roomChanged(*p.room);
}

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
    v.order = p.room->nextOrder++;
    v.created = makePacket(encodeInstantiate(*m, true));
    broadcast(*p.room, v.created, p.id);
    p.room->views.emplace(m->viewId, std::move(v));
    ++p.objects;
}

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
    p.room->views.erase(it);
    if (p.objects) --p.objects;
    broadcast(*p.room, makePacket(encodeViewId(Op::Destroyed, id)), p.id);
}

void RoomServer::onRpc(Peer& p, ByteReader& r) {
    auto id = static_cast<std::int32_t>(r.varintIn(1, INT32_MAX));
    std::uint8_t target = r.u8();
    if (r.ok() && target > static_cast<std::uint8_t>(RpcTarget::MasterClient)) r.fail(DecodeError::BadValue);
    std::string method = r.str(limits_.maxNameBytes);
    std::vector<Value> args = readList(r, codec_, resolver());
    if (!r.finish()) return malformed(p, r, "remote call");
    if (!p.room) return;
    // Views are per room, so a call can only reach objects of the caller's own room. Ids below
    // the stride belong to the room's scene objects, which every client of the room has.
    if (id >= kViewIdStride && !p.room->views.count(id)) {
        metrics_.staleDropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    Packet ev = makePacket(encodeRpcEvent(id, p.actor, method, args));
    if (static_cast<RpcTarget>(target) == RpcTarget::MasterClient) {
        if (p.room->master == p.actor) return;  // the caller ran it itself
        if (Peer* m = peerOfActor(*p.room, p.room->master)) send(m->id, ev);
        return;
    }
    // All: the caller has already run it locally.
    broadcast(*p.room, ev, p.id);
}

void RoomServer::onStream(Peer& p, const Packet& packet) {
    ByteReader r(packet->data(), packet->size());
    auto id = StreamDecoder::readViewId(r);
    if (!id) return malformed(p, r, "stream");
    if (!p.room) return;
    auto it = p.room->views.find(*id);
    if (it == p.room->views.end()) {
        metrics_.staleDropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    View& v = it->second;
    if (v.owner != p.actor) {
        kick(p, RejectKind::Forbidden, ErrorCode::Forbidden, "streamed an object of another player");
        return;
    }
    bool keyframe = false;
    if (!v.decoder.decode(r, codec_, {}, &keyframe)) return malformed(p, r, "stream");
    if (keyframe) {
        v.keyframe = packet;
        v.delta.reset();
    } else {
        v.delta = packet;
    }
    broadcast(*p.room, packet, p.id, Channel::Stream, keyframe ? Delivery::Reliable : Delivery::Unreliable);
    metrics_.streamsRelayed.fetch_add(1, std::memory_order_relaxed);
    ++relayedThisTurn_;
}

void RoomServer::endTurn() {
    now_ = clock_();
    std::vector<PeerId> late;
    for (auto& [id, p] : peers_)
        if (!p.greeted && now_ - p.connectedAt > limits_.helloTimeout) late.push_back(id);
    for (PeerId id : late) kick(peers_.at(id), RejectKind::HelloTimeout, ErrorCode::HelloTimeout, "no greeting in time");
    directoryTurn();
    for (auto& [version, lobby] : lobbies_) {
        if (!lobby.dirty || lobby.members.empty() || now_ - lobby.lastSent < limits_.roomListInterval) continue;
        lobby.dirty = false;
        lobby.lastSent = now_;
        Packet list = roomList(version);
        for (PeerId m : lobby.members) send(m, list);
    }
    for (auto& o : out_) transport_.send(o.peer, o.channel, o.delivery, o.packet);
    out_.clear();
    transport_.flush();
    if (relayedThisTurn_) arrivals_.emplace_back(now_, relayedThisTurn_);
    relayedThisTurn_ = 0;
    double flushed = clock_();
    for (auto& [at, n] : arrivals_) metrics_.observeRelay(flushed - at, n);
    arrivals_.clear();
}

void RoomServer::setDraining(bool on) {
    if (draining_ == on) return;
    draining_ = on;
    if (directory_) directory_->setDraining(on);
}

void RoomServer::setLimits(const ServerLimits& limits) {
    limits_ = limits;
    codec_ = limits.codec();
}

void RoomServer::shutdown() {
    Packet bye = makePacket(encodeReject(Op::Goodbye, ErrorCode::ServerShutdown, "the server is shutting down"));
    for (auto& [id, p] : peers_) send(id, bye);
    for (auto& o : out_) transport_.send(o.peer, o.channel, o.delivery, o.packet);
    out_.clear();
    transport_.flush();
    for (auto& [id, p] : peers_) transport_.disconnect(id);
    transport_.flush();
    peers_.clear();
    if (directory_)
        for (auto& [key, room] : rooms_) directory_->release(room->gameVersion, room->name);
    rooms_.clear();
    lobbies_.clear();
    metrics_.peers.store(0);
    metrics_.rooms.store(0);
    metrics_.playersInRooms.store(0);
}

}  // namespace bm::server
