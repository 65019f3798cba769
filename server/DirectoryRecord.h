#pragma once
// What the room directory keeps in Redis: one record per room and one per game server, in the
// wire codec's binary form, and the Redis keys they live under.
//
// Records come back from Redis, which other processes write, so the decoders treat them as
// outside bytes: every length is checked against the limits before anything is allocated.
// Keys built from room names and game versions (outside input) carry them hex-encoded, so no
// name can reach into another key or pattern.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/net/ByteReader.h"
#include "platform/net/ValueCodec.h"

namespace bm::server {

inline constexpr std::uint8_t kDirectoryRecordVersion = 1;

// One room as the directory lists it.
struct DirectoryRoom {
    std::string serverId;       // the game server that owns the room
    std::string serverAddress;  // where clients reach that server ("host:port")
    std::string gameVersion;    // the lobby the room belongs to (application id and game version)
    std::string name;
    net::PropertyTable listedProperties;  // only the properties listed in the lobby
    std::int32_t playerCount = 0;
    std::int32_t maxPlayers = 0;
    bool isVisible = true;
    bool isOpen = true;
};

// One live game server: where it is and how loaded.
struct DirectoryServer {
    std::string serverId;
    std::string address;
    std::int64_t load = 0;   // players in its rooms
    std::int64_t rooms = 0;
};

std::string encodeDirectoryRoom(const DirectoryRoom& r);
std::optional<DirectoryRoom> decodeDirectoryRoom(const std::string& bytes, const net::CodecLimits& limits);
std::string encodeDirectoryServer(const DirectoryServer& s);
std::optional<DirectoryServer> decodeDirectoryServer(const std::string& bytes);

// A fresh server id: 16 random lower-case hex digits.
std::string randomServerId();

// Lower-case hex of any bytes (the safe form of names inside keys) and back (nullopt when not hex).
std::string hexEncode(const std::string& bytes);
std::optional<std::string> hexDecode(const std::string& hex);

// The keys of one directory, all under `prefix` (e.g. "brakmoor:").
struct DirectoryKeys {
    std::string prefix = "brakmoor:";
    // Hash {owner, record} of one room, with the time-to-live.
    std::string room(const std::string& gameVersion, const std::string& name) const;
    // Set of the hex names of one lobby's rooms (entries whose room key expired are pruned).
    std::string roomIndex(const std::string& gameVersion) const;
    // The record of one server, with the time-to-live.
    std::string server(const std::string& serverId) const;
    // Set of the hex ids of the servers (pruned the same way).
    std::string serverIndex() const;
};

}  // namespace bm::server
