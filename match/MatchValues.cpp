/*
 * Turns loosely typed table entries into optionals and does the round clock's wraparound
 * arithmetic, keeping no state between calls.
 */
#include "match/MatchValues.h"

#include <cmath>

namespace bm::match {

namespace {
template <typename T>
std::optional<T> read(const Properties& table, const std::string& key) {
    auto it = table.find(key);
    if (it == table.end() || isNone(it->second)) return std::nullopt;
    return valueAs<T>(it->second);
}
}  // namespace

std::optional<int> intProperty(const Properties& table, const std::string& key) { return read<int>(table, key); }
std::optional<float> floatProperty(const Properties& table, const std::string& key) { return read<float>(table, key); }
std::optional<std::string> stringProperty(const Properties& table, const std::string& key) {
    return read<std::string>(table, key);
}

float roundClock(double serverTime) {
    double t = std::fmod(serverTime, kRoundClockPeriod);
    // fmod keeps the sign of its dividend, so -1 stays -1 and becomes 8191 here.
    if (t < 0) t += kRoundClockPeriod;
    return static_cast<float>(t);
}

float roundTimeLeft(float refTime, float now, int duration) {
    constexpr float period = static_cast<float>(kRoundClockPeriod);
    float elapsed = now - refTime;
    // A gap beyond half the period means the clock wrapped between the two readings: refTime 8190
    // and now 10 give -8180, corrected to 12, so a 600 s round has 588 left.
    if (elapsed < -period / 2) elapsed += period;
    else if (elapsed > period / 2) elapsed -= period;
    return static_cast<float>(duration) - elapsed;
}

bool validRoundClock(float refTime) {
    // The period itself is excluded, because the clock wraps to 0 there.
    return std::isfinite(refTime) && refTime >= 0 && refTime < static_cast<float>(kRoundClockPeriod);
}

bool offeredRoundDuration(int seconds) { return seconds >= kMinRoundDuration && seconds <= kMaxRoundDuration; }

}  // namespace bm::match
