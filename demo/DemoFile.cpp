/*
 * Writes and reads recorded demos: a magic and a version, a checksummed header, then blocks that
 * each carry a marker, a length, a CRC-32 and a run of records. writeRecord appends records to a
 * payload and frameBlock wraps it; readDemo takes the same layout apart. A fault in the header
 * refuses the whole demo, while a fault in a block ends the reading there and keeps the blocks
 * before it, with the reason in damage. Record times are steps added up from the block's start, so
 * records have to be read in order.
 */
#include "demo/DemoFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/net/ByteReader.h"
#include "platform/net/ByteWriter.h"

namespace bm::demo {

namespace {

// Each entry is the result of shifting one byte value through the reflected CRC-32 polynomial,
// lowest bit first, so that crc32 can take a whole byte per step.
std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}

// Writes the lowest byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02
// 01. getU32 expects the same order.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The casts come before the shifts so that a top byte of 128 or more does not run into the sign
// bit of an int. The caller must have made sure that four bytes are there.
std::uint32_t getU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::string at(std::size_t block, std::size_t offset) {
    return "block " + std::to_string(block) + " at byte " + std::to_string(offset);
}

}  // namespace

const char* recordKindName(RecordKind kind) {
    switch (kind) {
        case RecordKind::Message: return "message";
        case RecordKind::MasterCall: return "master call";
        case RecordKind::Keyframe: return "keyframe";
        case RecordKind::Gap: return "gap";
        case RecordKind::End: return "end";
    }
    return "unknown";
}

// Starts from all ones and inverts at the end, as standard CRC-32 does, so zero bytes at the front
// still change the result; empty input gives 0. The table is built on the first call.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = makeCrcTable();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The body is encoded first because its length and checksum stand ahead of it. Its fields must
// keep the order in which readDemo reads them.
std::vector<std::uint8_t> encodeHeader(const DemoHeader& h) {
    net::ByteWriter body;
    body.str(h.gameVersion);
    body.str(h.roomName);
    body.varuint(h.roomSerial);
    body.varuint(h.round);
    body.varuint(h.part);
    body.f64(h.startTime);
    body.f64(h.startWall);
    body.u8(h.protocolVersion);
    std::vector<std::uint8_t> out(std::begin(kMagic), std::end(kMagic));
    out.push_back(static_cast<std::uint8_t>(kFormatVersion & 0xFF));
    out.push_back(static_cast<std::uint8_t>(kFormatVersion >> 8));
    putU32(out, static_cast<std::uint32_t>(body.size()));
    putU32(out, crc32(body.bytes().data(), body.size()));
    out.insert(out.end(), body.bytes().begin(), body.bytes().end());
    return out;
}

// The payload must already begin with the block's start time as an f64, which readDemo takes off
// before the first record; nothing here adds it.
std::vector<std::uint8_t> frameBlock(const std::uint8_t* payload, std::size_t size) {
    std::vector<std::uint8_t> out;
    out.reserve(kBlockFrameBytes + size);
    putU32(out, kBlockMarker);
    putU32(out, static_cast<std::uint32_t>(size));
    putU32(out, crc32(payload, size));
    out.insert(out.end(), payload, payload + size);
    return out;
}

void writeRecord(std::vector<std::uint8_t>& payload, RecordKind kind, std::uint64_t dtMicros, const std::uint8_t* data,
                 std::size_t size) {
    net::ByteWriter w;
    // Swapping the payload into the writer appends the record behind the earlier ones without
    // copying them. The second swap hands the grown buffer back.
    w.bytes().swap(payload);
    w.u8(static_cast<std::uint8_t>(kind));
    // The step counts from the record before, or from the block's start for its first record.
    w.varuint(dtMicros);
    w.varuint(size);
    if (size) w.raw(data, size);
    w.bytes().swap(payload);
}

// Gives an index into records. With keyframes at 0, 10 and 20 seconds, time 15 finds the one at
// 10; a time before the first keyframe still gives the first, and without keyframes the result is
// records.size(), which is no valid index. Stopping at the first later keyframe relies on record
// times never falling, which readDemo ensures.
std::size_t Demo::keyframeAt(double time) const {
    if (keyframes.empty()) return records.size();
    std::size_t best = keyframes.front();
    for (std::size_t k : keyframes) {
        if (records[k].time > time) break;
        best = k;
    }
    return best;
}

