#pragma once
// Reads what ByteWriter writes, from bytes that came off the network. Every read is bounds
// checked; the first failure sticks, later reads return zeros, and error() says why, so a
// decoder reads a whole message and checks once at the end.
#include <cstddef>
#include <cstdint>
#include <string>

namespace bm::net {

enum class DecodeError : std::uint8_t { None, Truncated, Oversized, BadValue, TrailingBytes };

const char* decodeErrorName(DecodeError e);

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size), begin_(data) {}

    std::uint8_t u8();
    std::uint64_t varuint();
    std::int64_t varint();
    // A varint that must fit [lo, hi]; anything else fails as BadValue.
    std::int64_t varintIn(std::int64_t lo, std::int64_t hi);
    std::uint64_t varuintMax(std::uint64_t hi);
    float f32();
    double f64();
    // A string of at most maxBytes; a longer length fails as Oversized before anything is allocated.
    std::string str(std::size_t maxBytes);
    // Skips n bytes (fails as Truncated when fewer remain).
    const std::uint8_t* skip(std::size_t n);

    void fail(DecodeError e) {
        if (error_ == DecodeError::None) error_ = e;
        p_ = end_;
    }
    bool ok() const { return error_ == DecodeError::None; }
    DecodeError error() const { return error_; }
    std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }
    std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }
    const std::uint8_t* position() const { return p_; }
    bool atEnd() const { return p_ == end_; }
    // Fails with TrailingBytes when bytes are left over; returns ok().
    bool finish() {
        if (ok() && !atEnd()) fail(DecodeError::TrailingBytes);
        return ok();
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    const std::uint8_t* begin_;
    DecodeError error_ = DecodeError::None;
};

}  // namespace bm::net
