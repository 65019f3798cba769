/*
 * Shares one list of rooms between several game servers through Redis. Callers on the server's
 * thread put requests in a queue under mutex_ and read cached results, while run(), on a thread of
 * its own, does the talking to Redis. Each pass of run() connects if needed, handles the queued
 * requests, then refreshes this server's entries, publishes changed rooms and reads the listings,
 * each on its own timer. owned_ is the thread's list of names held here; what Redis holds is
 * rebuilt from it after an outage. A failed command closes the connection, which the end of the
 * pass reports.
 */
#include "server/RoomDirectory.h"

#include <algorithm>
#include <chrono>
#include <random>

namespace bm::server {

namespace {

double steadyNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Takes or refreshes a room: KEYS[1] the room hash, KEYS[2] its lobby's index;
// ARGV owner id, record, time-to-live in ms, index member. 1 when the room is ours now, 0 when
// another server holds the name.
const char* kClaimScript = R"lua(
local owner = redis.call('HGET', KEYS[1], 'owner')
if owner and owner ~= ARGV[1] then return 0 end
redis.call('HSET', KEYS[1], 'owner', ARGV[1], 'record', ARGV[2])
redis.call('PEXPIRE', KEYS[1], ARGV[3])
redis.call('SADD', KEYS[2], ARGV[4])
return 1
)lua";

// Drops a room if it is still ours: KEYS as above, ARGV owner id, index member.
const char* kReleaseScript = R"lua(
if redis.call('HGET', KEYS[1], 'owner') == ARGV[1] then
  redis.call('DEL', KEYS[1])
  redis.call('SREM', KEYS[2], ARGV[2])
  return 1
end
return 0
)lua";

// Lobbies nobody asked about for this long are no longer read.
constexpr double kWatchSeconds = 30.0;
// Room updates are written at most this often.
constexpr double kPublishSeconds = 0.1;

// Redis takes PEXPIRE and PX as whole milliseconds: 10.0 gives "10000". The floor of 1 matters
// because PEXPIRE with 0 deletes the key and SET refuses PX 0; 0.0004 seconds would otherwise
// become 0.
std::string ms(double seconds) { return std::to_string(std::max<long long>(1, static_cast<long long>(seconds * 1000))); }

}  // namespace

std::unique_ptr<RoomDirectory> RoomDirectory::start(DirectoryOptions options, std::string* error, Log* log) {
    std::string host;
    int port = 0;
    if (!RedisConnection::parseUrl(options.url, host, port, error)) return nullptr;
    if (options.publicAddress.empty()) {
        if (error) *error = "the directory needs this server's public address";
        return nullptr;
    }
    // The refresh in run() comes every third of the time-to-live, and its loop wakes about every
    // 20 ms. At 0.2 seconds that is a refresh every 67 ms, still several wakes apart; a much
    // shorter life could run out between two passes.
    if (options.ttlSeconds < 0.2) options.ttlSeconds = 0.2;
    if (options.serverId.empty()) options.serverId = randomServerId();
    std::unique_ptr<RoomDirectory> d(new RoomDirectory(std::move(options), host, port, log));
    d->thread_ = std::thread([p = d.get()] { p->run(); });
    return d;
}

RoomDirectory::RoomDirectory(DirectoryOptions options, const std::string& host, int port, Log* log)
    : options_(std::move(options)), log_(log), redis_(host, port, std::max(1, options_.timeoutMs)) {
    keys_.prefix = options_.keyPrefix;
}

RoomDirectory::~RoomDirectory() { stop(); }

// Sets the flag under the lock so that the thread cannot miss it between testing its condition and
// going to sleep. The lock is let go before join(), because run() needs it to see the flag.
// Requests still queued at that moment are dropped unanswered; the names held are released by
// run() on its way out. A second call finds nothing to join.
void RoomDirectory::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// Only queues; the answer comes from takeReplies() under the returned id. Ids start at 1, which
// leaves 0 free to mean no request.
std::uint64_t RoomDirectory::claim(const DirectoryRoom& room) {
    std::lock_guard lock(mutex_);
    Request r{Request::Kind::Claim, nextRequest_++, room};
    requests_.push_back(r);
    wake_.notify_all();
    return r.id;
}

std::uint64_t RoomDirectory::lookup(const std::string& gameVersion, const std::string& name) {
    std::lock_guard lock(mutex_);
    Request r{Request::Kind::Lookup, nextRequest_++, {}};
    r.room.gameVersion = gameVersion;
    r.room.name = name;
    requests_.push_back(r);
    wake_.notify_all();
    return r.id;
}