namespace {

// One record's body into `rec`; false when it cannot be read.
bool readBody(RecordKind kind, const std::uint8_t* data, std::size_t size, DemoRecord& rec, std::string* why) {
    net::ByteReader r(data, size);
    switch (kind) {
        case RecordKind::Message:
        case RecordKind::MasterCall:
            if (size == 0) {
                *why = "an empty message";
                return false;
            }
            rec.messages.push_back(net::makePacket(net::Bytes(data, data + size)));
            // Returns here because the whole body is the message and the reader was not used; the
            // finish check below is for the kinds decoded through it.
            return true;
        case RecordKind::Keyframe: {
            // Each message takes at least two bytes, so a count past that is a lie.
            std::uint64_t n = r.varuintMax(size / 2);
            for (std::uint64_t i = 0; i < n && r.ok(); ++i) {
                std::uint64_t len = r.varuintMax(r.remaining());
                if (!r.ok() || len == 0) {
                    *why = "a keyframe message of no length";
                    return false;
                }
                const std::uint8_t* p = r.skip(static_cast<std::size_t>(len));
                if (r.ok()) rec.messages.push_back(net::makePacket(net::Bytes(p, p + len)));
            }
            break;
        }
        case RecordKind::Gap:
            rec.gapRecords = r.varuint();
            rec.gapBytes = r.varuint();
            rec.gapFrom = r.f64();
            rec.gapTo = r.f64();
            // A time that is not finite is turned into a decode error, so it leaves through the
            // same check as a failed read.
            if (r.ok() && (!std::isfinite(rec.gapFrom) || !std::isfinite(rec.gapTo))) r.fail(net::DecodeError::BadValue);
            break;
        case RecordKind::End: rec.endReason = r.str(size); break;
        default: *why = "an unknown record kind " + std::to_string(static_cast<int>(kind)); return false;
    }
    if (!r.finish()) {
        *why = std::string("a ") + recordKindName(kind) + " record that cannot be read (" + net::decodeErrorName(r.error()) + ")";
        return false;
    }
    return true;
}

}  // namespace

