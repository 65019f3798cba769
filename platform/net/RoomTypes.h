#pragma once
// The plain data of the room-service client API: states, reasons, room descriptions, options and
// the payloads of object events.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/net/Protocol.h"
#include "platform/net/ValueCodec.h"

namespace bm::net {

// The client's connection state. isConnected() is true from ConnectedToMaster to Leaving.
enum class ClientState : std::uint8_t {
    Disconnected,       // no connection; connect() may be called
    Connecting,         // the transport connects and the server is greeted
    ConnectedToMaster,  // greeted by the server, not in the lobby or a room
    JoinedLobby,        // in the lobby of the game version: the room list is kept up to date
    Joining,            // a create or join is on its way
    Joined,             // in a room
    Leaving,            // leaveRoom() is on its way
    Disconnecting,      // disconnect() is on its way
};

const char* clientStateName(ClientState s);

enum class DisconnectReason : std::uint8_t {
    None,
    ClientRequest,      // disconnect() was called
    ServerShutdown,     // the server said it is stopping
    ConnectionLost,     // the transport lost the peer (timeout, network)
    ConnectFailed,      // the connection never came up
    Rejected,           // the server refused the greeting (protocol version, server full)
    Kicked,             // the server closed the connection for breaking its rules
    BackgroundTimeout,  // the application stayed in the background longer than the keep-alive
    InvalidAddress,     // no usable server address in the settings
};

const char* disconnectReasonName(DisconnectReason r);

// One room of the lobby's list. Only the properties the creator listed in the lobby are present.
struct RoomInfo {
    std::string name;
    PropertyTable customProperties;
    std::int32_t playerCount = 0;
    std::int32_t maxPlayers = 0;  // 0: no limit beyond the server's
    bool isVisible = true;
    bool isOpen = true;
};

struct RoomOptions {
    PropertyTable customProperties;
    std::vector<std::string> propsListedInLobby;
    // Keys of the room's table that only its master client may write or delete.
    std::vector<std::string> masterOnlyKeys;
    bool isVisible = true;
    bool isOpen = true;
    std::int32_t maxPlayers = 0;
};

// The room the client is in.
struct CurrentRoom {
    std::string name;
    PropertyTable properties;
    std::vector<std::string> propsListedInLobby;
    std::vector<std::string> masterOnlyKeys;
    std::int32_t maxPlayers = 0;
    bool isVisible = true;
    bool isOpen = true;
};

// A network object as the client knows it.
struct NetworkObject {
    std::int32_t viewId = 0;
    PlayerRef owner;
    std::string templateName;
    Vector3 position;
    Quaternion rotation;
    std::int32_t group = 0;
    std::vector<Value> data;
};

struct RpcEvent {
    std::int32_t viewId = 0;
    std::string method;
    std::vector<Value> args;  // player arguments are this client's own Player objects
    PlayerRef sender;
};

struct StreamEvent {
    std::int32_t viewId = 0;
    std::vector<Value> values;
    PlayerRef sender;  // the view's owner
};

struct RoomClientSettings {
    std::string appId = "brakmoor";
    std::string appVersion;  // added to the game version: rooms of other app versions stay apart
    std::string nickname;
    // Used when set; otherwise the address of preferredRegion in regionAddresses.
    std::string serverAddress;
    std::string preferredRegion;
    std::map<std::string, std::string> regionAddresses;
    bool autoJoinLobby = true;
    // How often queued operations are handed to the network, per second.
    double sendRate = 20.0;
    // How often streamDue() says that the views' state should be sent, per second.
    double sendRateOnSerialize = 10.0;
    // How long the connection is kept while the application is paused in the background.
    double keepAliveInBackground = 45.0;
    // Silence after which the server counts as lost, and the longest a connect may take.
    std::uint32_t peerTimeoutMs = 2500;
};

}  // namespace bm::net
