#pragma once
// ISO 8601 date-time text, the form the reward timers keep in the store: "2024-05-01T12:34:56Z"
// (UTC, whole seconds). Parsing also takes fractional seconds and a "+hh:mm" / "-hh:mm" offset.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace bm {

using WallTime = std::chrono::system_clock::time_point;

std::string formatIso8601(WallTime t);
std::optional<WallTime> parseIso8601(std::string_view text);

}  // namespace bm
