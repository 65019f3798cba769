#pragma once
// What a room server asks of the directory it shares with other servers: the Redis one
// (RoomDirectory, across processes and machines) or the in-process one (LocalDirectory, between
// the service threads of one brakmoor-server). RoomServer calls these from its own thread only;
// claims and lookups are answered through takeReplies() on a later turn.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/DirectoryRecord.h"

namespace bm::server {

struct DirectoryReply {
    enum class Kind : std::uint8_t { Claimed, Taken, Found, NotFound, Unavailable };
    std::uint64_t request = 0;
    Kind kind = Kind::Unavailable;
    DirectoryRoom room;  // Found: the owner's record
    std::string error;   // Unavailable: why
};

class Directory {
public:
    virtual ~Directory() = default;

    virtual const std::string& serverId() const = 0;
    // Where clients reach this server ("host:port").
    virtual const std::string& address() const = 0;
    // False for a lobby only, which sends every create elsewhere.
    virtual bool hostsRooms() const = 0;

    // Requests, answered through takeReplies(). claim() takes a new room's name for this server.
    virtual std::uint64_t claim(const DirectoryRoom& room) = 0;
    virtual std::uint64_t lookup(const std::string& gameVersion, const std::string& name) = 0;
    virtual std::vector<DirectoryReply> takeReplies() = 0;

    // The latest state of a claimed room, and its end.
    virtual void update(const DirectoryRoom& room) = 0;
    virtual void release(const std::string& gameVersion, const std::string& name) = 0;
    virtual void setLoad(std::int64_t playersInRooms, std::int64_t rooms) = 0;
    // A draining server takes no new rooms: pickServer() no longer names it.
    virtual void setDraining(bool on) = 0;
    // A lobby of this game version has members here: keep its list fresh.
    virtual void watch(const std::string& gameVersion) = 0;

    // The last listing of a lobby's rooms, every server's (this one's included).
    virtual std::vector<DirectoryRoom> rooms(const std::string& gameVersion) const = 0;
    // Changes whenever a listing or the availability changes.
    virtual std::uint64_t generation() const = 0;
    // The least loaded game server for a new room of `seats` players (this one on ties), nullopt
    // when none is known; the seats count against it until its load is next known.
    virtual std::optional<DirectoryServer> pickServer(std::int64_t seats) = 0;

    virtual bool available() const = 0;
    virtual std::string lastError() const = 0;
};

}  // namespace bm::server
