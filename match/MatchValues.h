#pragma once
// Typed reads of the player and room property tables. A key that is absent, or holds a value of
// another kind, reads as nothing, so callers decide what an unknown value shows.
#include <map>
#include <optional>
#include <string>

#include "match/MatchProtocol.h"

#include "platform/core/Value.h"

namespace bm::match {

using Properties = std::map<std::string, Value>;

std::optional<int> intProperty(const Properties& table, const std::string& key);
std::optional<float> floatProperty(const Properties& table, const std::string& key);
std::optional<std::string> stringProperty(const Properties& table, const std::string& key);

// The round clock. "RefTime" and the remaining time are 32-bit floats, which lose the
// millisecond once the seconds pass 16384; the room server's clock runs for months. So the round
// clock is the server clock modulo kRoundClockPeriod (8192 s, where a float still resolves half a
// millisecond), and the time since a round's start is taken across the wrap. A round (at most
// kMaxRoundDuration) and its restart fit well inside half the period.
inline constexpr double kRoundClockPeriod = 8192.0;
float roundClock(double serverTime);
// Seconds left of a round of `duration` seconds that started at round clock `refTime`, at round
// clock `now`: refTime - now + duration, taken across the clock's wrap.
float roundTimeLeft(float refTime, float now, int duration);
bool validRoundClock(float refTime);

// The round lengths the lobby offers: whole seconds from kMinRoundDuration to kMaxRoundDuration.
inline constexpr int kMinRoundDuration = 5;
inline constexpr int kMaxRoundDuration = 3600;
bool offeredRoundDuration(int seconds);

}  // namespace bm::match
