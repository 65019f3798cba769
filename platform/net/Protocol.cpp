/*
 * Turns protocol messages into bytes and some of them back. Each encoder begins with start(),
 * which writes the op byte, then appends its fields in a fixed order with no field names, so a
 * reader must take them in exactly that order. The decoders here read the fields after the op
 * byte, note bad values on the shared ByteReader and return a message only if its finish()
 * succeeds. Room options have one writer and one reader, shared by the messages that carry them.
 */
#include "platform/net/Protocol.h"

namespace bm::net {

// An Op cast from a received byte may match no case; it then leaves the switch and gets the
// fallback name. The results are string literals, so callers may keep the pointer and must not
// free it.
const char* opName(Op op) {
    switch (op) {
        case Op::Hello: return "Hello";
        case Op::TimeRequest: return "TimeRequest";
        case Op::JoinLobby: return "JoinLobby";
        case Op::CreateRoom: return "CreateRoom";
        case Op::JoinRoom: return "JoinRoom";
        case Op::LeaveRoom: return "LeaveRoom";
        case Op::SetNickname: return "SetNickname";
        case Op::SetProperties: return "SetProperties";
        case Op::Instantiate: return "Instantiate";
        case Op::Destroy: return "Destroy";
        case Op::Rpc: return "Rpc";
        case Op::Stream: return "Stream";
        case Op::StreamAck: return "StreamAck";
        case Op::Welcome: return "Welcome";
        case Op::Reject: return "Reject";
        case Op::TimeReply: return "TimeReply";
        case Op::JoinedLobby: return "JoinedLobby";
        case Op::RoomList: return "RoomList";
        case Op::JoinedRoom: return "JoinedRoom";
        case Op::OpFailed: return "OpFailed";
        case Op::LeftRoom: return "LeftRoom";
        case Op::PlayerJoined: return "PlayerJoined";
        case Op::PlayerLeft: return "PlayerLeft";
        case Op::MasterChanged: return "MasterChanged";
        case Op::NicknameChanged: return "NicknameChanged";
        case Op::PropertiesChanged: return "PropertiesChanged";
        case Op::PropertiesRejected: return "PropertiesRejected";
        case Op::Instantiated: return "Instantiated";
        case Op::Destroyed: return "Destroyed";
        case Op::RpcEvent: return "RpcEvent";
        case Op::Goodbye: return "Goodbye";
        case Op::Redirect: return "Redirect";
    }
    return "unknown";
}

// Works like opName(): a code outside the listed ones gives "?" and never a null pointer.
const char* errorCodeName(ErrorCode c) {
    switch (c) {
        case ErrorCode::None: return "none";
        case ErrorCode::RoomNameTaken: return "room name taken";
        case ErrorCode::RoomNotFound: return "room not found";
        case ErrorCode::RoomFull: return "room full";
        case ErrorCode::RoomClosed: return "room closed";
        case ErrorCode::InvalidOperation: return "invalid operation";
        case ErrorCode::ServerFull: return "server full";
        case ErrorCode::WrongProtocolVersion: return "wrong protocol version";
        case ErrorCode::MalformedMessage: return "malformed message";
        case ErrorCode::Forbidden: return "forbidden";
        case ErrorCode::Flood: return "flood";
        case ErrorCode::LimitExceeded: return "limit exceeded";
        case ErrorCode::HelloTimeout: return "hello timeout";
        case ErrorCode::ServerShutdown: return "server shutdown";
        case ErrorCode::ServiceUnavailable: return "service unavailable";
    }
    return "?";
}

namespace {
// Begins a message with its op byte, so the encoders add only the fields. The reserve is the
// expected size in bytes, op byte included.
ByteWriter start(Op op, std::size_t reserve = 32) {
    ByteWriter w(reserve);
    w.u8(static_cast<std::uint8_t>(op));
    return w;
}
}  // namespace

std::vector<std::uint8_t> encodeHello(const HelloMsg& m) {
    ByteWriter w = start(Op::Hello);
    // The magic goes out high byte first, and with the version it stands ahead of the strings, so
    // a receiver can tell a foreign or mismatched peer before it reads any text.
    w.u8(kProtocolMagic >> 8);
    w.u8(kProtocolMagic & 0xff);
    w.u8(m.version);
    w.str(m.appId);
    w.str(m.gameVersion);
    w.str(m.nickname);
    return w.take();
}

std::vector<std::uint8_t> encodeOp(Op op) { return start(op, 1).take(); }

std::vector<std::uint8_t> encodeTime(Op op, double clientTime, double serverTime) {
    ByteWriter w = start(op, 17);
    w.f64(clientTime);
    // Only these two ops carry the server's time; for any other op the serverTime argument is
    // ignored. The message is then 9 bytes instead of the reserved 17 (1 + 8 + 8).
    if (op == Op::TimeReply || op == Op::Welcome) w.f64(serverTime);
    return w.take();
}

// Shared by the messages whose whole body is one string; the caller picks the op.
std::vector<std::uint8_t> encodeName(Op op, const std::string& name) {
    ByteWriter w = start(op);
    w.str(name);
    return w.take();
}

namespace {
// Bits of the options' flag byte, fixed by the wire format. A visible, open room without
// master-only keys sends 1 + 2 = 3.
constexpr std::uint8_t kRoomVisible = 1, kRoomOpen = 2, kRoomHasMasterOnlyKeys = 4;
}  // namespace

void writeRoomOptions(ByteWriter& w, const RoomOptionsMsg& o) {
    w.varint(o.maxPlayers);
    const bool masterOnly = !o.masterOnlyKeys.empty();
    w.u8(static_cast<std::uint8_t>((o.isVisible ? kRoomVisible : 0) | (o.isOpen ? kRoomOpen : 0) |
                                   (masterOnly ? kRoomHasMasterOnlyKeys : 0)));
    w.varuint(o.propsListedInLobby.size());
    for (auto& k : o.propsListedInLobby) w.str(k);
    // Only rooms that name master-only keys carry the list, so every other room's options keep
    // their earlier bytes.
    if (masterOnly) {
        w.varuint(o.masterOnlyKeys.size());
        for (auto& k : o.masterOnlyKeys) w.str(k);
    }
}

// Mirrors writeRoomOptions() field by field. Errors stay on the reader and `o` may then be half
// filled, so the caller must check the reader before using it.
void readRoomOptions(ByteReader& r, RoomOptionsMsg& o, const CodecLimits& l) {
    o.maxPlayers = static_cast<std::int32_t>(r.varintIn(0, 1 << 16));
    std::uint8_t flags = r.u8();
    // All three bits together make 7, so a byte of 8 or more has an unknown bit set and is
    // refused.
    if (flags > (kRoomVisible | kRoomOpen | kRoomHasMasterOnlyKeys)) r.fail(DecodeError::BadValue);
    o.isVisible = flags & kRoomVisible;
    o.isOpen = flags & kRoomOpen;
    std::uint64_t n = r.varuintMax(l.maxEntries);
    o.propsListedInLobby.clear();
    // The loop also ends at the first failed read, so a large count in a short message does not
    // keep adding empty keys.
    for (std::uint64_t i = 0; i < n && r.ok(); ++i) o.propsListedInLobby.push_back(r.str(l.maxKeyBytes));
    // Cleared even when the flag is absent, so a reused object keeps no keys from an earlier read.
    o.masterOnlyKeys.clear();
    if (flags & kRoomHasMasterOnlyKeys) {
        std::uint64_t m = r.varuintMax(l.maxEntries);
        // The writer sets the flag only for a non-empty list, so a flag followed by a zero count
        // is not something it produces.
        if (r.ok() && m == 0) r.fail(DecodeError::BadValue);
        for (std::uint64_t i = 0; i < m && r.ok(); ++i) o.masterOnlyKeys.push_back(r.str(l.maxKeyBytes));
    }
}

std::vector<std::uint8_t> encodeCreateRoom(const std::string& name, const RoomOptionsMsg& o,
                                           const PropertyTable& roomProps, const PropertyTable& playerProps,
                                           bool directed) {
    ByteWriter w = start(Op::CreateRoom, 64);
    w.str(name);
    writeRoomOptions(w, o);
    writeTable(w, roomProps);
    writeTable(w, playerProps);
    // The byte is written only when set and must stay last: readDirected() tells its absence from
    // there being no bytes left.
    if (directed) w.u8(1);
    return w.take();
}

std::vector<std::uint8_t> encodeJoinRoom(const std::string& name, const PropertyTable& playerProps, bool directed) {
    ByteWriter w = start(Op::JoinRoom);
    w.str(name);
    writeTable(w, playerProps);
    if (directed) w.u8(1);
    return w.take();
}

// Reads the optional last byte of a create or join request, so call it after all other fields. No
// byte means false, 1 means true, and any other value fails the reader, including an explicit 0,
// which the encoders never write.
bool readDirected(ByteReader& r) {
    if (!r.ok() || r.remaining() == 0) return false;
    std::uint8_t flag = r.u8();
    if (flag != 1) r.fail(DecodeError::BadValue);
    return flag == 1;
}

std::vector<std::uint8_t> encodeRedirect(const RedirectMsg& m) {
    ByteWriter w = start(Op::Redirect, 48);
    w.u8(static_cast<std::uint8_t>(m.op));
    w.str(m.address);
    w.str(m.roomName);
    return w.take();
}

std::optional<RedirectMsg> decodeRedirect(ByteReader& r, const CodecLimits& l) {
    RedirectMsg m;
    m.op = static_cast<Op>(r.u8());
    // Only the two requests that enter a room can be redirected. Testing ok() first keeps a
    // truncated read from being reported as a bad value.
    if (r.ok() && m.op != Op::CreateRoom && m.op != Op::JoinRoom) r.fail(DecodeError::BadValue);
    // "host:port": a host name is at most 253 bytes.
    m.address = r.str(262);
    m.roomName = r.str(l.maxKeyBytes);
    // An empty address is refused, while an empty room name is let through.
    if (r.ok() && m.address.empty()) r.fail(DecodeError::BadValue);
    if (!r.finish()) return std::nullopt;
    return m;
}

std::vector<std::uint8_t> encodeSetProperties(std::int32_t target, const PropertyTable& props,
                                              const PropertyTable* expected) {
    ByteWriter w = start(Op::SetProperties);
    w.varint(target);
    writeTable(w, props);
    // The flag separates no expected table from an empty one: a null pointer sends 0 and nothing
    // more, an empty table sends 1 and the table.
    w.u8(expected ? 1 : 0);
    if (expected) writeTable(w, *expected);
    return w.take();
}

// One layout for the request and the event. withOwner picks the op and also adds the owner field,
// so the decoder must be given the same flag or every later field shifts.
std::vector<std::uint8_t> encodeInstantiate(const InstantiateMsg& m, bool withOwner) {
    ByteWriter w = start(withOwner ? Op::Instantiated : Op::Instantiate, 64);
    w.varint(m.viewId);
    if (withOwner) w.varint(m.owner);
    w.str(m.templateName);
    w.f32(m.position.x);
    w.f32(m.position.y);
    w.f32(m.position.z);
    w.f32(m.rotation.x);
    w.f32(m.rotation.y);
    w.f32(m.rotation.z);
    w.f32(m.rotation.w);
    w.varint(m.group);
    writeList(w, m.data);
    return w.take();
}

std::optional<InstantiateMsg> decodeInstantiate(ByteReader& r, const CodecLimits& l, const PlayerResolver& p,
                                                bool withOwner) {
    InstantiateMsg m;
    // Ids start at 1, so zero and negative view ids or owners fail the reader.
    m.viewId = static_cast<std::int32_t>(r.varintIn(1, INT32_MAX));
    if (withOwner) m.owner = static_cast<std::int32_t>(r.varintIn(1, INT32_MAX));
    m.templateName = r.str(l.maxKeyBytes);
    // The floats go into named locals first because C++ leaves the evaluation order of constructor
    // arguments open; reading inside the calls could swap the components.
    float px = r.f32(), py = r.f32(), pz = r.f32();
    float qx = r.f32(), qy = r.f32(), qz = r.f32(), qw = r.f32();
    m.position = Vector3(px, py, pz);
    m.rotation = Quaternion(qx, qy, qz, qw);
    m.group = static_cast<std::int32_t>(r.varintIn(0, 255));
    m.data = readList(r, l, p);
    if (!r.finish()) return std::nullopt;
    return m;
}

// Reserves the op byte plus five, the most a positive 32-bit id takes at 7 bits per byte.
std::vector<std::uint8_t> encodeViewId(Op op, std::int32_t viewId) {
    ByteWriter w = start(op, 6);
    w.varint(viewId);
    return w.take();
}

std::vector<std::uint8_t> encodeStreamAck(std::int32_t viewId, std::uint32_t baseline, std::int32_t actor) {
    ByteWriter w = start(Op::StreamAck, 12);
    w.varint(viewId);
    w.varuint(baseline);
    // Actor numbers start at 1, so 0 is free to mean no actor. The field is then left out, and
    // being last it can be missed without moving the others.
    if (actor != 0) w.varint(actor);
    return w.take();
}

// The target goes out as one byte between the view and the method; encodeRpcEvent() has no target
// and carries the sender instead.
std::vector<std::uint8_t> encodeRpc(std::int32_t viewId, RpcTarget target, const std::string& method,
                                    const std::vector<Value>& args) {
    ByteWriter w = start(Op::Rpc, 32);
    w.varint(viewId);
    w.u8(static_cast<std::uint8_t>(target));
    w.str(method);
    writeList(w, args);
    return w.take();
}

// The caller gives the op, so different messages made of a code and a reason share this layout.
std::vector<std::uint8_t> encodeReject(Op op, ErrorCode code, const std::string& reason) {
    ByteWriter w = start(op);
    w.u8(static_cast<std::uint8_t>(code));
    w.str(reason);
    return w.take();
}

// Sends a joining client the whole room at once: its own actor number, the master, the options,
// the properties and the player list. decodeJoinedRoom() reads the same order, so change both
// together.
std::vector<std::uint8_t> encodeJoinedRoom(const JoinedRoomMsg& m) {
    ByteWriter w = start(Op::JoinedRoom, 128);
    w.u8(m.created ? 1 : 0);
    w.str(m.roomName);
    w.varint(m.actor);
    w.varint(m.masterActor);
    writeRoomOptions(w, m.options);
    writeTable(w, m.roomProperties);
    w.varuint(m.players.size());
    for (auto& p : m.players) {
        w.varint(p.actor);
        w.str(p.nickname);
        writeTable(w, p.properties);
    }
    return w.take();
}

std::optional<JoinedRoomMsg> decodeJoinedRoom(ByteReader& r, const CodecLimits& l, const PlayerResolver& p) {
    JoinedRoomMsg m;
    std::uint8_t created = r.u8();
    // Flag bytes are strict: anything but 0 or 1 is an error, not a true.
    if (created > 1) r.fail(DecodeError::BadValue);
    m.created = created == 1;
    m.roomName = r.str(l.maxKeyBytes);
    m.actor = static_cast<std::int32_t>(r.varintIn(1, INT32_MAX));
    // Unlike the client's own actor number, the master's may be 0.
    m.masterActor = static_cast<std::int32_t>(r.varintIn(0, INT32_MAX));
    readRoomOptions(r, m.options, l);
    m.roomProperties = readTable(r, l, p);
    // A room holds at most 1 << 16 players; each entry takes at least three bytes, so the count
    // is also checked against what is left before anything is reserved.
    std::uint64_t n = r.varuintMax(1 << 16);
    // The three bytes are the least for the actor, the nickname length and the property table. A
    // count of 100 with 200 bytes left fails, since 300 > 200. The count is at most 65536, so the
    // product cannot overflow.
    if (r.ok() && n * 3 > r.remaining()) r.fail(DecodeError::Truncated);
    for (std::uint64_t i = 0; i < n && r.ok(); ++i) {
        PlayerEntry e;
        e.actor = static_cast<std::int32_t>(r.varintIn(1, INT32_MAX));
        e.nickname = r.str(l.maxKeyBytes);
        e.properties = readTable(r, l, p);
        m.players.push_back(std::move(e));
    }
    if (!r.finish()) return std::nullopt;
    return m;
}

std::vector<std::uint8_t> encodeRoomList(const std::vector<RoomListEntry>& rooms) {
    // 48 bytes per room is only an estimate for the buffer; names and properties vary in length.
    ByteWriter w = start(Op::RoomList, 16 + rooms.size() * 48);
    w.varuint(rooms.size());
    for (auto& e : rooms) {
        w.str(e.name);
        writeTable(w, e.listedProperties);
        w.varint(e.playerCount);
        w.varint(e.maxPlayers);
        // Bit 1 is visible and bit 2 is open, the same values as in the room options; the reader
        // takes 0 to 3.
        w.u8(static_cast<std::uint8_t>((e.isVisible ? 1 : 0) | (e.isOpen ? 2 : 0)));
    }
    return w.take();
}

std::optional<std::vector<RoomListEntry>> decodeRoomList(ByteReader& r, const CodecLimits& l) {
    std::vector<RoomListEntry> rooms;
    std::uint64_t n = r.varuint();
    // Each entry takes at least five bytes; a count beyond that is a lie.
    if (r.ok() && n * 5 > r.remaining()) r.fail(DecodeError::Truncated);
    for (std::uint64_t i = 0; i < n && r.ok(); ++i) {
        RoomListEntry e;
        e.name = r.str(l.maxKeyBytes);
        // The resolver is empty because a room list carries no players that a property value could
        // be matched to.
        e.listedProperties = readTable(r, l, {});
        e.playerCount = static_cast<std::int32_t>(r.varintIn(0, 1 << 16));
        e.maxPlayers = static_cast<std::int32_t>(r.varintIn(0, 1 << 16));
        std::uint8_t flags = r.u8();
        if (flags > 3) r.fail(DecodeError::BadValue);
        e.isVisible = flags & 1;
        e.isOpen = flags & 2;
        rooms.push_back(std::move(e));
    }
    if (!r.finish()) return std::nullopt;
    return rooms;
}

// Names the failed request first, so the client can tell which of its operations the code and
// reason belong to.
std::vector<std::uint8_t> encodeOpFailed(Op failed, ErrorCode code, const std::string& reason) {
    ByteWriter w = start(Op::OpFailed);
    w.u8(static_cast<std::uint8_t>(failed));
    w.u8(static_cast<std::uint8_t>(code));
    w.str(reason);
    return w.take();
}

// Shared by the messages whose body is a single actor number.
std::vector<std::uint8_t> encodeActor(Op op, std::int32_t actor) {
    ByteWriter w = start(op, 6);
    w.varint(actor);
    return w.take();
}

// Writes the same three fields in the same order as one player entry of encodeJoinedRoom().
std::vector<std::uint8_t> encodePlayerJoined(const PlayerEntry& p) {
    ByteWriter w = start(Op::PlayerJoined);
    w.varint(p.actor);
    w.str(p.nickname);
    writeTable(w, p.properties);
    return w.take();
}

std::vector<std::uint8_t> encodeNicknameChanged(std::int32_t actor, const std::string& nickname) {
    ByteWriter w = start(Op::NicknameChanged);
    w.varint(actor);
    w.str(nickname);
    return w.take();
}

// Carries both whose properties changed and who changed them, target first. Both are plain
// varints, so swapping them would still decode, but with the wrong meaning.
std::vector<std::uint8_t> encodePropertiesChanged(std::int32_t target, std::int32_t sender, const PropertyTable& t) {
    ByteWriter w = start(Op::PropertiesChanged);
    w.varint(target);
    w.varint(sender);
    writeTable(w, t);
    return w.take();
}

// Has no sender, unlike encodePropertiesChanged(); the table holds the current values.
std::vector<std::uint8_t> encodePropertiesRejected(std::int32_t target, const PropertyTable& current) {
    ByteWriter w = start(Op::PropertiesRejected);
    w.varint(target);
    writeTable(w, current);
    return w.take();
}

// The event form of encodeRpc(): the sender's actor number stands where the target byte was, and
// the method and arguments follow in the same form.
std::vector<std::uint8_t> encodeRpcEvent(std::int32_t viewId, std::int32_t sender, const std::string& method,
                                         const std::vector<Value>& args) {
    ByteWriter w = start(Op::RpcEvent, 32);
    w.varint(viewId);
    w.varint(sender);
    w.str(method);
    writeList(w, args);
    return w.take();
}

}  // namespace bm::net
