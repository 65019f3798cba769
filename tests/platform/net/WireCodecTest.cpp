/*
 * Writes values, room options and a joined-room message to bytes, reads them back and compares the
 * results. The other half feeds the readers input that is cut short, too long, oversized or
 * random. A reader keeps its error, so the tests decode first and then ask the reader what went
 * wrong. Players are the one value that needs outside help: only an actor number travels, and a
 * resolver turns it into an object.
 */
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "platform/net/Player.h"
#include "platform/net/Protocol.h"
#include "platform/net/ValueCodec.h"

namespace bm::net {
namespace {

// Checks finish() as well as returning the value, so every caller also tests that the reader ended
// without an error.
Value roundTrip(const Value& v, const PlayerResolver& players = {}) {
    ByteWriter w;
    writeValue(w, v);
    ByteReader r(w.bytes().data(), w.size());
    Value out = readValue(r, CodecLimits{}, players);
    EXPECT_TRUE(r.finish()) << valueToString(v);
    return out;
}

TEST(WireCodec, EveryValueTypeRoundTripsExactly) {
    // 63 and -64 are the ends of what one byte holds in a zigzag varint (126 and 127), and 64 is
    // the first value that needs two.
    const std::vector<Value> values = {
        NoValue{}, true, false, 0, -1, 63, -64, 64, std::numeric_limits<std::int32_t>::max(),
        std::numeric_limits<std::int32_t>::min(), 0.1f, -0.0f, std::numeric_limits<float>::infinity(), 1e300,
        std::string(), std::string("Team Blue"), std::string("\xc3\xa7\xc4\xb1"), Vector3(1.5f, -2, 1e-7f),
        Quaternion(0.1f, 0.2f, 0.3f, 0.927f)};
    for (const Value& v : values) {
        EXPECT_TRUE(wireEqual(roundTrip(v), v)) << valueToString(v);
        // The index is compared too, so that a value coming back as another type, such as 0 as
        // false, fails.
        EXPECT_EQ(roundTrip(v).index(), v.index());
    }
}

TEST(WireCodec, PlayersTravelAsActorNumbersAndMapToTheReceiversObjects) {
    auto sender = std::make_shared<Player>(7, "Bob", false);
    auto mine = std::make_shared<Player>(7, "Bob", false);
    // Both players have number 7 and the same name, so only the identity of the object shows that
    // the resolver's player was used and not the sender's.
    Value out = roundTrip(Value(PlayerRef(sender)), [&](std::int32_t actor) { return actor == 7 ? mine : nullptr; });
    EXPECT_EQ(valueAs<PlayerRef>(out).value(), mine);
    // Without a resolver (the server), a player decodes to no object but the actor is checked.
    EXPECT_EQ(valueAs<PlayerRef>(roundTrip(Value(PlayerRef(sender)))).value(), nullptr);
}

TEST(WireCodec, SmallIntegersTakeTwoBytes) {
    ByteWriter w;
    // 600 is more than the 127 that one varint byte can hold; 5 below fits in one.
    writeValue(w, Value(600));
    EXPECT_EQ(w.size(), 3u);  // tag + two varint bytes
    ByteWriter k;
    writeValue(k, Value(5));
    EXPECT_EQ(k.size(), 2u);
}

TEST(WireCodec, EveryTruncationOfAMessageIsRejected) {
    PropertyTable props = {{"MapName", std::string("Harbour")}, {"RoundDuration", 600}, {"RefTime", 1.5f},
                           {"Spawn", Vector3(1, 2, 3)}};
    JoinedRoomMsg m;
    m.roomName = "Room Name 123";
    m.actor = 2;
    m.masterActor = 1;
    m.options.maxPlayers = 12;
    m.options.propsListedInLobby = {"MapName"};
    // Filled in so that the optional list is part of the message and gets cut at each of its bytes
    // as well.
    m.options.masterOnlyKeys = {"RefTime", "MapName"};
    m.roomProperties = props;
    m.players = {{1, "Alice", props}, {2, "Bob", {}}};
    std::vector<std::uint8_t> bytes = encodeJoinedRoom(m);
    // The first byte is the operation, which the decoder does not expect, so reading starts at 1.
    // n = 1 leaves an empty body, and the last round lacks just the final byte.
    for (std::size_t n = 1; n < bytes.size(); ++n) {
        ByteReader r(bytes.data() + 1, n - 1);
        EXPECT_FALSE(decodeJoinedRoom(r, CodecLimits{}, {})) << "length " << n;
    }
    ByteReader full(bytes.data() + 1, bytes.size() - 1);
    auto back = decodeJoinedRoom(full, CodecLimits{}, {});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->players[0].properties.size(), props.size());
    EXPECT_EQ(back->roomName, m.roomName);
    EXPECT_EQ(back->options.masterOnlyKeys, m.options.masterOnlyKeys);

