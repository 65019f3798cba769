/*
 * Encodes integers, floats and strings by appending bytes to one growing buffer. Signed integers
 * are mapped to unsigned ones and share the varuint path, as do string lengths.
 */
#include "platform/net/ByteWriter.h"

#include <bit>
#include <cstring>

namespace bm::net {

void ByteWriter::varuint(std::uint64_t v) {
    while (v >= 0x80) {
        // The cast keeps the low eight bits, with the top one marking that more follow: 300
        // becomes AC 02.
        bytes_.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    bytes_.push_back(static_cast<std::uint8_t>(v));
}

void ByteWriter::varint(std::int64_t v) {
    // Zig-zag keeps small negative numbers short: -2 becomes 3, one byte.
    varuint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}

void ByteWriter::f32(float v) {
    std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void ByteWriter::f64(double v) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void ByteWriter::str(std::string_view s) {
    varuint(s.size());
    raw(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

void ByteWriter::raw(const std::uint8_t* data, std::size_t n) {
    bytes_.insert(bytes_.end(), data, data + n);
}

}  // namespace bm::net
