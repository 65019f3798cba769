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

std::optional<std::vector<Value>> decode(StreamDecoder& d, const std::vector<std::uint8_t>& bytes,
                                         std::int32_t* view = nullptr, StreamHeader* header = nullptr,
                                         DecodeError* error = nullptr) {
    ByteReader r(bytes.data(), bytes.size());
    auto id = StreamDecoder::readViewId(r);
    if (!id) return std::nullopt;
    if (view) *view = *id;
    auto values = d.decode(r, CodecLimits{}, {}, header);
    if (error) *error = r.error();
    return values;
}

std::optional<std::vector<Value>> decode(StreamDecoder& d, const EncodedStream& s, std::int32_t* view = nullptr,
                                         StreamHeader* header = nullptr) {
    return decode(d, s.bytes, view, header);
}

float angleBetween(const Quaternion& a, const Quaternion& b) {
    float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0f * std::acos(std::fmin(1.0f, dot)) * 57.29578f;
}

TEST(StreamCodec, TenValuesWithOnlyMovementChangedFitIn41Bytes) {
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
        EXPECT_LE(s.bytes.size(), 41u) << "update " << i;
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

TEST(StreamCodec, AnUnacknowledgedBaselineTravelsInEveryUpdateUntilSettled) {
    StreamEncoder enc(Delivery::Unreliable);
    StreamDecoder dec;
    EncodedStream lost = enc.encode(5, playerState(0, "idle"));
    EXPECT_TRUE(lost.keyframe && lost.repeated);
    // The first keyframe is lost: the next update is the keyframe again, with the newer values.
    EncodedStream again = enc.encode(5, playerState(1, "idle"));
    EXPECT_TRUE(again.keyframe);
    StreamHeader h;
    auto values = decode(dec, again, nullptr, &h);
    ASSERT_TRUE(values);
    EXPECT_EQ(h.number, 1u);
    EXPECT_TRUE(h.repeated);
    EXPECT_EQ((*values)[0], playerState(1, "idle")[0]);
    // A text change before anyone acknowledged: a new baseline, still no delta.
    EncodedStream changed = enc.encode(5, playerState(2, "run"));
    ASSERT_TRUE(decode(dec, changed, nullptr, &h));
    EXPECT_EQ(h.number, 2u);
    enc.acknowledge(1);  // an old baseline settles nothing
    EXPECT_TRUE(enc.encode(5, playerState(3, "run")).keyframe);
    enc.acknowledge(2);
    EncodedStream delta = enc.encode(5, playerState(4, "run"));
    EXPECT_FALSE(delta.keyframe);
    // Deltas are against the baseline's values, whichever copy of its keyframe arrived.
    values = decode(dec, delta);
    ASSERT_TRUE(values);
    EXPECT_EQ((*values)[0], playerState(4, "run")[0]);
    EXPECT_EQ((*values)[6], Value(std::string("run")));
    // A member without the baseline (a joiner) brings the keyframes back, same baseline.
    enc.unsettle();
    EncodedStream rekey = enc.encode(5, playerState(5, "run"));
    ASSERT_TRUE(rekey.keyframe);
    ASSERT_TRUE(decode(dec, rekey, nullptr, &h));
    EXPECT_EQ(h.number, 2u);
}

TEST(StreamCodec, StaleAndHostileBaselineNumbersAreRefused) {
    StreamEncoder enc(Delivery::Unreliable);
    EncodedStream first = enc.encode(5, playerState(0, "idle"));
    EncodedStream second = enc.encode(5, playerState(1, "run"));
    enc.acknowledge(2);
    EncodedStream delta = enc.encode(5, playerState(2, "run"));
    StreamDecoder old;
    ASSERT_TRUE(decode(old, first));
    // Hand-made messages: Op::Stream, view 5, header, number field, then the rest of a real one.
    auto forged = [&](const EncodedStream& real, std::uint8_t numberField) {
        std::vector<std::uint8_t> b = real.bytes;
        b[3] = numberField;  // the encoder's numbers here fit one varint byte
        return b;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool stale;
        DecodeError error;
    };
    const Case cases[] = {
        {"a keyframe older than the baseline held", first.bytes, true, DecodeError::None},
        {"a delta against a baseline not held", forged(delta, 1), true, DecodeError::None},
        {"a delta against a baseline still to come", forged(delta, 9), true, DecodeError::None},
        {"baseline number 0", forged(second, 0 << 1 | 1), false, DecodeError::BadValue},
        {"a number past the largest", {12, 10, 0x80 | 10, 0xff, 0xff, 0xff, 0xff, 0x7f}, false, DecodeError::Oversized},
    };
    for (const Case& c : cases) {
        StreamDecoder dec;
        ASSERT_TRUE(decode(dec, second));
        StreamHeader h;
        DecodeError error = DecodeError::None;
        EXPECT_FALSE(decode(dec, c.bytes, nullptr, &h, &error)) << c.what;
        EXPECT_EQ(h.stale, c.stale) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        // The baseline held is untouched: the real delta still reads.
        auto values = decode(dec, delta);
        ASSERT_TRUE(values) << c.what;
        EXPECT_EQ((*values)[0], playerState(2, "run")[0]) << c.what;
    }
    // A keyframe that a decoder without the newer baseline gets is taken.
    ASSERT_TRUE(decode(old, second));
    EXPECT_EQ(old.baselineNumber(), 2u);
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
