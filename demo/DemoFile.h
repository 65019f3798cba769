#pragma once
// The demo file: one room's relayed traffic over one round (or part of one), as the room service
// sent it to the room's members, with the server's time of each message.
//
//   file    = magic "BRAKDEMO", u16 format version, u32 header length, u32 CRC-32 of the header,
//             header, then blocks
//   header  = str game version, str room name, varuint room serial, varuint round, varuint part,
//             f64 server time at the start, f64 wall clock at the start (Unix seconds),
//             u8 room protocol version
//   block   = u32 "DBLK", u32 payload length, u32 CRC-32 of the payload, payload
//   payload = f64 server time the block starts at, then records to its end
//   record  = u8 kind, varuint microseconds since the record before (the first: since the
//             block's start), varuint length, that many bytes
//
// Integers of the framing are little-endian; varints, floats and strings are the room wire's
// (net/ByteWriter). A Message record holds one server-to-client message (Protocol.h) exactly as
// the members got it; a Keyframe record holds the room's whole state as a list of such messages
// (RoomServer::roomSnapshot), written when a file starts, after a gap and every few seconds, so
// a reader can start at any of them. A block is whole or refused as a whole: a reader stops at
// the first block whose frame, length or checksum is wrong, with everything before it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/Transport.h"

namespace bm::demo {

inline constexpr char kMagic[8] = {'B', 'R', 'A', 'K', 'D', 'E', 'M', 'O'};
inline constexpr std::uint16_t kFormatVersion = 1;
inline constexpr std::uint32_t kBlockMarker = 0x4B4C4244;  // "DBLK" as little-endian bytes
inline constexpr std::size_t kBlockFrameBytes = 12;
// Larger blocks and headers than any writer makes are damage, not a reason to allocate.
inline constexpr std::size_t kMaxBlockBytes = 16u << 20;
inline constexpr std::size_t kMaxHeaderBytes = 64u << 10;
// Files larger than this are refused by readDemoFile rather than read into memory; a recorder
// never writes one (brakmoor-server's --record-max-bytes stays below it).
inline constexpr std::uintmax_t kMaxFileBytes = 512ull << 20;

enum class RecordKind : std::uint8_t {
    Message = 1,     // a message every member got
    MasterCall = 2,  // a remote call only the master client got
    Keyframe = 3,    // varuint count, then each message as varuint length and bytes
    Gap = 4,         // varuint records and varuint bytes left out, f64 first and last time
    End = 5,         // str why the file ends (the room closed, the round ended, a rotation, ...)
};
const char* recordKindName(RecordKind kind);

struct DemoHeader {
    std::string gameVersion;
    std::string roomName;
    std::uint64_t roomSerial = 0;
    std::uint64_t round = 1;
    std::uint64_t part = 1;
    double startTime = 0;  // server seconds
    double startWall = 0;  // Unix seconds
    std::uint8_t protocolVersion = 0;
};

struct DemoRecord {
    RecordKind kind = RecordKind::Message;
    double time = 0;  // server seconds
    // Message and MasterCall: the message. Keyframe: the messages of the state, in order. Gap
    // and End: empty (see the fields below).
    std::vector<net::Packet> messages;
    std::uint64_t gapRecords = 0, gapBytes = 0;
    double gapFrom = 0, gapTo = 0;
    std::string endReason;
};

struct Demo {
    DemoHeader header;
    std::vector<DemoRecord> records;
    std::vector<std::size_t> keyframes;  // indices of the Keyframe records, in time order
    bool ended = false;                  // the closing End record was read
    // Empty when the whole file was read; else what stopped the reader and where.
    std::string damage;
    std::size_t bytesRead = 0;  // up to the end of the last whole block

    double startTime() const { return header.startTime; }
    double endTime() const { return records.empty() ? header.startTime : records.back().time; }
    // The last keyframe at or before `time` (the first one when none is): an index into records,
    // or records.size() when the demo has no keyframe at all.
    std::size_t keyframeAt(double time) const;
};

// The file's header and then its blocks, in the writer's words.
std::vector<std::uint8_t> encodeHeader(const DemoHeader& h);
// One framed block from a payload (its start time and records).
std::vector<std::uint8_t> frameBlock(const std::uint8_t* payload, std::size_t size);
// Appends one record to a block's payload; `dtMicros` is the time since the record before.
void writeRecord(std::vector<std::uint8_t>& payload, RecordKind kind, std::uint64_t dtMicros, const std::uint8_t* data,
                 std::size_t size);

// Reads a demo from memory. Null, with `error` saying why, when it is not a demo at all (no
// magic, an unknown format version, a damaged header); otherwise the demo up to any damage, with
// `damage` telling it.
std::optional<Demo> readDemo(const std::uint8_t* data, std::size_t size, std::string* error);
std::optional<Demo> readDemoFile(const std::filesystem::path& path, std::string* error);

std::uint32_t crc32(const std::uint8_t* data, std::size_t size);

}  // namespace bm::demo