std::optional<Demo> readDemo(const std::uint8_t* data, std::size_t size, std::string* error) {
    auto refuse = [&](const std::string& why) -> std::optional<Demo> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0) return refuse("not a Brakmoor demo (no demo magic)");
    std::size_t pos = sizeof kMagic;
    // These ten bytes are the version (2), the header's length (4) and its checksum (4).
    if (size < pos + 10) return refuse("the demo's header is cut short");
    const std::uint16_t version = static_cast<std::uint16_t>(data[pos] | data[pos + 1] << 8);
    if (version != kFormatVersion)
        return refuse("demo format version " + std::to_string(version) + " is not read here (this game reads " +
                      std::to_string(kFormatVersion) + ")");
    const std::uint32_t headerLen = getU32(data + pos + 2);
    const std::uint32_t headerCrc = getU32(data + pos + 6);
    pos += 10;
    // Comparing with size - pos avoids a sum that could wrap, and pos is known to be no larger
    // than size here.
    if (headerLen > kMaxHeaderBytes || headerLen > size - pos) return refuse("the demo's header is cut short");
    if (crc32(data + pos, headerLen) != headerCrc) return refuse("the demo's header is damaged (checksum mismatch)");
    Demo demo;
    {
        net::ByteReader r(data + pos, headerLen);
        DemoHeader& h = demo.header;
        h.gameVersion = r.str(headerLen);
        h.roomName = r.str(headerLen);
        h.roomSerial = r.varuint();
        h.round = r.varuint();
        h.part = r.varuint();
        h.startTime = r.f64();
        h.startWall = r.f64();
        h.protocolVersion = r.u8();
        // A start time that is not a number would make the order test on the first block pass
        // whatever that block holds.
        if (!r.finish() || !std::isfinite(h.startTime) || !std::isfinite(h.startWall))
            return refuse("the demo's header cannot be read");
    }
    pos += headerLen;
    // Moves on only after a whole block has been accepted, so it marks the end of the readable
    // part.
    demo.bytesRead = pos;
    double time = demo.header.startTime;
    for (std::size_t block = 1; pos < size; ++block) {
        if (demo.ended) {
            demo.damage = "bytes after the closing record, from byte " + std::to_string(pos);
            break;
        }
        if (size - pos < kBlockFrameBytes) {
            demo.damage = at(block, pos) + " is cut short (the file is truncated)";
            break;
        }
        const std::uint32_t marker = getU32(data + pos), len = getU32(data + pos + 4), crc = getU32(data + pos + 8);
        if (marker != kBlockMarker) {
            demo.damage = at(block, pos) + " has no block marker";
            break;
        }
        // Eight bytes is the least a payload can have, since it opens with its start time.
        if (len > kMaxBlockBytes || len < 8) {
            demo.damage = at(block, pos) + " has an impossible length " + std::to_string(len);
            break;
        }
        // The subtraction cannot wrap, because the frame itself was found to fit above.
        if (len > size - pos - kBlockFrameBytes) {
            demo.damage = at(block, pos) + " is cut short (the file is truncated)";
            break;
        }
        const std::uint8_t* payload = data + pos + kBlockFrameBytes;
        if (crc32(payload, len) != crc) {
            demo.damage = at(block, pos) + " is damaged (checksum mismatch)";
            break;
        }
        net::ByteReader r(payload, len);
        const double blockStart = r.f64();
        // The allowance of one microsecond takes up rounding from adding many steps; the max below
        // then keeps time from running backwards.
        if (!std::isfinite(blockStart) || blockStart < time - 1e-6) {
            demo.damage = at(block, pos) + " starts before the block ahead of it";
            break;
        }
        time = std::max(time, blockStart);
        // Records gather here first and join the demo only once the whole block has been read, so
        // a block that fails halfway adds none of its records.
        std::vector<DemoRecord> records;
        std::string why;
        while (r.ok() && !r.atEnd()) {
            // The cast accepts any byte; readBody refuses the values that name no known kind.
            auto kind = static_cast<RecordKind>(r.u8());
            std::uint64_t dt = r.varuintMax(std::uint64_t{1} << 50);  // some 35 years of microseconds
            std::uint64_t n = r.varuintMax(r.remaining());
            const std::uint8_t* body = r.skip(static_cast<std::size_t>(n));
            if (!r.ok()) {
                why = std::string("a record's frame cannot be read (") + net::decodeErrorName(r.error()) + ")";
                break;
            }
            DemoRecord rec;
            rec.kind = kind;
            // A step of 250000 moves the time on by 0.25 seconds.
            time += static_cast<double>(dt) * 1e-6;
            rec.time = time;
            if (!readBody(kind, body, static_cast<std::size_t>(n), rec, &why)) break;
            if (kind == RecordKind::End) demo.ended = true;
            records.push_back(std::move(rec));
            if (demo.ended && !r.atEnd()) {
                why = "records after the closing record";
                break;
            }
        }
        if (!why.empty()) {
            demo.damage = at(block, pos) + " holds " + why;
            break;
        }
        for (auto& rec : records) {
            // The size before the push is the index this record is about to get.
            if (rec.kind == RecordKind::Keyframe) demo.keyframes.push_back(demo.records.size());
            demo.records.push_back(std::move(rec));
        }
        pos += kBlockFrameBytes + len;
        demo.bytesRead = pos;
    }
    return demo;
}

std::optional<Demo> readDemoFile(const std::filesystem::path& path, std::string* error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        if (error) *error = "cannot read " + path.string() + ": " + ec.message();
        return std::nullopt;
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > kMaxFileBytes) {
        if (error) *error = path.string() + " is larger than a demo can be (" + std::to_string(size) + " bytes)";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // Fails for a file that did not open and for one that has become shorter since its size was
    // taken. An empty file passes here and is refused by readDemo for its missing magic.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        if (error) *error = "cannot read " + path.string();
        return std::nullopt;
    }
    return readDemo(bytes.data(), bytes.size(), error);
}

}  // namespace bm::demo