std::vector<DirectoryReply> RoomDirectory::takeReplies() {
    std::lock_guard lock(mutex_);
    std::vector<DirectoryReply> out;
    out.swap(replies_);
    return out;
}

// Does not wake the thread: updates come often and wait for its next pass, at most about 20 ms
// when it is idle. Their id is 0 because none is answered.
void RoomDirectory::update(const DirectoryRoom& room) {
    std::lock_guard lock(mutex_);
    requests_.push_back({Request::Kind::Update, 0, room});
}

void RoomDirectory::release(const std::string& gameVersion, const std::string& name) {
    std::lock_guard lock(mutex_);
    Request r{Request::Kind::Release, 0, {}};
    r.room.gameVersion = gameVersion;
    r.room.name = name;
    requests_.push_back(r);
    wake_.notify_all();
}

void RoomDirectory::setLoad(std::int64_t playersInRooms, std::int64_t rooms) {
    std::lock_guard lock(mutex_);
    load_ = playersInRooms;
    roomCount_ = rooms;
}

void RoomDirectory::watch(const std::string& gameVersion) {
    std::lock_guard lock(mutex_);
    bool fresh = !watched_.count(gameVersion);
    watched_[gameVersion] = steadyNow();
    // A lobby seen for the first time is read at once rather than at the next interval.
    if (fresh) {
        nextList_ = 0;
        wake_.notify_all();
    }
}

std::vector<DirectoryRoom> RoomDirectory::rooms(const std::string& gameVersion) const {
    std::lock_guard lock(mutex_);
    auto it = lists_.find(gameVersion);
    return it == lists_.end() ? std::vector<DirectoryRoom>{} : it->second;
}

std::uint64_t RoomDirectory::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

std::vector<DirectoryServer> RoomDirectory::servers() const {
    std::lock_guard lock(mutex_);
    std::vector<DirectoryServer> out = servers_;
    for (auto& s : out)
        if (s.serverId == options_.serverId) s.load = load_;
    return out;
}

void RoomDirectory::setDraining(bool on) {
    {
        std::lock_guard lock(mutex_);
        draining_ = on;
    }
    wake_.notify_all();
}

// Compares loads as last read plus the seats promised since, so that a burst of creates spreads
// out instead of landing on one server. With A at 10 and this server at 12, a room of 8 goes to A,
// which then counts 18; the next goes here, at 12 against 18. The reservations last until
// readLists() brings new loads. An empty servers_, as before the first reading, gives nullopt.
std::optional<DirectoryServer> RoomDirectory::pickServer(std::int64_t seats) {
    std::lock_guard lock(mutex_);
    const DirectoryServer* best = nullptr;
    std::int64_t bestLoad = 0;
    for (auto& s : servers_) {
        if (draining_ && s.serverId == options_.serverId) continue;
        std::int64_t load = (s.serverId == options_.serverId ? load_ : s.load) + reserved_[s.serverId];
        bool self = s.serverId == options_.serverId;
        // Ties go to this server: a client already here needs no second connection.
        if (!best || load < bestLoad || (load == bestLoad && self)) {
            best = &s;
            bestLoad = load;
        }
    }
    if (!best) return std::nullopt;
    reserved_[best->serverId] += std::max<std::int64_t>(1, seats);
    return *best;
}

bool RoomDirectory::available() const {
    std::lock_guard lock(mutex_);
    return available_;
}

std::string RoomDirectory::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

void RoomDirectory::reply(DirectoryReply r) {
    std::lock_guard lock(mutex_);
    replies_.push_back(std::move(r));
}

// Runs on the directory's thread after a connect, a failed attempt or a lost connection.
// available_ starts out false, so a first failure would look like no change; the extra test makes
// it count once, while lastError_ is still empty, so that it is logged. Later failed attempts
// change only lastError_ and stay silent. The log is written after the lock is let go, so the
// server's thread does not wait on it.
void RoomDirectory::setAvailable(bool up, const std::string& error) {
    bool changed;
    {
        std::lock_guard lock(mutex_);
        changed = up != available_ || (!up && !everConnected_ && lastError_.empty());
        available_ = up;
        if (!up) {
            lastError_ = error;
            // What other servers hold is unknown now; listing it would send players to rooms
            // that may be gone.
            if (!lists_.empty() || !servers_.empty()) {
                lists_.clear();
                servers_.clear();
                reserved_.clear();
            }
        }
        if (changed) ++generation_;
    }
    if (!changed || !log_) return;
    if (up) log_->info("room directory " + options_.url + " is reachable; publishing as " + options_.publicAddress);
    else log_->warning("room directory " + options_.url + " is unavailable: " + error);
}

