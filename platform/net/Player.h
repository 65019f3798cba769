#pragma once
// One player of a room as one client sees it. A client keeps exactly one Player object per actor
// number for as long as it stays in the room, and hands out that same object everywhere (player
// list, callbacks, remote-call arguments), so identity comparison tells whether two references
// mean the same player. Only RoomClient changes it; the game reads it.
#include <cstdint>
#include <map>
#include <string>

#include "platform/core/Value.h"

namespace bm::net {

class RoomClient;

class Player {
public:
    Player(std::int32_t actor, std::string nickname, bool isLocal)
        : actor_(actor), nickname_(std::move(nickname)), local_(isLocal) {}

    // The player's number in its room, from 1, in order of joining; 0 for the local player outside
    // a room.
    std::int32_t actorNumber() const { return actor_; }
    const std::string& nickname() const { return nickname_; }
    const std::map<std::string, Value>& properties() const { return properties_; }
    // The cached value of one property; NoValue when absent.
    Value property(const std::string& key) const;
    bool hasProperty(const std::string& key) const { return properties_.count(key) != 0; }
    bool isLocal() const { return local_; }
    bool isMasterClient() const { return master_; }
    // False once the player has left the room (a reference kept by the game then goes stale).
    bool inRoom() const { return inRoom_; }

private:
    friend class RoomClient;
    std::int32_t actor_;
    std::string nickname_;
    bool local_;
    bool master_ = false;
    bool inRoom_ = false;
    std::map<std::string, Value> properties_;
};

}  // namespace bm::net
