#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/net/StreamDecoder.h"
#include "platform/net/StreamEncoder.h"

namespace bm::net {
namespace {

std::vector<Value> playerState(float t, const std::string& clip) {
    return {Vector3(10 + t, 1.2f, -3 * t),
            Quaternion::Euler(0, 40 * t, 0),
            std::string("Player 512"),
            Vector3(10 + t, 2.9f, -3 * t),
            Quaternion::Euler(5 * t, 40 * t, 0),
            std::string("Team Blue"),
            std::string(clip),
            std::string("Null"),
            std::string("MK16"),
            std::string("Running")};
}

std::optional<std::vector<Value>> decode(StreamDecoder& d, const EncodedStream& s, std::int32_t* view = nullptr) {
    ByteReader r(s.bytes.data(), s.bytes.size());
    auto id = StreamDecoder::readViewId(r);
    if (!id) return std::nullopt;
    if (view) *view = *id;
    return d.decode(r, CodecLimits{}, {});
}

float angleBetween(const Quaternion& a, const Quaternion& b) {
    float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0f * std::acos(std::fmin(1.0f, dot)) * 57.29578f;
}

TEST(StreamCodec, TenValuesWithOnlyMovementChangedFitIn40Bytes) {
    StreamEncoder enc;
    StreamDecoder dec;
    // The view of the 30th player of a room: the largest id a full room uses.
    const std::int32_t viewId = 30 * 100000 + 1;
    EncodedStream first = enc.encode(viewId, playerState(0, "idle"));
    EXPECT_TRUE(first.keyframe);
    ASSERT_TRUE(decode(dec, first));
    for (int i = 1; i <= 20; ++i) {
        EncodedStream s = enc.encode(viewId, playerState(0.1f * i, "idle"));
        EXPECT_FALSE(s.keyframe);
        EXPECT_LE(s.bytes.size(), 40u) << "update " << i;
        std::int32_t view = 0;
        auto values = decode(dec, s, &view);
        ASSERT_TRUE(values);
        EXPECT_EQ(view, viewId);
        auto want = playerState(0.1f * i, "idle");
        EXPECT_EQ((*values)[0], want[0]);  // positions are exact
        EXPECT_EQ((*values)[3], want[3]);
        EXPECT_EQ((*values)[6], want[6]);
        EXPECT_LT(angleBetween(valueAs<Quaternion>((*values)[4]).value(), valueAs<Quaternion>(want[4]).value()), 0.25f);
    }
}

TEST(StreamCodec, AChangedStringMakesAReliableKeyframe) {
    StreamEncoder enc;
    StreamDecoder dec;
    ASSERT_TRUE(decode(dec, enc.encode(5, playerState(0, "idle"))));
    EncodedStream delta = enc.encode(5, playerState(1, "idle"));
    EncodedStream changed = enc.encode(5, playerState(2, "run"));
    EXPECT_FALSE(delta.keyframe);
    EXPECT_TRUE(changed.keyframe);
    // The delta before the change is lost; the next delta still decodes against the new keyframe.
    ASSERT_TRUE(decode(dec, changed));
    auto after = decode(dec, enc.encode(5, playerState(3, "run")));
    ASSERT_TRUE(after);
    EXPECT_EQ((*after)[6], Value(std::string("run")));
    // A change of count or type is a keyframe too.
    EXPECT_TRUE(enc.encode(5, {1, 2}).keyframe);
    EXPECT_TRUE(enc.encode(5, {1, 2.0f}).keyframe);
    EXPECT_FALSE(enc.encode(5, {3, 2.5f}).keyframe);
}

TEST(StreamCodec, ADeltaWithoutItsKeyframeIsRejected) {
    StreamEncoder enc;
    enc.encode(5, playerState(0, "idle"));
    EncodedStream delta = enc.encode(5, playerState(1, "idle"));
    StreamDecoder fresh;
    EXPECT_FALSE(decode(fresh, delta));
    StreamDecoder other;
    ASSERT_TRUE(decode(other, StreamEncoder().encode(5, {1, 2})));
    EXPECT_FALSE(decode(other, delta));  // a keyframe of another shape
}

TEST(StreamCodec, PackedQuaternionsStayWithinAQuarterDegree) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int i = 0; i < 2000; ++i) {
        Quaternion q(u(rng), u(rng), u(rng), u(rng));
        float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        q = Quaternion(q.x / len, q.y / len, q.z / len, q.w / len);
        Quaternion back = StreamEncoder::unpackQuaternion(StreamEncoder::packQuaternion(q));
        EXPECT_LT(angleBetween(q, back), 0.25f);
    }
    // A zero quaternion (an unset rotation) becomes the identity instead of NaNs.
    Quaternion z = StreamEncoder::unpackQuaternion(StreamEncoder::packQuaternion(Quaternion(0, 0, 0, 0)));
    EXPECT_NEAR(z.w, 1.0f, 1e-5f);
}

TEST(StreamCodec, RandomBytesNeverBreakTheDecoder) {
    std::mt19937 rng(99);
    StreamDecoder dec;
    ASSERT_TRUE(decode(dec, StreamEncoder().encode(1, playerState(0, "idle"))));
    for (int i = 0; i < 20000; ++i) {
        std::vector<std::uint8_t> bytes(rng() % 80);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
        ByteReader r(bytes.data(), bytes.size());
        (void)dec.decode(r, CodecLimits{}, {});
    }
}

}  // namespace
}  // namespace bm::net