    // A trailing byte is as wrong as a missing one.
    bytes.push_back(0);
    ByteReader longer(bytes.data() + 1, bytes.size() - 1);
    EXPECT_FALSE(decodeJoinedRoom(longer, CodecLimits{}, {}));
    EXPECT_EQ(longer.error(), DecodeError::TrailingBytes);
}

// The master-only list is announced by a flag bit. Without keys neither the bit nor the list is
// written; with keys the flags go from 3 to 7.
TEST(WireCodec, RoomOptionsWithoutMasterOnlyKeysKeepTheirEarlierBytes) {
    RoomOptionsMsg o;
    o.maxPlayers = 8;
    o.propsListedInLobby = {"MapName"};
    ByteWriter plain;
    writeRoomOptions(plain, o);
    // max players 8, flags (visible, open), one listed key
    const std::vector<std::uint8_t> expected = {16, 3, 1, 7, 'M', 'a', 'p', 'N', 'a', 'm', 'e'};
    EXPECT_EQ(plain.bytes(), expected);
    o.masterOnlyKeys = {"RefTime"};
    ByteWriter marked;
    writeRoomOptions(marked, o);
    EXPECT_EQ(marked.bytes()[1], 7) << "a flag says that the list follows";
    ByteReader r(marked.bytes().data(), marked.bytes().size());
    RoomOptionsMsg back;
    readRoomOptions(r, back, CodecLimits{});
    EXPECT_TRUE(r.finish());
    EXPECT_EQ(back.masterOnlyKeys, o.masterOnlyKeys);
    // The flag with an empty list is no form any writer makes.
    std::vector<std::uint8_t> empty = {16, 7, 0, 0};
    // Max players 8, flags 7, no listed keys, then a master-only list of length 0. Taking it would
    // give the same options two encodings.
    ByteReader bad(empty.data(), empty.size());
    readRoomOptions(bad, back, CodecLimits{});
    EXPECT_FALSE(bad.ok());
}

TEST(WireCodec, LengthsBeyondTheLimitsFailBeforeAllocating) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        DecodeError error;
    };
    // A string claiming 2^40 bytes, a list claiming 2^32 values, a table claiming too many entries,
    // a varint that never ends, an unknown tag and an int beyond 32 bits.
    std::vector<Case> cases = {
        {"huge string", {6, 0x80, 0x80, 0x80, 0x80, 0x80, 0x20}, DecodeError::Oversized},
        {"string over the limit", {6, 0x81, 0x08}, DecodeError::Oversized},
        {"endless varint", {3, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, DecodeError::BadValue},
        {"unknown tag", {42}, DecodeError::BadValue},
        {"int beyond 32 bits", {3, 0x80, 0x80, 0x80, 0x80, 0x20}, DecodeError::BadValue},
        {"truncated float", {4, 0, 0}, DecodeError::Truncated},
    };
    for (auto& c : cases) {
        ByteReader r(c.bytes.data(), c.bytes.size());
        readValue(r, CodecLimits{}, {});
        // The claimed bytes are absent from both string cases, yet the error is Oversized and not
        // Truncated: the limit is checked first. 0x81 0x08 reads as 1 + 8 * 128 = 1025.
        EXPECT_EQ(r.error(), c.error) << c.name;
    }
    std::vector<std::uint8_t> list = {0x80, 0x80, 0x80, 0x80, 0x10};
    ByteReader lr(list.data(), list.size());
    EXPECT_TRUE(readList(lr, CodecLimits{}, {}).empty());
    EXPECT_EQ(lr.error(), DecodeError::Oversized);
    // A count of 2^25 - 1 with no rooms behind it.
    std::vector<std::uint8_t> rooms = {0xff, 0xff, 0xff, 0x0f};
    ByteReader rr(rooms.data(), rooms.size());
    EXPECT_FALSE(decodeRoomList(rr, CodecLimits{}));
}

TEST(WireCodec, RandomBytesNeverBreakTheDecoders) {
    // The fixed seed makes a failure repeatable. Results are dropped because random bytes may
    // happen to be valid; the test is that each decoder returns.
    std::mt19937 rng(1234);
    for (int i = 0; i < 20000; ++i) {
        std::vector<std::uint8_t> bytes(rng() % 64);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
        // Each decoder gets a reader of its own, so it starts at the first byte without an earlier
        // error.
        ByteReader a(bytes.data(), bytes.size());
        (void)decodeJoinedRoom(a, CodecLimits{}, {});
        ByteReader b(bytes.data(), bytes.size());
        (void)decodeRoomList(b, CodecLimits{});
        ByteReader c(bytes.data(), bytes.size());
        (void)decodeInstantiate(c, CodecLimits{}, {}, true);
        ByteReader d(bytes.data(), bytes.size());
        (void)readTable(d, CodecLimits{}, {});
    }
}

}  // namespace
}  // namespace bm::net
