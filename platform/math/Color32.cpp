/*
 * Converts between float and byte colors and blends byte colors channel by channel. Conversion
 * rounds to the nearest byte, while blending drops the fraction.
 */
#include "platform/math/Color32.h"

#include <cstdio>
#include <ostream>

#include "platform/math/Mathf.h"

namespace bm {

namespace {

std::uint8_t ToByte(float f) {
  // Clamping first keeps NaN and out-of-range floats from overflowing the byte.
  const float c = Mathf::Clamp01(f);
  // c == c is false only for NaN, which Clamp01 lets through; it becomes 0. A component of 0.5
  // gives 127.5 and rounds to the even 128.
  return static_cast<std::uint8_t>(Mathf::Round((c == c ? c : 0.0f) * 255.0f));
}

std::uint8_t LerpByte(std::uint8_t a, std::uint8_t b, float t) {
  const float v = static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t;
  // The clamp is needed for t outside 0..1: from 200 to 100 at t = -1 v is 300, stored as 255. The
  // cast truncates, so halfway from 0 to 255 is 127.
  return static_cast<std::uint8_t>(Mathf::Clamp(v, 0.0f, 255.0f));
}

}  // namespace

Color32::Color32(Color c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

// Each byte survives the trip to Color and back, since the float error is far below half a step.
Color32::operator Color() const {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
          static_cast<float>(a) / 255.0f};
}

Color32 Color32::LerpUnclamped(Color32 x, Color32 y, float t) {
  return {LerpByte(x.r, y.r, t), LerpByte(x.g, y.g, t), LerpByte(x.b, y.b, t), LerpByte(x.a, y.a, t)};
}

Color32 Color32::Lerp(Color32 x, Color32 y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }

std::ostream& operator<<(std::ostream& os, Color32 c) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "RGBA(%u, %u, %u, %u)", unsigned{c.r}, unsigned{c.g}, unsigned{c.b}, unsigned{c.a});
  return os << buf;
}

}  // namespace bm
