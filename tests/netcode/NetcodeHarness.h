#pragma once
// What one player sees of the others through a network of given conditions, measured in one
// process on the virtual clock: the real room server over the in-memory network, one watching
// player running the shipped game on Harbour (its copies of the others are the shipped player
// template), and the other players as game Apps with the room-service glue whose player object
// follows a known path and streams the ten values the shipped player streams. Because every
// player's true position is known at every instant, the watcher's copies can be compared with it.
//
// The figures:
// - best-fitting lag: the delay L for which the copies match the truth L seconds ago best
//   (mean distance over every copy and frame), and that mean and its 95th percentile;
// - hit offsets: the share of frames in which a copy is shown more than half a body width (the
//   character controller's radius) from where its player truly is at that moment: a shot aimed
//   at the copy then registers away from the victim;
// - stalls: the longest time a copy stands still while its player moves;
// - updates applied per second per remote player (the owner sends ten);
// - event latency: remote calls from the movers to the watcher, 99th percentile;
// - wire cost per client: datagrams and bytes per second the server sends to each client, and
//   what each client sends up.
#include <cstdint>
#include <string>

#include "platform/net/InMemoryNetwork.h"

namespace bm::netcode {

struct Scenario {
    net::LinkConditions up;    // client to server
    net::LinkConditions down;  // server to client
    int players = 30;          // in the room, the watcher included
    double warmup = 2.0;       // seconds of play before measuring
    double seconds = 8.0;      // seconds measured
    double frameSeconds = 1.0 / 60;
    double serverTurn = 0.001;  // the room server's turn (its default)
    double speed = 5.5;         // metres per second of the moving players
    double callInterval = 0.25;  // seconds between a mover's remote calls
    std::uint64_t seed = 1;
};

struct Figures {
    double path = 0;          // one-way delay up plus down, seconds
    double bestLag = 0;       // seconds
    double meanError = 0;     // metres, at the best lag
    double p95Error = 0;
    double liveError = 0;     // metres, against the truth at the same moment
    double hitsOff = 0;       // share of frames shown more than half a body width off
    double longestStall = 0;  // seconds
    double updatesPerSecond = 0;
    double eventP99 = 0;      // seconds
    double downDatagrams = 0, downBytes = 0;  // per client and second
    double upDatagrams = 0, upBytes = 0;
    int copies = 0;           // copies measured
};

Figures measure(const Scenario& scenario);
std::string describe(const Scenario& scenario, const Figures& figures);

}  // namespace bm::netcode
