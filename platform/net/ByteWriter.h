#pragma once
// Appends the wire's primitive encodings to a byte buffer: LEB128 varints (zig-zag for signed),
// little-endian IEEE floats, and strings as a varint length followed by the bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace bm::net {

class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(std::size_t reserve) { bytes_.reserve(reserve); }

    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void varuint(std::uint64_t v);
    void varint(std::int64_t v);
    void f32(float v);
    void f64(double v);
    void str(std::string_view s);
    void raw(const std::uint8_t* data, std::size_t n);

    std::size_t size() const { return bytes_.size(); }
    std::vector<std::uint8_t>& bytes() { return bytes_; }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace bm::net
