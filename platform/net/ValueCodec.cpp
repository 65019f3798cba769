/*
 * Turns Values into tagged bytes and back. Writing goes through wireTag and writePayload; reading
 * goes through one switch, readTagged, shared by the functions that build a value and those that
 * only step over it. Errors travel in the ByteReader: the readers here test ok() and hand back an
 * empty result once it has failed, so a caller has to look at the reader to tell a failure from a
 * genuine none, empty table or empty list.
 */
#include "platform/net/ValueCodec.h"

#include <bit>
#include <limits>

#include "platform/net/Player.h"

namespace bm::net {

std::int32_t actorOf(const PlayerRef& p) { return p ? p->actorNumber() : 0; }

// A bool's value is folded into its tag, so true and false have different tags although their
// ValueType is the same.
WireTag wireTag(const Value& v) {
    switch (valueType(v)) {
        case ValueType::None: return WireTag::None;
        case ValueType::Bool: return std::get<bool>(v) ? WireTag::True : WireTag::False;
        case ValueType::Int: return WireTag::Int;
        case ValueType::Float: return WireTag::Float;
        case ValueType::Double: return WireTag::Double;
        case ValueType::String: return WireTag::String;
        case ValueType::Vector3: return WireTag::Vector3;
        case ValueType::Quaternion: return WireTag::Quaternion;
        case ValueType::Player: return WireTag::Player;
    }
    // Reached only for a type not listed above. With no default label, a compiler can warn when a
    // ValueType is added without a case.
    return WireTag::None;
}

void writePayload(ByteWriter& w, const Value& v) {
    std::visit(
        [&](const auto& x) {
            using U = std::decay_t<decltype(x)>;
            // The branch is chosen at compile time by exact type. A type added to Value without a
            // branch here would still compile and go out as a tag with no payload.
            if constexpr (std::is_same_v<U, std::int32_t>) {
                w.varint(x);
            } else if constexpr (std::is_same_v<U, float>) {
                w.f32(x);
            } else if constexpr (std::is_same_v<U, double>) {
                w.f64(x);
            } else if constexpr (std::is_same_v<U, std::string>) {
                w.str(x);
            } else if constexpr (std::is_same_v<U, Vector3>) {
                w.f32(x.x);
                w.f32(x.y);
                w.f32(x.z);
            } else if constexpr (std::is_same_v<U, Quaternion>) {
                w.f32(x.x);
                w.f32(x.y);
                w.f32(x.z);
                w.f32(x.w);
            } else if constexpr (std::is_same_v<U, PlayerRef>) {
                // A null reference goes out as actor 0, which readTagged turns back into null
                // without asking the resolver.
                w.varint(actorOf(x));
            }
            // none and bool: the tag says it all
        },
        v);
}

void writeValue(ByteWriter& w, const Value& v) {
    // The tag goes first because the reader picks the payload's layout from it. The int 5, for
    // example, is the byte 3 (WireTag::Int) and then the zig-zag varint 10.
    w.u8(static_cast<std::uint8_t>(wireTag(v)));
    writePayload(w, v);
}

namespace {

// With `build` false the value is only stepped over: no string is made and no player resolved, so
// `players` may be null and the result means nothing. The reads are not checked one by one; the
// caller tests the reader afterwards.
Value readTagged(ByteReader& r, WireTag tag, const CodecLimits& limits, const PlayerResolver* players, bool build) {
    switch (tag) {
        case WireTag::None: return NoValue{};
        case WireTag::False: return false;
        case WireTag::True: return true;
        case WireTag::Int:
            // The range makes the narrowing cast lossless for any number the reader accepts.
            return static_cast<std::int32_t>(r.varintIn(std::numeric_limits<std::int32_t>::min(),
                                                        std::numeric_limits<std::int32_t>::max()));
        case WireTag::Float: return r.f32();
        case WireTag::Double: return r.f64();
        case WireTag::String:
            if (!build) {
                // Stepping over a string applies the same length limit as reading it, but
                // allocates nothing.
                std::uint64_t n = r.varuintMax(limits.maxStringBytes);
                r.skip(static_cast<std::size_t>(n));
                return NoValue{};
            }
            return r.str(limits.maxStringBytes);
        case WireTag::Vector3: {
            // Declarators are evaluated left to right, which fixes the read order. Written as
            // arguments of one call, the three reads could run in any order.
            float x = r.f32(), y = r.f32(), z = r.f32();
            return Vector3(x, y, z);
        }
        case WireTag::Quaternion: {
            float x = r.f32(), y = r.f32(), z = r.f32(), w = r.f32();
            return Quaternion(x, y, z, w);
        }
        case WireTag::Player: {
            auto actor = static_cast<std::int32_t>(r.varintIn(0, std::numeric_limits<std::int32_t>::max()));
            // The resolver runs only for a number that was really read and is not 0. Calling an
            // empty std::function would throw, hence the test of *players.
            if (!r.ok() || !build || !players || !*players || actor == 0) return PlayerRef{};
            return (*players)(actor);
        }
        case WireTag::Count: break;
    }
    // Reached for Count and for any other tag outside the enumerators, which readPayload can be
    // handed by its caller without passing readTag.
    r.fail(DecodeError::BadValue);
    return NoValue{};
}

WireTag readTag(ByteReader& r) {
    std::uint8_t t = r.u8();
    // The byte is checked before it becomes a WireTag: 9 (Player) is the last one accepted, 10
    // (Count) fails.
    if (r.ok() && t >= static_cast<std::uint8_t>(WireTag::Count)) r.fail(DecodeError::BadValue);
    return r.ok() ? static_cast<WireTag>(t) : WireTag::None;
}

}  // namespace

Value readPayload(ByteReader& r, WireTag tag, const CodecLimits& limits, const PlayerResolver& players) {
    Value v = readTagged(r, tag, limits, &players, true);
    // A failure part way leaves a partly read value, which is replaced by none.
    return r.ok() ? v : Value{NoValue{}};
}

Value readValue(ByteReader& r, const CodecLimits& limits, const PlayerResolver& players) {
    WireTag tag = readTag(r);
    if (!r.ok()) return NoValue{};
    Value v = readTagged(r, tag, limits, &players, true);
    return r.ok() ? v : Value{NoValue{}};
}

void skipValue(ByteReader& r, const CodecLimits& limits) {
    WireTag tag = readTag(r);
    if (r.ok()) readTagged(r, tag, limits, nullptr, false);
}

// The map iterates in key order, so equal contents give the same bytes whatever the order of
// insertion. Limits apply on reading only.
void writeTable(ByteWriter& w, const PropertyTable& t) {
    w.varuint(t.size());
    for (auto& [k, v] : t) {
        w.str(k);
        writeValue(w, v);
    }
}

PropertyTable readTable(ByteReader& r, const CodecLimits& limits, const PlayerResolver& players) {
    PropertyTable t;
    std::uint64_t n = r.varuintMax(limits.maxEntries);
    for (std::uint64_t i = 0; i < n && r.ok(); ++i) {
        std::string key = r.str(limits.maxKeyBytes);
        Value v = readValue(r, limits, players);
        // An entry is stored only if both key and value were read. For a repeated key the last
        // value wins, so the table can hold fewer than n entries.
        if (r.ok()) t[std::move(key)] = std::move(v);
    }
    // All or nothing: the entries read before a failure are dropped too.
    if (!r.ok()) t.clear();
    return t;
}

void writeList(ByteWriter& w, const std::vector<Value>& values) {
    w.varuint(values.size());
    for (auto& v : values) writeValue(w, v);
}

std::vector<Value> readList(ByteReader& r, const CodecLimits& limits, const PlayerResolver& players) {
    std::vector<Value> out;
    std::uint64_t n = r.varuintMax(limits.maxEntries);
    if (!r.ok()) return out;
    // Reserved only after the count has passed maxEntries, so a wrong count cannot cause a huge
    // allocation.
    out.reserve(static_cast<std::size_t>(n));
    for (std::uint64_t i = 0; i < n && r.ok(); ++i) out.push_back(readValue(r, limits, players));
    if (!r.ok()) out.clear();
    return out;
}

std::size_t skipList(ByteReader& r, const CodecLimits& limits) {
    std::uint64_t n = r.varuintMax(limits.maxEntries);
    for (std::uint64_t i = 0; i < n && r.ok(); ++i) skipValue(r, limits);
    // 0 stands for a failure as well as for an empty list; the reader tells which.
    return r.ok() ? static_cast<std::size_t>(n) : 0;
}

bool wireEqual(const Value& a, const Value& b) {
    // Equal indexes guarantee that b holds the alternative visited in a, so the std::get below
    // cannot throw.
    if (a.index() != b.index()) return false;
    return std::visit(
        [&](const auto& x) -> bool {
            using U = std::decay_t<decltype(x)>;
            const U& y = std::get<U>(b);
            // Comparing bits makes 0.0 and -0.0 different (0x00000000 and 0x80000000 as floats)
            // and a NaN equal to itself. With == the first change would be missed, and an
            // unchanged NaN would look new every time.
            if constexpr (std::is_same_v<U, NoValue>) return true;
            else if constexpr (std::is_same_v<U, float>) return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
            else if constexpr (std::is_same_v<U, double>) return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
            else if constexpr (std::is_same_v<U, Vector3>)
                return std::bit_cast<std::uint32_t>(x.x) == std::bit_cast<std::uint32_t>(y.x) &&
                       std::bit_cast<std::uint32_t>(x.y) == std::bit_cast<std::uint32_t>(y.y) &&
                       std::bit_cast<std::uint32_t>(x.z) == std::bit_cast<std::uint32_t>(y.z);
            else if constexpr (std::is_same_v<U, Quaternion>)
                return std::bit_cast<std::uint32_t>(x.x) == std::bit_cast<std::uint32_t>(y.x) &&
                       std::bit_cast<std::uint32_t>(x.y) == std::bit_cast<std::uint32_t>(y.y) &&
                       std::bit_cast<std::uint32_t>(x.z) == std::bit_cast<std::uint32_t>(y.z) &&
                       std::bit_cast<std::uint32_t>(x.w) == std::bit_cast<std::uint32_t>(y.w);
            else if constexpr (std::is_same_v<U, PlayerRef>) return actorOf(x) == actorOf(y);
            else return x == y;
        },
        a);
}

}  // namespace bm::net