bool RoomDirectory::ensureConnected(double now) {
    if (redis_.connected()) return true;
    if (now < nextRetry_) return false;
    if (!redis_.connect()) {
        nextRetry_ = now + options_.retrySeconds;
        setAvailable(false, redis_.error());
        return false;
    }
    everConnected_ = true;
    setAvailable(true, "");
    // Whatever expired while Redis was away is written again at once.
    nextRefresh_ = 0;
    nextList_ = 0;
    return true;
}

std::optional<RedisReply> RoomDirectory::claimScript(const DirectoryRoom& r) {
    return redis_.command({"EVAL", kClaimScript, "2", roomKey(r), keys_.roomIndex(r.gameVersion), options_.serverId,
                           encodeDirectoryRoom(r), ms(options_.ttlSeconds), hexEncode(r.name)});
}

// Works off one request, connected or not. Claims and lookups queue exactly one reply on each
// path, since the server keeps a client waiting on the id; updates and releases give none.
void RoomDirectory::handle(const Request& req) {
    std::string key = roomKey(req.room);
    switch (req.kind) {
        // Changes only the local record and marks it, so several updates between two passes of
        // publishDirty() cost one write. An update for a name not held here is ignored, and a late
        // one cannot bring back a room that was released or lost.
        case Request::Kind::Update: {
            auto it = owned_.find(key);
            if (it == owned_.end()) return;
            it->second.record = req.room;
            it->second.record.serverId = options_.serverId;
            it->second.record.serverAddress = options_.publicAddress;
            it->second.dirty = true;
            return;
        }
        // Forgotten first, so that refresh() stops renewing the entry even if the script cannot be
        // sent. The script tests the owner itself, which keeps a late release from deleting an
        // entry another server has taken meanwhile.
        case Request::Kind::Release: {
            owned_.erase(key);
            if (!redis_.connected()) return;  // it expires on its own
            redis_.command({"EVAL", kReleaseScript, "2", key, keys_.roomIndex(req.room.gameVersion), options_.serverId,
                            hexEncode(req.room.name)});
            return;
        }
        case Request::Kind::Claim: {
            DirectoryReply out{req.id, DirectoryReply::Kind::Unavailable, req.room, {}};
            DirectoryRoom record = req.room;
            record.serverId = options_.serverId;
            record.serverAddress = options_.publicAddress;
            std::optional<RedisReply> r = redis_.connected() ? claimScript(record) : std::nullopt;
            if (!r) {
                out.error = redis_.error().empty() ? lastError() : redis_.error();
            } else if (r->type == RedisReply::Type::Integer) {
                // The script answers 1 when the name was free or already this server's, 0 when
                // another holds it. Only a name that was won enters owned_, and it is not dirty,
                // because the script has just written the record.
                out.kind = r->integer == 1 ? DirectoryReply::Kind::Claimed : DirectoryReply::Kind::Taken;
                if (r->integer == 1) owned_[key] = Owned{record, false};
            } else {
                out.error = "Redis answered the claim with: " + r->str;
            }
            reply(std::move(out));
            return;
        }
        case Request::Kind::Lookup: {
            DirectoryReply out{req.id, DirectoryReply::Kind::Unavailable, req.room, {}};
            std::optional<RedisReply> r =
                redis_.connected() ? redis_.command({"HGET", key, "record"}) : std::nullopt;
            if (!r) {
                out.error = redis_.error().empty() ? lastError() : redis_.error();
            } else if (r->isString()) {
                auto record = decodeDirectoryRoom(r->str, options_.limits);
                if (record && record->gameVersion == req.room.gameVersion && record->name == req.room.name) {
                    out.kind = DirectoryReply::Kind::Found;
                    out.room = std::move(*record);
                } else {
                    if (log_) log_->warning("room directory: unreadable record under " + key);
                    out.kind = DirectoryReply::Kind::NotFound;
                }
            } else if (r->type == RedisReply::Type::Nil) {
                out.kind = DirectoryReply::Kind::NotFound;
            } else {
                out.error = "Redis answered the lookup with: " + r->str;
            }
            reply(std::move(out));
            return;
        }
    }
}

