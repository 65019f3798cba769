/*
 * Converts room and server records to byte strings and back, and builds the directory's key names.
 * Encoder and decoder must handle the fields in the same order, as the bytes carry no field names;
 * both begin with a version byte, and a decoder refuses any version but its own. Decoding yields a
 * whole record or nothing. Key names carry ids, versions and room names in hex, so arbitrary bytes
 * can't disturb their structure.
 */
#include "server/DirectoryRecord.h"

#include <random>

#include "platform/net/ByteWriter.h"
#include "platform/net/Player.h"

namespace bm::server {

using namespace bm::net;

namespace {

// Server ids and addresses are short; a record that claims more is not one of ours.
constexpr std::size_t kMaxIdBytes = 64;
constexpr std::size_t kMaxAddressBytes = 262;
constexpr std::size_t kMaxVersionBytes = 256;
// 2^40, or 1,099,511,627,776: the upper bound for a server's load and room count.
constexpr std::int64_t kMaxCount = std::int64_t{1} << 40;

std::string toString(std::vector<std::uint8_t> b) { return std::string(b.begin(), b.end()); }

}  // namespace

std::string encodeDirectoryRoom(const DirectoryRoom& r) {
    ByteWriter w(64);
    w.u8(kDirectoryRecordVersion);
    w.str(r.serverId);
    w.str(r.serverAddress);
    w.str(r.gameVersion);
    w.str(r.name);
    writeTable(w, r.listedProperties);
    w.varint(r.playerCount);
    w.varint(r.maxPlayers);
    // Bit 0 is visible and bit 1 is open: a visible but closed room gives 1, a hidden open one 2,
    // both 3.
    w.u8(static_cast<std::uint8_t>((r.isVisible ? 1 : 0) | (r.isOpen ? 2 : 0)));
    return toString(w.take());
}

std::optional<DirectoryRoom> decodeDirectoryRoom(const std::string& bytes, const CodecLimits& limits) {
    ByteReader r(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    DirectoryRoom d;
    // Tested before anything else, since the layout of the rest depends on it.
    if (r.u8() != kDirectoryRecordVersion) return std::nullopt;
    d.serverId = r.str(kMaxIdBytes);
    d.serverAddress = r.str(kMaxAddressBytes);
    d.gameVersion = r.str(kMaxVersionBytes);
    d.name = r.str(limits.maxKeyBytes);
    // Player values make no sense in a lobby listing; they decode to bare actor numbers.
    d.listedProperties = readTable(r, limits, [](std::int32_t a) { return std::make_shared<Player>(a, "", false); });
    // The bound of 65536 fits easily in 32 bits, so the cast loses nothing.
    d.playerCount = static_cast<std::int32_t>(r.varintIn(0, 1 << 16));
    d.maxPlayers = static_cast<std::int32_t>(r.varintIn(0, 1 << 16));
    std::uint8_t flags = r.u8();
    // Only two bits are defined, so 4 or more is an error and not silently masked.
    if (flags > 3) r.fail(DecodeError::BadValue);
    d.isVisible = flags & 1;
    d.isOpen = flags & 2;
    // A record without an id or address can't lead a client to its server. The test waits for
    // ok(), as after a failed read the fields mean nothing.
    if (r.ok() && (d.serverId.empty() || d.serverAddress.empty())) r.fail(DecodeError::BadValue);
    if (!r.finish()) return std::nullopt;
    return d;
}

std::string encodeDirectoryServer(const DirectoryServer& s) {
    ByteWriter w(48);
    w.u8(kDirectoryRecordVersion);
    w.str(s.serverId);
    w.str(s.address);
    w.varint(s.load);
    w.varint(s.rooms);
    return toString(w.take());
}

std::optional<DirectoryServer> decodeDirectoryServer(const std::string& bytes) {
    ByteReader r(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    DirectoryServer s;
    if (r.u8() != kDirectoryRecordVersion) return std::nullopt;
    s.serverId = r.str(kMaxIdBytes);
    s.address = r.str(kMaxAddressBytes);
    s.load = r.varintIn(0, kMaxCount);
    s.rooms = r.varintIn(0, kMaxCount);
    if (r.ok() && (s.serverId.empty() || s.address.empty())) r.fail(DecodeError::BadValue);
    // Individual reads aren't checked one by one; a failure in any of them surfaces here.
    if (!r.finish()) return std::nullopt;
    return s;
}

std::string randomServerId() {
    std::random_device rd;
    // The first draw is shifted into the upper half and the second fills the lower, giving 64
    // bits.
    std::uint64_t v = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    static const char* digits = "0123456789abcdef";
    std::string s;
    // Takes the lowest four bits first, so the text is the number's usual hex reversed: 0x1A gives
    // "a1" and fourteen zeros. The length is always 16.
    for (int i = 0; i < 16; ++i) s.push_back(digits[(v >> (i * 4)) & 15]);
    return s;
}

std::string hexEncode(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The bytes are read as unsigned: with a signed char, 0xE9 would be negative and index before
    // the digits.
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::optional<std::string> hexDecode(const std::string& hex) {
    // Each byte takes two digits, so an odd length is refused; an empty string decodes to an empty
    // string.
    if (hex.size() % 2) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        // Only lower case is accepted, matching hexEncode(): "4a" gives 4 * 16 + 10 = 74, but "4A"
        // is refused.
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

std::string DirectoryKeys::room(const std::string& gameVersion, const std::string& name) const {
    // Hex contains no ":", so the separators stay unambiguous: version "1" and name "a:b" give
    // "room:31:613a62" after the prefix.
    return prefix + "room:" + hexEncode(gameVersion) + ":" + hexEncode(name);
}

std::string DirectoryKeys::roomIndex(const std::string& gameVersion) const {
    return prefix + "rooms:" + hexEncode(gameVersion);
}

std::string DirectoryKeys::server(const std::string& serverId) const { return prefix + "server:" + hexEncode(serverId); }

std::string DirectoryKeys::serverIndex() const { return prefix + "servers"; }

}  // namespace bm::server
