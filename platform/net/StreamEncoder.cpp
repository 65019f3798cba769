/*
 * Encodes a view's state as differences from a numbered baseline and packs rotations into 32 bits.
 * encode starts a new baseline when the shape of the state changes, and sends it in full until it
 * is settled; after that only a change mask and the changed values go out. The payload functions
 * serve the decoder too, so both directions must change together.
 */
#include "platform/net/StreamEncoder.h"

#include <cmath>

#include "platform/net/Protocol.h"
#include "platform/net/ValueCodec.h"

namespace bm::net {

namespace {

constexpr float kPackRange = 0.70710678f;  // the three smallest components lie in ±1/√2

// Maps a component to 0..1023, clamping rounding errors at the ends. Zero falls on 511.5 and
// rounds to 512, which unpacks to about 0.0007, so even an identity rotation does not come back
// exactly.
std::uint32_t quantise(float c) {
    float t = (c / kPackRange + 1.0f) * 0.5f;
    t = std::fmin(1.0f, std::fmax(0.0f, t));
    return static_cast<std::uint32_t>(std::lround(t * 1023.0f));
}

void writeTagged(ByteWriter& w, const Value& v) {
    if (std::holds_alternative<Quaternion>(v)) {
        w.u8(static_cast<std::uint8_t>(WireTag::Quaternion));
        writeStreamPayload(w, v);
    } else {
        writeValue(w, v);
    }
}

}  // namespace

// A changed bool needs its own byte because the receiver knows only the baseline's tag, which may
// hold the opposite value.
void writeStreamPayload(ByteWriter& w, const Value& v) {
    if (auto q = std::get_if<Quaternion>(&v)) {
        std::uint32_t bits = StreamEncoder::packQuaternion(*q);
        for (int i = 0; i < 4; ++i) w.u8(static_cast<std::uint8_t>(bits >> (8 * i)));
    } else if (auto b = std::get_if<bool>(&v)) {
        w.u8(*b ? 1 : 0);
    } else {
        writePayload(w, v);
    }
}

Value readStreamPayload(ByteReader& r, WireTag tag, const CodecLimits& limits, const PlayerResolver& players) {
    if (tag == WireTag::Quaternion) {
        const std::uint8_t* b = r.skip(4);
        if (!b) return NoValue{};
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(b[i]) << (8 * i);
        return StreamEncoder::unpackQuaternion(bits);
    }
    if (tag == WireTag::False || tag == WireTag::True) {
        std::uint8_t v = r.u8();
        if (v > 1) r.fail(DecodeError::BadValue);
        return v == 1;
    }
    return readPayload(r, tag, limits, players);
}

// Stores the index of the largest component in the top two bits and the other three in ten bits
// each, in x, y, z, w order. The identity gives index 3 and three times 512, or 0xE0080200.
std::uint32_t StreamEncoder::packQuaternion(const Quaternion& qin) {
    float c[4] = {qin.x, qin.y, qin.z, qin.w};
    float len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
    // Written as a negation so that a NaN length also falls back to the identity.
    if (!(len > 1e-12f) || !std::isfinite(len)) {
        c[0] = c[1] = c[2] = 0.0f;
        c[3] = 1.0f;
        len = 1.0f;
    }
    int largest = 0;
    for (int i = 0; i < 4; ++i) {
        c[i] /= len;
        if (std::fabs(c[i]) > std::fabs(c[largest])) largest = i;
    }
    // q and -q are the same rotation, so flipping the signs lets the unpacker take the omitted
    // component as the positive root.
    float sign = c[largest] < 0 ? -1.0f : 1.0f;
    std::uint32_t bits = static_cast<std::uint32_t>(largest) << 30;
    int shift = 20;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) continue;
        bits |= quantise(c[i] * sign) << shift;
        shift -= 10;
    }
    return bits;
}

Quaternion StreamEncoder::unpackQuaternion(std::uint32_t bits) {
    int largest = static_cast<int>(bits >> 30);
    float c[4];
    float sum = 0.0f;
    int shift = 20;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) continue;
        float t = static_cast<float>((bits >> shift) & 1023u) / 1023.0f;
        c[i] = (t * 2.0f - 1.0f) * kPackRange;
        sum += c[i] * c[i];
        shift -= 10;
    }
    // Three components near the end of their range can sum to 1.5, hence the clamp here and the
    // division by the length below.
    c[largest] = std::sqrt(std::fmax(0.0f, 1.0f - sum));
    float len = std::sqrt(sum + c[largest] * c[largest]);
    return Quaternion(c[0] / len, c[1] / len, c[2] / len, c[3] / len);
}

EncodedStream StreamEncoder::encode(std::int32_t viewId, const std::vector<Value>& values) {
    // The count shares its byte with the keyframe flag, which leaves seven bits; values beyond the
    // 127th are not sent.
    const std::size_t count = values.size() > 127 ? 127 : values.size();
    bool fresh = !hasBaseline_ || count != baseline_.size();
    // Deltas carry no types, so a changed type forces a new baseline. A changed string does too,
    // and so is not repeated in every later delta.
    for (std::size_t i = 0; i < count && !fresh; ++i) {
        if (values[i].index() != baseline_[i].index()) fresh = true;
        else if (std::holds_alternative<std::string>(values[i]) && !wireEqual(values[i], baseline_[i])) fresh = true;
    }
    if (fresh) {
        baseline_.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count));
        hasBaseline_ = true;
        settled_ = false;
        // Stops at 0x7fffffff, the highest number the decoder accepts.
        if (number_ < UINT32_MAX / 2) ++number_;
    }
    const bool key = !settled_;
    const bool repeated = key && keyframes_ == Delivery::Unreliable;
    EncodedStream out;
    ByteWriter w(10 + values.size() * 14 * (key ? 2 : 1));
    w.u8(static_cast<std::uint8_t>(Op::Stream));
    w.varint(viewId);
    w.u8(static_cast<std::uint8_t>((key ? 0x80 : 0) | count));
    w.varuint(key ? (std::uint64_t{number_} << 1) | (repeated ? 1u : 0u) : number_);
    // Writes the stored baseline rather than the current values, so each repeat under one number
    // carries the same baseline and the newer values follow as differences.
    if (key)
        for (const Value& v : baseline_) writeTagged(w, v);
    const std::size_t maskAt = w.size();
    for (std::size_t i = 0; i < (count + 7) / 8; ++i) w.u8(0);
    for (std::size_t i = 0; i < count; ++i) {
        // Compared with the baseline, not with the last update, so a lost delta does not spoil the
        // next one. Value 9 sets bit 1 of mask byte 1.
        if (wireEqual(values[i], baseline_[i])) continue;
        w.bytes()[maskAt + i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
        writeStreamPayload(w, values[i]);
    }
    // Sent reliably, a keyframe reaches every receiver: the baseline is settled once it leaves.
    if (key && keyframes_ == Delivery::Reliable) settled_ = true;
    out.bytes = w.take();
    out.keyframe = key;
    out.repeated = repeated;
    return out;
}

}  // namespace bm::net
