#pragma once
// What the room server accepts from one client, and how it shares its memory among them. A client
// that goes past a per-message or rate limit is sent a Reject with the reason and disconnected; its
// room goes on without it. A write that would take a room past its share of the memory budget is
// refused (LimitExceeded) and the writer stays.
#include <cstddef>
#include <cstdint>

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
    std::size_t maxObjectsPerRoom = 2048;   // live network objects of one room
    std::size_t maxBufferedCallsPerObject = 256;  // calls kept for late joiners; later ones are relayed only
    double messagesPerSecond = 600.0;       // sustained rate of one client; bursts up to messageBurst
    double messageBurst = 1200.0;
    double bytesPerSecond = 256.0 * 1024;   // sustained input of one client; bursts up to byteBurst
    double byteBurst = 512.0 * 1024;
    double roomOpsPerSecond = 2.0;          // creates, joins and leaves of one client; bursts up to roomOpBurst
    double roomOpBurst = 10.0;
    double helloTimeout = 5.0;              // seconds a new connection has to greet
    double idleTimeout = 30.0;              // seconds a greeted client may stay in neither the lobby nor a room
    double roomListInterval = 0.25;         // seconds between room list updates to the lobby

    // The memory the server may use for what clients make it hold; the byte limits below are
    // shares of it (see setMemoryBudget) unless set on their own.
    std::size_t memoryBudget = std::size_t{512} << 20;
    std::size_t peerQueueBytes = 0;   // output queued for one client and not yet acknowledged
    std::size_t queueBytes = 0;       // output queued for all clients together
    std::size_t roomStateBytes = 0;   // what one room buffers: objects with their latest state, properties
    std::size_t roomsStateBytes = 0;  // what all rooms buffer together
    std::size_t roomListBytes = 0;    // one encoded room list

    // Characters of a nickname once cleaned of control characters: the lobby's limit.
    std::size_t maxNicknameCharacters = 15;

    // Connections and handshakes (the transport enforces these; see EnetTransport).
    std::size_t maxConnectionsPerAddress = 64;
    double handshakesPerSecond = 20.0;   // new connections one address may start per second
    double handshakeBurst = 64.0;
    std::uint32_t peerTimeoutMs = 2500;  // silence after which a peer counts as lost

    // Sets the budget and every share of it that is not set on its own (zero).
    void setMemoryBudget(std::size_t bytes) {
        memoryBudget = bytes;
        resolveBudget();
    }
    // Fills in the shares left at zero: a sixteenth per client queue, a quarter for all queues,
    // a thirty-second per room, a quarter for all rooms and a 512th for the room list. The rest is
    // the server's own working memory (connections, decoding, the transport's buffers).
    void resolveBudget() {
        if (!peerQueueBytes) peerQueueBytes = memoryBudget / 16;
        if (!queueBytes) queueBytes = memoryBudget / 4;
        if (!roomStateBytes) roomStateBytes = memoryBudget / 32;
        if (!roomsStateBytes) roomsStateBytes = memoryBudget / 4;
        if (!roomListBytes) roomListBytes = memoryBudget / 512;
    }

    bm::net::CodecLimits codec() const {
        bm::net::CodecLimits c;
        c.maxStringBytes = maxStringBytes;
        c.maxKeyBytes = maxNameBytes;
        c.maxEntries = maxEntries;
        return c;
    }
};

}  // namespace bm::server
