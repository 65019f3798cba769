// The demo reader against damaged files: what is before the damage is read, the rest is
// refused with a reason.
#include <gtest/gtest.h>

#include "demo/DemoFile.h"
#include "platform/net/ByteWriter.h"
#include "platform/net/Protocol.h"

namespace bm::test {
namespace {

using demo::RecordKind;
using Bytes = std::vector<std::uint8_t>;

// Builds a block's contents without its frame: the start time in seconds, then the records, each
// `dt` microseconds after the one before it. With start 10 and the default 1000, two records fall
// at 10.001 and 10.002.
Bytes payload(double start, const std::vector<std::pair<RecordKind, Bytes>>& records, std::uint64_t dt = 1000) {
    net::ByteWriter w;
    w.f64(start);
    Bytes p = w.take();
    for (auto& [kind, body] : records) demo::writeRecord(p, kind, dt, body.data(), body.size());
    return p;
}

// The body of an End record is a single string, which the reader gives back as endReason.
Bytes endBody(const std::string& why) {
    net::ByteWriter w;
    w.str(why);
    return w.take();
}

// A header and three blocks: two messages each, then the End record. Returns the file and the
// byte offsets of the blocks.
Bytes sampleFile(std::vector<std::size_t>* blocks = nullptr) {
    demo::DemoHeader h;
    h.gameVersion = "app\nv1";
    h.roomName = "Arena";
    h.startTime = 10;
    Bytes file = demo::encodeHeader(h);
    const Bytes msg = net::encodeActor(net::Op::PlayerLeft, 2);
    for (int b = 0; b < 3; ++b) {
        // Taken before the block is appended, so it is the offset of the block's first byte.
        if (blocks) blocks->push_back(file.size());
        std::vector<std::pair<RecordKind, Bytes>> recs = {{RecordKind::Message, msg}, {RecordKind::Message, msg}};
        // Only the last block closes the demo, so the file holds 2 + 2 + 3 = 7 records.
        if (b == 2) recs.push_back({RecordKind::End, endBody("the room closed")});
        Bytes p = payload(10 + b, recs);
        Bytes framed = demo::frameBlock(p.data(), p.size());
        file.insert(file.end(), framed.begin(), framed.end());
    }
    return file;
}

TEST(DemoReader, ReadsAWholeFile) {
    Bytes file = sampleFile();
    std::string error;
    auto d = demo::readDemo(file.data(), file.size(), &error);
    ASSERT_TRUE(d) << error;
    EXPECT_EQ(d->damage, "");
    EXPECT_TRUE(d->ended);
    EXPECT_EQ(d->header.roomName, "Arena");
    ASSERT_EQ(d->records.size(), 7u);
    EXPECT_DOUBLE_EQ(d->records[0].time, 10.001);
    // Record 3 is the second message of the second block: 11 + 0.001 + 0.001, counted from that
    // block's own start.
    EXPECT_DOUBLE_EQ(d->records[3].time, 11.002);
    EXPECT_EQ(d->records.back().endReason, "the room closed");
    EXPECT_EQ(d->bytesRead, file.size());
}

TEST(DemoReader, ReadsUpToTheDamageAndSaysWhere) {
    std::vector<std::size_t> at;
    const Bytes good = sampleFile(&at);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        std::size_t recordsLeft;
        const char* says;
    };
    // The reader's messages count blocks from 1, so at[1] is block 2. A block is kept or dropped
    // as a whole: damage to the second leaves the first one's 2 records, damage to the third
    // leaves 4. A stray byte after the End record costs none of the 7.
    const std::vector<Case> cases = {
        {"cut inside the second block", [&](Bytes& f) { f.resize(at[1] + 20); }, 2, "block 2 at byte"},
        {"cut inside a block's frame", [&](Bytes& f) { f.resize(at[2] + 5); }, 4, "cut short (the file is truncated)"},
        {"a flipped byte in the second block", [&](Bytes& f) { f[at[1] + 20] ^= 0x40; }, 2, "checksum mismatch"},
        {"no marker on the third block", [&](Bytes& f) { f[at[2]] = 0; }, 4, "has no block marker"},
        {"an impossible block length", [&](Bytes& f) { f[at[1] + 7] = 0x7F; }, 2, "impossible length"},
        {"bytes after the end", [&](Bytes& f) { f.push_back(1); }, 7, "bytes after the closing record"},
    };
    for (const Case& c : cases) {
        // Each case damages its own copy, since the offsets in `at` fit only the intact file.
        Bytes f = good;
        c.damage(f);
        std::string error;
        auto d = demo::readDemo(f.data(), f.size(), &error);
        // Damage behind the header is no failure: the demo comes back with what was read, and the
        // reason is in its `damage`, not in `error`.
        ASSERT_TRUE(d) << c.what << ": " << error;
        EXPECT_EQ(d->records.size(), c.recordsLeft) << c.what;
        EXPECT_NE(d->damage.find(c.says), std::string::npos) << c.what << ": " << d->damage;
        EXPECT_LE(d->bytesRead, f.size()) << c.what;
    }
}

TEST(DemoReader, RefusesWhatIsNoDemoWithAReason) {
    const Bytes good = sampleFile();
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* says;
    };
    // These edits hit the header, so no demo comes back and the reason is in `error`. A changed
    // version byte must be reported as a version, not as header damage, and a length beyond the
    // file's end reads as a header cut short.
    const std::vector<Case> cases = {
        {"empty", [](Bytes& f) { f.clear(); }, "not a Brakmoor demo"},
        {"another file", [](Bytes& f) { f[0] = 'P'; }, "not a Brakmoor demo"},
        {"a later format", [](Bytes& f) { f[8] = 9; }, "format version 9"},
        {"a damaged header", [](Bytes& f) { f[25] ^= 1; }, "header is damaged"},
        {"a header cut short", [](Bytes& f) { f.resize(20); }, "header is cut short"},
        {"a huge header length", [](Bytes& f) { f[13] = 0x7F; }, "header is cut short"},
    };
    for (const Case& c : cases) {
        Bytes f = good;
        c.damage(f);
        std::string error;
        EXPECT_FALSE(demo::readDemo(f.data(), f.size(), &error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
}

TEST(DemoReader, RecordsThatCannotBeReadStopTheReadAtTheirBlock) {
    demo::DemoHeader h;
    Bytes file = demo::encodeHeader(h);
    const Bytes msg = net::encodeActor(net::Op::PlayerLeft, 2);
    // A good first block with one record, which must survive whatever follows. Its start of 0 is
    // what makes the block at -5 go backwards.
    Bytes ok = payload(0, {{RecordKind::Message, msg}});
    Bytes framed = demo::frameBlock(ok.data(), ok.size());
    file.insert(file.end(), framed.begin(), framed.end());
    struct Case {
        const char* what;
        Bytes body;
        const char* says;
    };
    net::ByteWriter hugeCount;
    // Claims 1073741824 entries in a body that ends right after the count.
    hugeCount.varuint(1u << 30);
    const std::vector<Case> cases = {
        {"an unknown kind", payload(1, {{static_cast<RecordKind>(99), msg}}), "unknown record kind 99"},
        {"an empty message", payload(1, {{RecordKind::Message, {}}}), "an empty message"},
        {"a keyframe counting more than it holds", payload(1, {{RecordKind::Keyframe, hugeCount.take()}}), "keyframe"},
        {"a record longer than its block", [&] {
             Bytes p = payload(1, {});
             // Written by hand, because payload() passes each body's true size: kind 1, dt 0 and a
             // length of 127 with no bytes behind it.
             p.insert(p.end(), {1, 0, 0x7F});
             return p;
         }(), "frame cannot be read"},
        {"a block that starts before the one ahead of it", payload(-5, {{RecordKind::Message, msg}}), "starts before"},
    };
    for (const Case& c : cases) {
        Bytes f = file;
        // The bad contents get a proper frame with a matching checksum, so the reader gets past
        // the frame checks and has to stop at what is inside.
        Bytes bad = demo::frameBlock(c.body.data(), c.body.size());
        f.insert(f.end(), bad.begin(), bad.end());
        std::string error;
        auto d = demo::readDemo(f.data(), f.size(), &error);
        ASSERT_TRUE(d) << c.what << ": " << error;
        EXPECT_EQ(d->records.size(), 1u) << c.what;
        EXPECT_NE(d->damage.find(c.says), std::string::npos) << c.what << ": " << d->damage;
    }
}

}  // namespace
}  // namespace bm::test
