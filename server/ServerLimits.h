#pragma once
// What the room server accepts from one client. A client that goes past any of these is sent a
// Reject with the reason and disconnected; its room goes on without it.
#include <cstddef>

#include "platform/net/ValueCodec.h"

namespace bm::server {

struct ServerLimits {
    std::size_t maxMessageBytes = 8192;     // one operation or stream message
    std::size_t maxStringBytes = 1024;      // one string value (chat lines, kill feed texts)
    std::size_t maxNameBytes = 64;          // nickname, room name, property key, template, method
    std::size_t maxEntries = 64;            // entries of one table write, values of one call or stream
    std::size_t maxPropertiesPerTable = 128;  // keys a player or room table may hold
    int maxPlayersPerRoom = 64;             // also the limit of a room created with 0
    std::size_t maxRooms = 10000;
    std::size_t maxObjectsPerPlayer = 256;  // live network objects one player owns
    double messagesPerSecond = 600.0;       // sustained rate of one client; bursts up to messageBurst
    double messageBurst = 1200.0;
    double bytesPerSecond = 256.0 * 1024;   // sustained input of one client; bursts up to byteBurst
    double byteBurst = 512.0 * 1024;
    double helloTimeout = 5.0;              // seconds a new connection has to greet
    double roomListInterval = 0.25;         // seconds between room list updates to the lobby

    bm::net::CodecLimits codec() const {
        bm::net::CodecLimits c;
        c.maxStringBytes = maxStringBytes;
        c.maxKeyBytes = maxNameBytes;
        c.maxEntries = maxEntries;
        return c;
    }
};

}  // namespace bm::server
