#pragma once
// The room protocol: message codes, error codes and the structs that travel between a client and
// the server, with their encoders and decoders.
//
// Every message starts with one opcode byte. The connection opens with Hello, which carries the
// magic "BM" and the protocol version; a server that speaks another version answers Reject and
// closes. Operations, calls and events travel on the reliable ordered channel; object streams on
// the stream lanes (unreliable and sequenced; keyframes repeated until acknowledged, or sent
// reliably; see StreamEncoder).
// Decoders never trust a length: every count and string is checked against CodecLimits first.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/net/ValueCodec.h"

namespace bm::net {

inline constexpr std::uint16_t kProtocolMagic = 0x424d;  // "BM"
inline constexpr std::uint8_t kProtocolVersion = 3;
// View ids are actor * kViewIdStride + n, so a client allocates them without asking the server
// and the server can tell the owner range of every id.
inline constexpr std::int32_t kViewIdStride = 100000;

enum class Op : std::uint8_t {
    // client to server
    Hello = 1,
    TimeRequest = 2,
    JoinLobby = 3,
    CreateRoom = 4,
    JoinRoom = 5,
    LeaveRoom = 6,
    SetNickname = 7,
    SetProperties = 8,
    Instantiate = 9,
    Destroy = 10,
    Rpc = 11,
    // both directions: the server relays a client's stream message unchanged
    Stream = 12,
    // both directions: a receiver holds a view's stream baseline (varint view id, varint baseline
    // number); the server passes it on to the view's owner with the receiver's actor number added
    StreamAck = 13,
    // server to client
    Welcome = 32,
    Reject = 33,
    TimeReply = 34,
    JoinedLobby = 35,
    RoomList = 36,
    JoinedRoom = 37,
    OpFailed = 38,
    LeftRoom = 39,
    PlayerJoined = 40,
    PlayerLeft = 41,
    MasterChanged = 42,
    NicknameChanged = 43,
    PropertiesChanged = 44,
    PropertiesRejected = 45,
    Instantiated = 46,
    Destroyed = 47,
    RpcEvent = 48,
    Goodbye = 49,
    // A create or join belongs on another game server of the room directory: the client connects
    // there and sends the operation again, marked as directed.
    Redirect = 50,
};

// Why an operation failed or why the server closed a connection.
enum class ErrorCode : std::uint8_t {
    None = 0,
    RoomNameTaken = 1,
    RoomNotFound = 2,
    RoomFull = 3,
    RoomClosed = 4,
    InvalidOperation = 5,
    ServerFull = 6,
    WrongProtocolVersion = 7,
    MalformedMessage = 8,
    Forbidden = 9,
    Flood = 10,
    LimitExceeded = 11,
    HelloTimeout = 12,
    ServerShutdown = 13,
    // The room directory (or the server a redirect named) cannot be reached now.
    ServiceUnavailable = 14,
};

const char* errorCodeName(ErrorCode c);
// The operation's name for the log ("unknown" for a code no operation has).
const char* opName(Op op);

// AllBuffered: as All, and the server keeps the call with its object for the players who join
// later (they get it right after the object's creation) until the object goes or its caller leaves
// the room. A call to a scene object is not kept.
enum class RpcTarget : std::uint8_t { All = 0, Others = 1, MasterClient = 2, AllBuffered = 3 };

struct HelloMsg {
    std::uint8_t version = kProtocolVersion;
    std::string appId;
    std::string gameVersion;
    std::string nickname;
};

struct RoomOptionsMsg {
    std::int32_t maxPlayers = 0;  // 0: the server's limit
    bool isVisible = true;
    bool isOpen = true;
    std::vector<std::string> propsListedInLobby;
    // Room keys that only the master client may write or delete (the server refuses others'
    // writes as Forbidden).
    std::vector<std::string> masterOnlyKeys = {};
};

struct RoomListEntry {
    std::string name;
    PropertyTable listedProperties;
    std::int32_t playerCount = 0;
    std::int32_t maxPlayers = 0;
    bool isVisible = true;
    bool isOpen = true;
};

struct PlayerEntry {
    std::int32_t actor = 0;
    std::string nickname;
    PropertyTable properties;
};

struct JoinedRoomMsg {
    bool created = false;
    std::string roomName;
    std::int32_t actor = 0;
    std::int32_t masterActor = 0;
    RoomOptionsMsg options;
    PropertyTable roomProperties;
    std::vector<PlayerEntry> players;  // includes the joining player
};

// Where a create or join must go instead: the game server that owns the room (join) or that the
// directory picked for a new one (create).
struct RedirectMsg {
    Op op = Op::JoinRoom;  // CreateRoom or JoinRoom
    std::string address;   // "host:port" of the game server
    std::string roomName;
};

struct InstantiateMsg {
    std::int32_t viewId = 0;
    std::int32_t owner = 0;  // filled in by the server
    std::string templateName;
    Vector3 position;
    Quaternion rotation;
    std::int32_t group = 0;
    std::vector<Value> data;
};

// Encoders produce complete messages, opcode first.
std::vector<std::uint8_t> encodeHello(const HelloMsg& m);
std::vector<std::uint8_t> encodeOp(Op op);  // messages without a body
std::vector<std::uint8_t> encodeTime(Op op, double clientTime, double serverTime);
std::vector<std::uint8_t> encodeName(Op op, const std::string& name);  // JoinRoom, SetNickname
// `directed`: the operation follows a redirect, so the server handles it itself and never sends
// it on (a trailing byte, absent otherwise, so undirected messages keep their old form).
std::vector<std::uint8_t> encodeCreateRoom(const std::string& name, const RoomOptionsMsg& o,
                                           const PropertyTable& roomProps, const PropertyTable& playerProps,
                                           bool directed = false);
std::vector<std::uint8_t> encodeJoinRoom(const std::string& name, const PropertyTable& playerProps,
                                         bool directed = false);
std::vector<std::uint8_t> encodeRedirect(const RedirectMsg& m);
std::vector<std::uint8_t> encodeSetProperties(std::int32_t target, const PropertyTable& props,
                                              const PropertyTable* expected);
std::vector<std::uint8_t> encodeInstantiate(const InstantiateMsg& m, bool withOwner);
std::vector<std::uint8_t> encodeViewId(Op op, std::int32_t viewId);  // Destroy, Destroyed
// `actor` 0: a receiver's acknowledgement to the server; otherwise the server's to the owner.
std::vector<std::uint8_t> encodeStreamAck(std::int32_t viewId, std::uint32_t baseline, std::int32_t actor = 0);
std::vector<std::uint8_t> encodeRpc(std::int32_t viewId, RpcTarget target, const std::string& method,
                                    const std::vector<Value>& args);
std::vector<std::uint8_t> encodeReject(Op op, ErrorCode code, const std::string& reason);  // Reject, Goodbye
std::vector<std::uint8_t> encodeJoinedRoom(const JoinedRoomMsg& m);
std::vector<std::uint8_t> encodeRoomList(const std::vector<RoomListEntry>& rooms);

std::vector<std::uint8_t> encodeOpFailed(Op failed, ErrorCode code, const std::string& reason);
std::vector<std::uint8_t> encodeActor(Op op, std::int32_t actor);  // PlayerLeft, MasterChanged
std::vector<std::uint8_t> encodePlayerJoined(const PlayerEntry& p);
std::vector<std::uint8_t> encodeNicknameChanged(std::int32_t actor, const std::string& nickname);
std::vector<std::uint8_t> encodePropertiesChanged(std::int32_t target, std::int32_t sender, const PropertyTable& t);
std::vector<std::uint8_t> encodePropertiesRejected(std::int32_t target, const PropertyTable& current);
std::vector<std::uint8_t> encodeRpcEvent(std::int32_t viewId, std::int32_t sender, const std::string& method,
                                         const std::vector<Value>& args);

// Decoders for what a client receives. Each returns nullopt on any malformed input.
std::optional<JoinedRoomMsg> decodeJoinedRoom(ByteReader& r, const CodecLimits& l, const PlayerResolver& p);
std::optional<std::vector<RoomListEntry>> decodeRoomList(ByteReader& r, const CodecLimits& l);
std::optional<InstantiateMsg> decodeInstantiate(ByteReader& r, const CodecLimits& l, const PlayerResolver& p,
                                                bool withOwner);
std::optional<RedirectMsg> decodeRedirect(ByteReader& r, const CodecLimits& l);
// Reads the optional directed flag at the end of a CreateRoom or JoinRoom.
bool readDirected(ByteReader& r);
void readRoomOptions(ByteReader& r, RoomOptionsMsg& o, const CodecLimits& l);
void writeRoomOptions(ByteWriter& w, const RoomOptionsMsg& o);

}  // namespace bm::net
