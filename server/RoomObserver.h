#pragma once
// Something that watches the rooms of one RoomServer as the server relays their traffic: the
// demo recorder. Every call comes on the server's own thread, inside its turn, so an observer
// must be quick (copy what it keeps and hand slow work to a thread of its own) and must never
// call back into the server except through RoomServer::roomSnapshot, from roomOpened() and
// turnEnded() (where the room's state is whole).
//
// A room is named by its serial, which no later room of the same server takes again, and by its
// key (RoomServer's "game version, name"), which roomSnapshot() looks it up by.
#include <cstdint>
#include <string>

#include "platform/net/Protocol.h"
#include "platform/net/Transport.h"

namespace bm::server {

class RoomServer;

struct ObservedRoom {
    std::uint64_t serial = 0;
    std::string key;
    std::string gameVersion;  // the application id and game version, as the room is kept
    std::string name;
    const net::PropertyTable* properties = nullptr;  // the room's table at the moment of the call
};

class RoomObserver {
public:
    virtual ~RoomObserver() = default;
    // A room was made (its creator is in it already). roomSnapshot(room.key) reads its state.
    virtual void roomOpened(RoomServer& server, const ObservedRoom& room, double now) = 0;
    // A message every member of the room is sent (the sender's own copy aside). `masterOnly`
    // marks a remote call that only the master client gets.
    virtual void relayed(std::uint64_t serial, double now, const net::Packet& packet, bool masterOnly) = 0;
    // The room is gone: its last player left, or the server stopped (`serverStopped`).
    virtual void roomClosed(std::uint64_t serial, double now, bool serverStopped) = 0;
    // The end of the server's turn, every room's state consistent again.
    virtual void turnEnded(RoomServer& server, double now) = 0;
};

}  // namespace bm::server
