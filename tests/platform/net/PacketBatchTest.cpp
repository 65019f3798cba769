/*
 * Packs messages into one batch, splits it again and compares the two. A batch is one tag byte,
 * then a varint length and the bytes of each message. Building is tried with lengths around the
 * point where the length field grows, splitting with damaged input, where one bad entry must cost
 * the whole batch.
 */
#include <gtest/gtest.h>

#include "platform/net/PacketBatch.h"

namespace bm::net {
namespace {

std::vector<Bytes> splitAll(const Bytes& b, bool* ok = nullptr) {
    std::vector<std::span<const std::uint8_t>> parts;
    bool good = PacketBatch::split(b.data(), b.size(), parts);
    if (ok) *ok = good;
    std::vector<Bytes> out;
    // Spans have no == of their own, so each part is copied into a Bytes that can be compared with
    // the original.
    for (auto& p : parts) out.emplace_back(p.begin(), p.end());
    return out;
}

TEST(PacketBatch, MessagesOfEveryLengthComeBackInOrder) {
    // 127 and 128 bytes straddle the one- and two-byte length; a message may start with the tag.
    std::vector<Bytes> messages = {{12, 1}, Bytes(127, 7), Bytes(128, 8), Bytes(300, 9), {PacketBatch::kTag, 0, 1}, {1}};
    PacketBatch batch;
    for (auto& m : messages) {
        // Asked before add(), as it foretells the size afterwards: the first message, 2 bytes
        // long, gives 1 + 1 + 2 = 4.
        std::size_t expected = batch.sizeWith(m.size());
        batch.add(m.data(), m.size());
        EXPECT_EQ(batch.bytes().size(), expected);
    }
    EXPECT_EQ(batch.count(), messages.size());
    EXPECT_EQ(batch.bytes()[0], PacketBatch::kTag);
    bool ok = false;
    EXPECT_EQ(splitAll(batch.bytes(), &ok), messages);
    EXPECT_TRUE(ok);

    // A cleared batch starts afresh.
    batch.clear();
    batch.add(messages[0].data(), messages[0].size());
    EXPECT_EQ(splitAll(batch.bytes()), std::vector<Bytes>{messages[0]});
    // 127 fits in one length byte, 1 + 127; 128 needs two, 2 + 128.
    EXPECT_EQ(PacketBatch::entryBytes(127), 128u);
    EXPECT_EQ(PacketBatch::entryBytes(128), 130u);
}

TEST(PacketBatch, MalformedBatchesAreRefusedWhole) {
    const std::uint8_t t = PacketBatch::kTag;
    Bytes tooMany{t};
    // One message over the limit, each valid in itself, so only the count is wrong.
    for (std::size_t i = 0; i <= PacketBatch::kMaxMessages; ++i) tooMany.insert(tooMany.end(), {1, 5});
    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"no tag", {2, 1, 5}},
        {"tag only", {t}},
        {"zero length", {t, 0}},
        {"zero length after a message", {t, 1, 5, 0}},
        {"length past the end", {t, 5, 1, 2, 3}},
        {"second message cut short", {t, 1, 5, 3, 1}},
        {"length cut short", {t, 1, 5, 0x80}},
        {"length longer than a varint", {t, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 5}},
        {"huge length", {t, 0xff, 0xff, 0xff, 0xff, 0x0f, 1}},
        {"more messages than a batch holds", tooMany},
    };
    for (auto& c : cases) {
        bool ok = true;
        // {t, 1, 5, 0} begins with a good message, which must not be handed out either.
        EXPECT_TRUE(splitAll(c.bytes, &ok).empty()) << c.name;
        EXPECT_FALSE(ok) << c.name;
    }
}

}  // namespace
}  // namespace bm::net
