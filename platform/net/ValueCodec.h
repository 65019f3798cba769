#pragma once
// The wire encoding of Value and of the tables and lists built from it.
//
// A value is one tag byte and its payload: none, false and true carry nothing; int is a zig-zag
// varint; float and double are little-endian IEEE; string is a varint length and UTF-8 bytes;
// a 3-vector is three floats; a quaternion four floats (x, y, z, w); a player is the varint actor
// number, which the receiving client maps to its own Player object.
// A table is a varint count of (key string, value) entries; a list is a varint count of values.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/net/ByteReader.h"
#include "platform/net/ByteWriter.h"

namespace bm::net {

using PropertyTable = std::map<std::string, Value>;

enum class WireTag : std::uint8_t { None, False, True, Int, Float, Double, String, Vector3, Quaternion, Player, Count };

// Bounds that every decoder enforces before it allocates.
struct CodecLimits {
    std::size_t maxStringBytes = 1024;  // any string value
    std::size_t maxKeyBytes = 64;       // table keys, names
    std::size_t maxEntries = 64;        // table entries and list values
};

// Maps an actor number read off the wire to the receiver's own object for that player.
// An empty resolver decodes players as null references.
using PlayerResolver = std::function<PlayerRef(std::int32_t actor)>;

// The actor number a Player value is written as (0 for a null reference).
std::int32_t actorOf(const PlayerRef& p);

void writeValue(ByteWriter& w, const Value& v);
Value readValue(ByteReader& r, const CodecLimits& limits, const PlayerResolver& players);

// The parts of a tagged value, for encodings that leave the tag out where the receiver knows it
// (the stream deltas). A bool's tag is its value, so it has no payload.
WireTag wireTag(const Value& v);
void writePayload(ByteWriter& w, const Value& v);
// Reads the payload of a value tagged `tag`; fails the reader as BadValue for a tag out of range.
Value readPayload(ByteReader& r, WireTag tag, const CodecLimits& limits, const PlayerResolver& players);
// Checks one encoded value and steps over it without building it.
void skipValue(ByteReader& r, const CodecLimits& limits);

void writeTable(ByteWriter& w, const PropertyTable& t);
PropertyTable readTable(ByteReader& r, const CodecLimits& limits, const PlayerResolver& players);

void writeList(ByteWriter& w, const std::vector<Value>& values);
std::vector<Value> readList(ByteReader& r, const CodecLimits& limits, const PlayerResolver& players);
// Checks an encoded list and returns its value count.
std::size_t skipList(ByteReader& r, const CodecLimits& limits);

// Exact equality as the wire sees it (floats compared by bits, players by actor number).
bool wireEqual(const Value& a, const Value& b);

}  // namespace bm::net
