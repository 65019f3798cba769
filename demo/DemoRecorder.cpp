/*
 * Turns what a room's members are sent into blocks in memory and hands them to the writer.
 * Observed traffic goes through add(), which appends to the room's open block; flushBlock() passes
 * that block on when it is big enough, when the sweep in turnEnded() finds it old, or when its
 * file ends. Work that needs the room's state, a due keyframe or a change of file, is only flagged
 * while records come in, and turnEnded() does it, so the server has to call it after its relays.
 * Calls about a serial that rooms_ does not hold do nothing.
 */
#include "demo/DemoRecorder.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "demo/DemoFile.h"
#include "platform/net/ByteReader.h"
#include "platform/net/ByteWriter.h"
#include "platform/net/ValueCodec.h"
#include "server/RoomServer.h"

namespace bm::demo {

namespace {

double wallNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Rounds to the nearest microsecond. The negated test gives 0 for a time that stands still or runs
// back, and for a NaN too, so the cast to unsigned never sees a negative.
std::uint64_t micros(double from, double to) {
    if (!(to > from)) return 0;
    return static_cast<std::uint64_t>(std::llround((to - from) * 1e6));
}

// What the server relayed was checked against its own limits already; these only keep a broken
// message from costing much.
const net::CodecLimits kRelayedLimits{1u << 20, 1u << 12, 1u << 12};

}  // namespace

DemoRecorder::DemoRecorder(DemoWriter& writer, RecorderOptions options, server::ServerMetrics* metrics, Log* log)
    : writer_(writer), options_(std::move(options)), metrics_(metrics), log_(log) {
    // The fixed bound is the first argument on purpose: std::max returns it when the comparison
    // fails, so a NaN option ends up at the bound as well.
    options_.keyframeSeconds = std::max(0.1, options_.keyframeSeconds);
    options_.blockSeconds = std::max(0.01, options_.blockSeconds);
    options_.blockBytes = std::max<std::size_t>(256, options_.blockBytes);
    if (metrics_) metrics_->recording.store(true);
}

DemoRecorder::~DemoRecorder() {
    // No clock is at hand here, so each file ends at the time of its last record. The writer is
    // held by reference and has to outlive the recorder for these closes.
    for (auto& [serial, room] : rooms_) endFile(room, room.lastTime, "the recorder stopped");
}

std::string DemoRecorder::fileName(const std::string& roomName, std::uint64_t serial, std::uint64_t round,
                                   std::uint64_t part, double wallTime) {
    // A room's name is a client's choice: only letters, digits, '-' and '_' of it reach a path.
    std::string safe;
    // Works on bytes, so a character of two UTF-8 bytes becomes two underscores: "my room" gives
    // "my_room". Different names can come out alike; the serial in the file name keeps those rooms
    // apart.
    for (unsigned char c : roomName) {
        if (safe.size() >= 40) break;
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        safe += plain ? static_cast<char>(c) : '_';
    }
    if (safe.empty()) safe = "room";
    std::time_t t = static_cast<std::time_t>(wallTime);
    std::tm tm{};
    // UTC, and the reentrant form, as the plain gmtime shares one static buffer between threads.
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // Process 77, serial 5, round 2 and part 1 of "my room" give a name ending in
    // "-77-5-my_room-r2-p1.bmdemo".
    return std::string(stamp) + "-" + std::to_string(::getpid()) + "-" + std::to_string(serial) + "-" + safe + "-r" +
           std::to_string(round) + "-p" + std::to_string(part) + ".bmdemo";
}

void DemoRecorder::roomOpened(server::RoomServer& server, const server::ObservedRoom& observed, double now) {
    if (!options_.allRooms) {
        auto it = observed.properties ? observed.properties->find(options_.markKey) : net::PropertyTable::const_iterator{};
        // The mark has to be a bool that is true; a number 1 does not count. The null test comes
        // first because the iterator above compares with nothing when there are no properties.
        const bool marked = observed.properties && it != observed.properties->end() &&
                            std::holds_alternative<bool>(it->second) && std::get<bool>(it->second);
        if (!marked) return;
    }
    Room& room = rooms_[observed.serial];
    room.serial = observed.serial;
    room.key = observed.key;
    room.gameVersion = observed.gameVersion;
    room.name = observed.name;
    // Remembers the value the room was created with, so that the first later write is compared
    // with it and a repeat of the same value starts no round.
    if (observed.properties) {
        auto it = observed.properties->find(options_.roundKey);
        if (it != observed.properties->end()) {
            room.roundValue = it->second;
            room.hasRoundValue = true;
        }
    }
    startFile(server, room, now);
}

void DemoRecorder::startFile(server::RoomServer& server, Room& room, double now) {
    DemoHeader h;
    h.gameVersion = room.gameVersion;
    h.roomName = room.name;
    h.roomSerial = room.serial;
    h.round = room.round;
    h.part = room.part;
    h.startTime = now;
    h.startWall = wallNow();
    h.protocolVersion = net::kProtocolVersion;
    std::filesystem::path path = options_.directory / fileName(room.name, room.serial, room.round, room.part, h.startWall);
    auto header = encodeHeader(h);
    // Has to be read before the header is moved into the writer on the next step. The size limit
    // thus counts the header too.
    room.fileBytes = header.size();
    room.file = writer_.open(path, std::move(header));
    files_.push_back(path);
    if (log_) log_->info("recording room '" + room.name + "' round " + std::to_string(room.round) + " to " + path.string());
    room.fileStart = now;
    room.lastTime = now;
    room.block.clear();
    room.blockRecords = 0;
    room.rotate = Room::Rotate::No;
    // Comes last, since it already appends to the block and the file set up above. It also sets
    // when the next periodic keyframe is due.
    keyframe(server, room, now);
}

// Flushes first, so that the records still in memory are handed over ahead of the End record.
void DemoRecorder::endFile(Room& room, double now, const std::string& why) {
    flushBlock(room);
    // The closing record goes in a block of its own, which the writer always takes.
    net::ByteWriter w;
    w.f64(std::max(now, room.lastTime));
    std::vector<std::uint8_t> payload = w.take();
    net::ByteWriter reason;
    reason.str(why);
    writeRecord(payload, RecordKind::End, 0, reason.bytes().data(), reason.size());
    writer_.close(room.file, payload);
    room.fileBytes += payload.size() + kBlockFrameBytes;
    room.file = 0;
}

void DemoRecorder::add(Room& room, RecordKind kind, double now, const std::uint8_t* data, std::size_t size) {
    if (now < room.lastTime) now = room.lastTime;  // the clock never runs back in a file
    // A new block opens with its 8-byte start time. Moving lastTime there as well makes the first
    // record's delta 0.
    if (room.block.empty()) {
        net::ByteWriter w;
        w.f64(now);
        room.block = w.take();
        room.blockStart = now;
        room.lastTime = now;
    }
    // The time moves on by what the file says, in the reader's own arithmetic, so that the next
    // block's start is never before the time a reader has reached.
    const std::uint64_t dt = micros(room.lastTime, now);
    writeRecord(room.block, kind, dt, data, size);
    // From 10 s to 10.0000014 s the delta is 1, and lastTime becomes 10.000001 rather than the
    // exact time. The 0.4 microseconds left over fall into the next delta, so rounding errors do
    // not add up.
    room.lastTime += static_cast<double>(dt) * 1e-6;
    ++room.blockRecords;
    // Checked after the record is in, so a block may pass blockBytes by part of a record, but a
    // record is never split over two blocks.
    if (room.block.size() >= options_.blockBytes) flushBlock(room);
}

void DemoRecorder::flushBlock(Room& room) {
    if (room.block.empty()) return;
    const bool gap = room.lostRecords > 0;
    std::vector<std::uint8_t> withGap;
    if (gap) {
        // The gap's record leads the block, stamped with the block's start.
        net::ByteWriter w;
        w.f64(room.blockStart);
        withGap = w.take();
        net::ByteWriter body;
        body.varuint(room.lostRecords);
        body.varuint(room.lostBytes);
        body.f64(room.lostFrom);
        body.f64(room.lostTo);
        writeRecord(withGap, RecordKind::Gap, 0, body.bytes().data(), body.size());
        // Skips the block's own 8-byte start time, which withGap already carries.
        withGap.insert(withGap.end(), room.block.begin() + 8, room.block.end());
    }
    const std::vector<std::uint8_t>& payload = gap ? withGap : room.block;
    if (writer_.append(room.file, payload)) {
        room.fileBytes += payload.size() + kBlockFrameBytes;
        if (gap && log_)
            log_->warning("recording room '" + room.name + "': the writer fell behind; " + std::to_string(room.lostRecords) +
                          " records left out");
        room.lostRecords = room.lostBytes = 0;
    } else {
        // Refused blocks in a row make one gap: two of them with 10 and 5 records count once in
        // the metric and give a Gap record of 15. Only the first sets where the gap begins; each
        // one moves its end.
        if (room.lostRecords == 0) {
            room.lostFrom = room.blockStart;
            if (metrics_) metrics_->recordingGaps.fetch_add(1, std::memory_order_relaxed);
        }
        room.lostRecords += room.blockRecords;
        room.lostBytes += room.block.size() - 8;
        room.lostTo = room.lastTime;
        room.keyframeDue = true;
        flagged_ = true;
    }
    room.block.clear();
    room.blockRecords = 0;
    // Tested only when nothing is asked for yet, so a pending change of round is not turned into a
    // mere next part.
    if (room.fileBytes >= options_.maxFileBytes && room.rotate == Room::Rotate::No) {
        room.rotate = Room::Rotate::Part;
        flagged_ = true;
    }
}

void DemoRecorder::keyframe(server::RoomServer& server, Room& room, double now) {
    std::vector<net::Packet> state = server.roomSnapshot(room.key);
    net::ByteWriter w;
    w.varuint(state.size());
    for (const net::Packet& m : state) {
        w.varuint(m->size());
        w.raw(m->data(), m->size());
    }
    add(room, RecordKind::Keyframe, now, w.bytes().data(), w.size());
    room.keyframeDue = false;
    // Counted from this keyframe whatever caused it, so one written after a gap puts off the
    // periodic one.
    room.nextKeyframe = now + options_.keyframeSeconds;
}

// Runs after the message was added, so the write that changes the round still lands in the old
// file, and the new file's opening keyframe shows its result. The caller has made sure the packet
// is not empty, or the size below would wrap.
void DemoRecorder::watchRound(Room& room, const net::Packet& packet) {
    net::ByteReader r(packet->data() + 1, packet->size() - 1);
    if (r.varint() != 0) return;  // a player's table
    r.varint();                   // the writer
    net::PropertyTable changed = net::readTable(r, kRelayedLimits, {});
    auto it = changed.find(options_.roundKey);
    if (!r.ok() || it == changed.end()) return;
    // A round starts only when a real value gives way to a different one; the first value ever
    // written is just remembered.
    if (room.hasRoundValue && !isNone(room.roundValue) && !net::wireEqual(room.roundValue, it->second)) {
        room.rotate = Room::Rotate::Round;
        flagged_ = true;
    }
    room.roundValue = it->second;
    room.hasRoundValue = true;
}

void DemoRecorder::relayed(std::uint64_t serial, double now, const net::Packet& packet, bool masterOnly) {
    auto it = rooms_.find(serial);
    if (it == rooms_.end() || !packet || packet->empty()) return;
    Room& room = it->second;
    add(room, masterOnly ? RecordKind::MasterCall : RecordKind::Message, now, packet->data(), packet->size());
    if ((*packet)[0] == static_cast<std::uint8_t>(net::Op::PropertiesChanged)) watchRound(room, packet);
}

void DemoRecorder::roomClosed(std::uint64_t serial, double now, bool serverStopped) {
    auto it = rooms_.find(serial);
    if (it == rooms_.end()) return;
    endFile(it->second, now, serverStopped ? "the server stopped" : "the room closed");
    rooms_.erase(it);
}

void DemoRecorder::turnEnded(server::RoomServer& server, double now) {
    // Rotations asked for during the turn happen now, when the room's state is whole.
    const bool sweep = now >= nextSweep_;
    if (!sweep && !flagged_) return;
    // Cleared before the loop, because a flush inside it may raise the flag again, and that
    // request has to last until the next turn.
    flagged_ = false;
    // Age limits are looked at no more than 20 times a second; turns in between return early
    // unless a room has flagged something.
    if (sweep) nextSweep_ = now + 0.05;
    for (auto& [serial, room] : rooms_) {
        if (sweep) {
            if (!room.block.empty() && now - room.blockStart >= options_.blockSeconds) flushBlock(room);
            if (room.rotate == Room::Rotate::No && now - room.fileStart >= options_.maxFileSeconds)
                room.rotate = Room::Rotate::Part;
            if (now >= room.nextKeyframe) room.keyframeDue = true;
        }
        if (room.rotate != Room::Rotate::No) {
            // Read before startFile() resets it. From round 3 part 2, a new round gives round 4
            // part 1, while size or age gives round 3 part 3.
            const bool round = room.rotate == Room::Rotate::Round;
            endFile(room, now, round ? "the round ended" : "the file reached its size or age");
            if (round) {
                ++room.round;
                room.part = 1;
            } else {
                ++room.part;
            }
            startFile(server, room, now);
            // startFile() has just written a keyframe, so a second one would be a repeat.
            continue;
        }
        if (room.keyframeDue) keyframe(server, room, now);
    }
}

}  // namespace bm::demo
