#pragma once
// Records rooms of one RoomServer into demo files (DemoFile.h), one file per room and round,
// through a DemoWriter that may serve several servers.
//
// What a file holds is what a member of the room was sent, in the server's order and with the
// server's time: joins and leaves, property writes, creations and removals, remote calls (those
// only the master gets are marked), and the stream updates. It opens with the room's state (a
// keyframe), carries one every keyframeSeconds, and ends with an End record saying why. A new
// file starts when the room's round key changes value (the round restarted), and when the file
// has passed maxFileBytes or maxFileSeconds (the same round's next part).
//
// On the server thread the recorder only appends to the room's block in memory; a block leaves
// for the writer when it is blockBytes long or blockSeconds old. A block the writer's queue has
// no room for is left out: the next block that goes starts with a Gap record saying what and
// when, and a keyframe follows at the end of that turn, so a reader goes on from there.
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "demo/DemoFile.h"
#include "demo/DemoWriter.h"
#include "platform/core/Log.h"
#include "platform/core/Value.h"
#include "server/RoomObserver.h"
#include "server/ServerMetrics.h"

namespace bm::demo {

struct RecorderOptions {
    std::filesystem::path directory;
    // False: only rooms created with the room property `markKey` set to true are recorded.
    bool allRooms = true;
    std::string markKey = "Record";
    // The room property whose change of value starts a round ("RefTime": the master writes the
    // round's start time there).
    std::string roundKey = "RefTime";
    std::size_t maxFileBytes = 64u << 20;
    double maxFileSeconds = 3600;
    double keyframeSeconds = 5;
    std::size_t blockBytes = 32u << 10;
    double blockSeconds = 1;
};

class DemoRecorder : public server::RoomObserver {
public:
    DemoRecorder(DemoWriter& writer, RecorderOptions options, server::ServerMetrics* metrics = nullptr, Log* log = nullptr);
    // Closes every file still open ("the recorder stopped").
    ~DemoRecorder() override;

    void roomOpened(server::RoomServer& server, const server::ObservedRoom& room, double now) override;
    void relayed(std::uint64_t serial, double now, const net::Packet& packet, bool masterOnly) override;
    void roomClosed(std::uint64_t serial, double now, bool serverStopped) override;
    void turnEnded(server::RoomServer& server, double now) override;

    std::size_t recordingRooms() const { return rooms_.size(); }
    const RecorderOptions& options() const { return options_; }
    // The files this recorder started, in order.
    const std::vector<std::filesystem::path>& files() const { return files_; }

    // The file name of a room's round and part: time, process, serial and a file-safe form of
    // the room's name.
    static std::string fileName(const std::string& roomName, std::uint64_t serial, std::uint64_t round,
                                std::uint64_t part, double wallTime);

private:
    struct Room {
        std::uint64_t serial = 0;
        std::string key, gameVersion, name;
        std::uint64_t round = 1, part = 1;
        DemoWriter::FileId file = 0;
        double fileStart = 0;
        std::size_t fileBytes = 0;
        std::vector<std::uint8_t> block;  // the payload being filled (its start time first)
        double blockStart = 0, lastTime = 0;
        std::size_t blockRecords = 0;
        double nextKeyframe = 0;
        bool keyframeDue = false;
        enum class Rotate { No, Round, Part } rotate = Rotate::No;
        Value roundValue;
        bool hasRoundValue = false;
        // Left out since the last block that went: records, bytes, first and last time.
        std::uint64_t lostRecords = 0, lostBytes = 0;
        double lostFrom = 0, lostTo = 0;
    };

    void startFile(server::RoomServer& server, Room& room, double now);
    void endFile(Room& room, double now, const std::string& why);
    void add(Room& room, RecordKind kind, double now, const std::uint8_t* data, std::size_t size);
    void flushBlock(Room& room);
    void keyframe(server::RoomServer& server, Room& room, double now);
    void watchRound(Room& room, const net::Packet& packet);

    DemoWriter& writer_;
    RecorderOptions options_;
    server::ServerMetrics* metrics_;
    Log* log_;
    std::unordered_map<std::uint64_t, Room> rooms_;
    std::vector<std::filesystem::path> files_;
    double nextSweep_ = 0;
    bool flagged_ = false;  // a room wants a keyframe or a new file before the next sweep
};

}  // namespace bm::demo
