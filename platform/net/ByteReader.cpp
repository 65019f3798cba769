/*
 * Decodes integers, floats and strings from a bounded byte range, moving one read position
 * forward. Fixed-size values and string bodies are taken through skip(), which checks the
 * remaining length, while varints are checked byte by byte. A failure records the error and moves
 * the position to the end, so later reads find nothing to consume.
 */
#include "platform/net/ByteReader.h"

#include <bit>

namespace bm::net {

const char* decodeErrorName(DecodeError e) {
    switch (e) {
        case DecodeError::None: return "none";
        case DecodeError::Truncated: return "truncated";
        case DecodeError::Oversized: return "oversized";
        case DecodeError::BadValue: return "bad value";
        case DecodeError::TrailingBytes: return "trailing bytes";
    }
    return "?";
}

std::uint8_t ByteReader::u8() {
    if (p_ == end_) {
        fail(DecodeError::Truncated);
        return 0;
    }
    return *p_++;
}

std::uint64_t ByteReader::varuint() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (p_ == end_) {
            fail(DecodeError::Truncated);
            return 0;
        }
        std::uint8_t b = *p_++;
        // Each byte adds seven bits, lowest group first: AC 02 gives 44 + (2 << 7) = 300.
        v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
        if (!(b & 0x80)) return v;
    }
    fail(DecodeError::BadValue);  // more than ten bytes
    return 0;
}

std::int64_t ByteReader::varint() {
    std::uint64_t u = varuint();
    // Undoes zig-zag: the low bit selects an all-ones mask, so 0, 1, 2, 3 become 0, -1, 1, -2. A
    // failed read gives 0.
    return static_cast<std::int64_t>((u >> 1) ^ (~(u & 1) + 1));
}

std::int64_t ByteReader::varintIn(std::int64_t lo, std::int64_t hi) {
    std::int64_t v = varint();
    if (!ok()) return 0;
    if (v < lo || v > hi) {
        fail(DecodeError::BadValue);
        return 0;
    }
    return v;
}

std::uint64_t ByteReader::varuintMax(std::uint64_t hi) {
    std::uint64_t v = varuint();
    if (!ok()) return 0;
    if (v > hi) {
        fail(DecodeError::Oversized);
        return 0;
    }
    return v;
}

float ByteReader::f32() {
    const std::uint8_t* b = skip(4);
    if (!b) return 0.0f;
    std::uint32_t bits = 0;
    // Assembled by shifts, so the result does not depend on the machine's byte order or on
    // alignment.
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(b[i]) << (8 * i);
    return std::bit_cast<float>(bits);
}

double ByteReader::f64() {
    const std::uint8_t* b = skip(8);
    if (!b) return 0.0;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(b[i]) << (8 * i);
    return std::bit_cast<double>(bits);
}

std::string ByteReader::str(std::size_t maxBytes) {
    std::uint64_t n = varuint();
    if (!ok()) return {};
    if (n > maxBytes) {
        fail(DecodeError::Oversized);
        return {};
    }
    // The limit check above guarantees that n fits size_t, so the cast loses nothing.
    const std::uint8_t* b = skip(static_cast<std::size_t>(n));
    if (!b) return {};
    return std::string(reinterpret_cast<const char*>(b), static_cast<std::size_t>(n));
}

const std::uint8_t* ByteReader::skip(std::size_t n) {
    if (!ok()) return nullptr;
    // Compares lengths before moving the pointer, so a huge n cannot carry it past the end.
    if (remaining() < n) {
        fail(DecodeError::Truncated);
        return nullptr;
    }
    const std::uint8_t* b = p_;
    p_ += n;
    return b;
}

}  // namespace bm::net
