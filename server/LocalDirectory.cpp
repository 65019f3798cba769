/*
 * Holds the rooms and loads of one process's servers in maps under a single mutex, which each
 * Member reads and changes directly. A room belongs to the member whose serverId is stamped on it,
 * and only that member can update or release it. Claims and lookups are decided during the call,
 * but their answers wait in replies_ until takeReplies() collects them. The generation counter
 * moves when rooms or membership change, not when loads or draining do.
 */
#include "server/LocalDirectory.h"

#include <algorithm>

namespace bm::server {

LocalDirectory::Member::Member(std::shared_ptr<LocalDirectory> directory, std::string serverId, std::string address,
                               bool hostsRooms)
    : directory_(std::move(directory)), serverId_(std::move(serverId)), address_(std::move(address)), hostsRooms_(hostsRooms) {}

// Ids must differ between members: two with the same id would share one entry, and the first to
// leave would erase it for both. The Member is declared before the lock, so if an insertion
// throws, the mutex is free again by the time the Member's destructor takes it.
std::unique_ptr<LocalDirectory::Member> LocalDirectory::join(const std::string& serverId, const std::string& address,
                                                             bool hostsRooms) {
    std::string id = serverId.empty() ? randomServerId() : serverId;
    std::unique_ptr<Member> m(new Member(shared_from_this(), id, address, hostsRooms));
    std::lock_guard lock(mutex_);
    Server& s = servers_[id];
    s.record = DirectoryServer{id, address, 0, 0};
    s.hostsRooms = hostsRooms;
    changed();
    return m;
}

// Copies in order of id. Seats reserved by pickServer() are not part of these loads.
std::vector<DirectoryServer> LocalDirectory::servers() const {
    std::lock_guard lock(mutex_);
    std::vector<DirectoryServer> out;
    for (auto& [id, s] : servers_) out.push_back(s.record);
    return out;
}

// Removes the server and its rooms in every lobby. The lock ends with this body, before directory_
// is released, so the mutex is unlocked by the time a last member frees the directory.
LocalDirectory::Member::~Member() {
    LocalDirectory& d = *directory_;
    std::lock_guard lock(d.mutex_);
    d.servers_.erase(serverId_);
    for (auto& [version, lobby] : d.lobbies_)
        for (auto it = lobby.begin(); it != lobby.end();) it = it->second.serverId == serverId_ ? lobby.erase(it) : std::next(it);
    d.changed();
}

// The first server to claim a name within a game version holds it. If A claims "duel" and then B
// does, B gets Taken; a repeated claim by A succeeds and replaces the record. A Taken reply does
// not say who holds the room, which lookup() does.
std::uint64_t LocalDirectory::Member::claim(const DirectoryRoom& room) {
    LocalDirectory& d = *directory_;
    DirectoryReply reply;
    reply.request = nextRequest_++;
    {
        std::lock_guard lock(d.mutex_);
        auto& lobby = d.lobbies_[room.gameVersion];
        auto it = lobby.find(room.name);
        if (it != lobby.end() && it->second.serverId != serverId_) {
            reply.kind = DirectoryReply::Kind::Taken;
        } else {
            DirectoryRoom& r = lobby[room.name];
            r = room;
            // The owner is stamped from this member, whatever the caller filled in, because the
            // ownership checks compare this id.
            r.serverId = serverId_;
            r.serverAddress = address_;
            reply.kind = DirectoryReply::Kind::Claimed;
            d.changed();
        }
    }
    // Needs no lock, since replies_ and nextRequest_ belong to this member's thread. The returned
    // number is how the caller matches the reply to its request.
    replies_.push_back(std::move(reply));
    return replies_.back().request;
}

std::uint64_t LocalDirectory::Member::lookup(const std::string& gameVersion, const std::string& name) {
    LocalDirectory& d = *directory_;
    DirectoryReply reply;
    reply.request = nextRequest_++;
    reply.kind = DirectoryReply::Kind::NotFound;
    {
        std::lock_guard lock(d.mutex_);
        // Uses find rather than the index operator, so asking about an unknown version does not
        // create an empty lobby. NotFound, set above, covers both a missing lobby and a missing
        // name.
        auto lobby = d.lobbies_.find(gameVersion);
        if (lobby != d.lobbies_.end()) {
            auto it = lobby->second.find(name);
            if (it != lobby->second.end()) {
                reply.kind = DirectoryReply::Kind::Found;
                reply.room = it->second;
            }
        }
    }
    replies_.push_back(std::move(reply));
    return replies_.back().request;
}

std::vector<DirectoryReply> LocalDirectory::Member::takeReplies() {
    std::vector<DirectoryReply> out;
    // The swap leaves replies_ empty, so each reply is delivered once, in the order of the
    // requests.
    out.swap(replies_);
    return out;
}

void LocalDirectory::Member::update(const DirectoryRoom& room) {
    LocalDirectory& d = *directory_;
    std::lock_guard lock(d.mutex_);
    auto lobby = d.lobbies_.find(room.gameVersion);
    if (lobby == d.lobbies_.end()) return;
    auto it = lobby->second.find(room.name);
    // Only a room this server claimed (and still holds) is updated.
    if (it == lobby->second.end() || it->second.serverId != serverId_) return;
    it->second = room;
    it->second.serverId = serverId_;
    it->second.serverAddress = address_;
    d.changed();
}

void LocalDirectory::Member::release(const std::string& gameVersion, const std::string& name) {
    LocalDirectory& d = *directory_;
    std::lock_guard lock(d.mutex_);
    auto lobby = d.lobbies_.find(gameVersion);
    if (lobby == d.lobbies_.end()) return;
    auto it = lobby->second.find(name);
    if (it == lobby->second.end() || it->second.serverId != serverId_) return;
    lobby->second.erase(it);
    // This invalidates the lobby iterator, so it has to be the last use of it.
    if (lobby->second.empty()) d.lobbies_.erase(lobby);
    d.changed();
}

void LocalDirectory::Member::setLoad(std::int64_t playersInRooms, std::int64_t rooms) {
    LocalDirectory& d = *directory_;
    std::lock_guard lock(d.mutex_);
    auto it = d.servers_.find(serverId_);
    if (it == d.servers_.end()) return;
    it->second.record.load = playersInRooms;
    it->second.record.rooms = rooms;
    // The seats handed to it have turned into players (or never will): its load says it now.
    it->second.reserved = 0;
}

// Only pickServer() looks at this: no new rooms are sent here, while the existing ones stay
// listed.
void LocalDirectory::Member::setDraining(bool on) {
    LocalDirectory& d = *directory_;
    std::lock_guard lock(d.mutex_);
    auto it = d.servers_.find(serverId_);
    if (it != d.servers_.end()) it->second.draining = on;
}

// Copies sorted by name, including rooms that are closed or not visible.
std::vector<DirectoryRoom> LocalDirectory::Member::rooms(const std::string& gameVersion) const {
    LocalDirectory& d = *directory_;
    std::lock_guard lock(d.mutex_);
    std::vector<DirectoryRoom> out;
    auto lobby = d.lobbies_.find(gameVersion);
    if (lobby != d.lobbies_.end())
        for (auto& [name, room] : lobby->second) out.push_back(room);
    return out;
}

std::uint64_t LocalDirectory::Member::generation() const {
    return directory_->generation_.load(std::memory_order_relaxed);
}

// Picks the server with the smallest load plus reserved seats. With A at 10 and B at 12, a request
// for 4 seats goes to A and raises it to 14, so the next goes to B. Without the reservation, all
// requests between two load reports would land on the same server.
std::optional<DirectoryServer> LocalDirectory::Member::pickServer(std::int64_t seats) {
    LocalDirectory& d = *directory_;
    std::lock_guard lock(d.mutex_);
    Server* best = nullptr;
    std::int64_t bestLoad = 0;
    for (auto& [id, s] : d.servers_) {
        if (s.draining || !s.hostsRooms) continue;
        std::int64_t load = s.record.load + s.reserved;
        bool self = id == serverId_;
        // Ties go to this server: a client already here needs no second connection.
        if (!best || load < bestLoad || (load == bestLoad && self)) {
            best = &s;
            bestLoad = load;
        }
    }
    if (!best) return std::nullopt;
    // Counts at least one seat, so a request for zero or fewer still weighs on the next choice.
    best->reserved += std::max<std::int64_t>(1, seats);
    return best->record;
}

}  // namespace bm::server
