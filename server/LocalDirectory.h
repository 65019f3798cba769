#pragma once
// The room directory of one process: the service threads of a brakmoor-server share it the way
// several game servers share the Redis one. Each thread's RoomServer holds a Member (its own
// server id, address and replies); the rooms and loads live here under one lock.
//
// Everything a member asks is answered at once (a claim or lookup is in its replies for the next
// turn), so it is never unavailable. A create goes to the least loaded thread and a join of
// another thread's room is redirected there by the RoomServer, exactly as between processes; no
// message crosses threads on the hot path, only lobby lists and load figures do.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/Directory.h"

namespace bm::server {

class LocalDirectory : public std::enable_shared_from_this<LocalDirectory> {
public:
    class Member : public Directory {
    public:
        ~Member() override;
        Member(const Member&) = delete;
        Member& operator=(const Member&) = delete;

        const std::string& serverId() const override { return serverId_; }
        const std::string& address() const override { return address_; }
        bool hostsRooms() const override { return hostsRooms_; }
        std::uint64_t claim(const DirectoryRoom& room) override;
        std::uint64_t lookup(const std::string& gameVersion, const std::string& name) override;
        std::vector<DirectoryReply> takeReplies() override;
        void update(const DirectoryRoom& room) override;
        void release(const std::string& gameVersion, const std::string& name) override;
        void setLoad(std::int64_t playersInRooms, std::int64_t rooms) override;
        void setDraining(bool on) override;
        void watch(const std::string&) override {}
        std::vector<DirectoryRoom> rooms(const std::string& gameVersion) const override;
        std::uint64_t generation() const override;
        std::optional<DirectoryServer> pickServer(std::int64_t seats) override;
        bool available() const override { return true; }
        std::string lastError() const override { return {}; }

    private:
        friend class LocalDirectory;
        Member(std::shared_ptr<LocalDirectory> directory, std::string serverId, std::string address, bool hostsRooms);

        std::shared_ptr<LocalDirectory> directory_;
        std::string serverId_, address_;
        bool hostsRooms_;
        std::uint64_t nextRequest_ = 1;
        std::vector<DirectoryReply> replies_;  // this member's thread only
    };

    static std::shared_ptr<LocalDirectory> create() { return std::shared_ptr<LocalDirectory>(new LocalDirectory()); }

    // A new server in the directory (an empty id: a random one); its rooms and record leave with
    // the member.
    std::unique_ptr<Member> join(const std::string& serverId, const std::string& address, bool hostsRooms = true);
    // Every member as now known (loads are live).
    std::vector<DirectoryServer> servers() const;

private:
    LocalDirectory() = default;
    struct Server {
        DirectoryServer record;
        bool hostsRooms = true;
        bool draining = false;
        std::int64_t reserved = 0;  // seats handed out since its load was last set
    };
    // Rooms by game version, then by name.
    using Lobby = std::map<std::string, DirectoryRoom>;

    void changed() { generation_.fetch_add(1, std::memory_order_relaxed); }

    mutable std::mutex mutex_;
    std::map<std::string, Server> servers_;  // by id
    std::map<std::string, Lobby> lobbies_;
    std::atomic<std::uint64_t> generation_{1};
};

}  // namespace bm::server