// Renews the server record and each held room in one pipeline, so many rooms do not cost a wait
// each. The dirty marks are cleared before the write: if it fails, the next connect sets
// nextRefresh_ to 0 and this method writes everything again. A draining server deletes its own
// record instead but keeps renewing its rooms.
void RoomDirectory::refresh() {
    DirectoryServer self;
    self.serverId = options_.serverId;
    self.address = options_.publicAddress;
    bool draining = false;
    {
        std::lock_guard lock(mutex_);
        self.load = load_;
        self.rooms = roomCount_;
        draining = draining_;
    }
    std::vector<std::vector<std::string>> cmds;
    if (options_.hostsRooms && !draining) {
        cmds.push_back({"SET", keys_.server(self.serverId), encodeDirectoryServer(self), "PX", ms(options_.ttlSeconds)});
        cmds.push_back({"SADD", keys_.serverIndex(), hexEncode(self.serverId)});
    } else if (options_.hostsRooms) {
        cmds.push_back({"DEL", keys_.server(self.serverId)});
        cmds.push_back({"SREM", keys_.serverIndex(), hexEncode(self.serverId)});
    }
    std::vector<std::string> order;
    for (auto& [key, o] : owned_) {
        o.dirty = false;
        order.push_back(key);
        cmds.push_back({"EVAL", kClaimScript, "2", key, keys_.roomIndex(o.record.gameVersion), options_.serverId,
                        encodeDirectoryRoom(o.record), ms(options_.ttlSeconds), hexEncode(o.record.name)});
    }
    if (cmds.empty()) return;
    auto replies = redis_.pipeline(cmds);
    if (!replies) return;
    // Both branches above put exactly two commands ahead of the rooms when this server hosts
    // rooms, so the reply for order[i] is at first + i: with three rooms, indexes 2, 3 and 4. A
    // command added in front must change this number too.
    std::size_t first = options_.hostsRooms ? 2 : 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const RedisReply& r = (*replies)[first + i];
        if (r.type == RedisReply::Type::Integer && r.integer == 0) {
            // The entry expired while Redis was away and another server took the name since.
            if (log_) log_->warning("room directory: the name of room '" + owned_[order[i]].record.name +
                                    "' is held by another server now; it is no longer listed from here");
            owned_.erase(order[i]);
        }
    }
}

// The replies are not looked at here; a name lost to another server shows up at the next
// refresh(), which reads them.
void RoomDirectory::publishDirty() {
    std::vector<std::vector<std::string>> cmds;
    for (auto& [key, o] : owned_) {
        if (!o.dirty) continue;
        o.dirty = false;
        cmds.push_back({"EVAL", kClaimScript, "2", key, keys_.roomIndex(o.record.gameVersion), options_.serverId,
                        encodeDirectoryRoom(o.record), ms(options_.ttlSeconds), hexEncode(o.record.name)});
    }
    if (!cmds.empty()) redis_.pipeline(cmds);
}

// Reads from Redis without the lock into local lists and puts them in place at the end under it,
// so slow replies do not block the server's thread. A failed command returns at once with the
// cache as it was; run() then finds the connection closed and has the cache cleared.
void RoomDirectory::readLists(double now) {
    std::vector<std::string> versions;
    {
        std::lock_guard lock(mutex_);
        for (auto it = watched_.begin(); it != watched_.end();) {
            if (now - it->second > kWatchSeconds) {
                lists_.erase(it->first);
                it = watched_.erase(it);
            } else {
                versions.push_back(it->first);
                ++it;
            }
        }
    }
    std::map<std::string, std::vector<DirectoryRoom>> lists;
    for (auto& version : versions) {
        std::string index = keys_.roomIndex(version);
        auto members = redis_.command({"SMEMBERS", index});
        if (!members) return;
        if (members->type != RedisReply::Type::Array) continue;
        std::vector<std::vector<std::string>> gets;
        std::vector<std::string> hexNames;
        for (auto& m : members->elements) {
            if (!m.isString()) continue;
            auto name = hexDecode(m.str);
            if (!name) continue;
            hexNames.push_back(m.str);
            gets.push_back({"HGET", keys_.room(version, *name), "record"});
        }
        auto records = redis_.pipeline(gets);
        if (!records) return;
        std::vector<std::vector<std::string>> prune;
        auto& list = lists[version];
        for (std::size_t i = 0; i < records->size(); ++i) {
            const RedisReply& r = (*records)[i];
            // Members of the index set have no time-to-live of their own, so a dead server's names
            // stay behind when their hashes expire. Whoever reads the list removes them. A name
            // dropped while its owner still lives comes back with the owner's next claim script,
            // which adds it each time.
            if (r.type == RedisReply::Type::Nil) {
                prune.push_back({"SREM", index, hexNames[i]});
                continue;
            }
            if (!r.isString()) continue;
            auto record = decodeDirectoryRoom(r.str, options_.limits);
            if (!record || record->gameVersion != version) continue;
            list.push_back(std::move(*record));
        }
        // SMEMBERS gives no fixed order. Sorting by name makes two readings of the same rooms line
        // up, which the comparison by index below relies on.
        std::sort(list.begin(), list.end(), [](const DirectoryRoom& a, const DirectoryRoom& b) { return a.name < b.name; });
        if (!prune.empty() && !redis_.pipeline(prune)) return;
    }

    std::vector<DirectoryServer> servers;
    auto members = redis_.command({"SMEMBERS", keys_.serverIndex()});
    if (!members) return;
    if (members->type == RedisReply::Type::Array) {
        std::vector<std::vector<std::string>> gets;
        std::vector<std::string> ids;
        for (auto& m : members->elements) {
            auto id = m.isString() ? hexDecode(m.str) : std::nullopt;
            if (!id) continue;
            ids.push_back(m.str);
            gets.push_back({"GET", keys_.server(*id)});
        }
        auto records = redis_.pipeline(gets);
        if (!records) return;
        std::vector<std::vector<std::string>> prune;
        for (std::size_t i = 0; i < records->size(); ++i) {
            const RedisReply& r = (*records)[i];
            if (r.type == RedisReply::Type::Nil) {
                prune.push_back({"SREM", keys_.serverIndex(), ids[i]});
                continue;
            }
            if (!r.isString()) continue;
            if (auto s = decodeDirectoryServer(r.str)) servers.push_back(std::move(*s));
        }
        if (!prune.empty() && !redis_.pipeline(prune)) return;
    }

    auto same = [](const std::vector<DirectoryRoom>& a, const std::vector<DirectoryRoom>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (encodeDirectoryRoom(a[i]) != encodeDirectoryRoom(b[i])) return false;
        return true;
    };
    std::lock_guard lock(mutex_);
    bool changed = servers.size() != servers_.size();
    for (auto& [version, list] : lists) {
        auto it = lists_.find(version);
        if (it == lists_.end() ? !list.empty() : !same(it->second, list)) changed = true;
        lists_[version] = std::move(list);
    }
    servers_ = std::move(servers);
    reserved_.clear();
    if (changed) ++generation_;
}

// Deletes the entries rather than letting them expire, so the names are free at once. Without a
// connection nothing is tried, and the time-to-live does the job later.
void RoomDirectory::releaseAll() {
    if (!redis_.connected()) return;
    std::vector<std::vector<std::string>> cmds;
    for (auto& [key, o] : owned_)
        cmds.push_back({"EVAL", kReleaseScript, "2", key, keys_.roomIndex(o.record.gameVersion), options_.serverId,
                        hexEncode(o.record.name)});
    if (options_.hostsRooms) {
        cmds.push_back({"DEL", keys_.server(options_.serverId)});
        cmds.push_back({"SREM", keys_.serverIndex(), hexEncode(options_.serverId)});
    }
    redis_.pipeline(cmds);
    owned_.clear();
}

// Wakes at once for a claim, lookup, release or stop, otherwise after 20 ms, which is also how
// closely the timers are kept. The work is copied out so that the lock is free while Redis is
// being waited for.
void RoomDirectory::run() {
    std::vector<Request> work;
    while (true) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(20), [&] {
                return stopping_ || std::any_of(requests_.begin(), requests_.end(),
                                                [](const Request& r) { return r.kind != Request::Kind::Update; });
            });
            if (stopping_) break;
            // A change of draining is written out at once.
            if (drainingWritten_ != draining_) {
                drainingWritten_ = draining_;
                nextRefresh_ = 0;
            }
            work.assign(requests_.begin(), requests_.end());
            requests_.clear();
        }
        // One time stamp serves the whole pass. The connection is tested again before each step
        // because the step before may have lost it; the steps left over are then skipped, and the
        // last test starts the retry pause.
        double now = steadyNow();
        bool up = ensureConnected(now);
        for (auto& r : work) handle(r);
        work.clear();
        if (up && redis_.connected() && now >= nextRefresh_) {
            refresh();
            nextRefresh_ = now + options_.ttlSeconds / 3;
        }
        if (up && redis_.connected() && now >= nextPublish_) {
            publishDirty();
            nextPublish_ = now + kPublishSeconds;
        }
        if (up && redis_.connected() && now >= nextList_) {
            readLists(now);
            nextList_ = now + options_.listIntervalSeconds;
        }
        if (up && !redis_.connected()) {
            nextRetry_ = now + options_.retrySeconds;
            setAvailable(false, redis_.error());
        }
    }
    releaseAll();
    redis_.close();
}

}  // namespace bm::server
