/*
 * Defines a four-byte color whose implicit conversions let it be passed where a Color is expected
 * and the reverse.
 */
#pragma once

#include <cstdint>
#include <iosfwd>

#include "platform/math/Color.h"

namespace bm {

// 8-bit RGBA; converts to and from Color implicitly (components clamped and rounded to 0..255).
struct Color32 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  // Unlike Color, the default is fully transparent, so alpha must be set for a visible color.
  std::uint8_t a = 0;

  constexpr Color32() = default;
  constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
  Color32(Color c);
  operator Color() const;

  static Color32 Lerp(Color32 a, Color32 b, float t);
  static Color32 LerpUnclamped(Color32 a, Color32 b, float t);
};

// Compares bytes exactly, unlike the tolerant comparison of Color.
constexpr bool operator==(Color32 x, Color32 y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
constexpr bool operator!=(Color32 x, Color32 y) { return !(x == y); }

std::ostream& operator<<(std::ostream& os, Color32 c);

}  // namespace bm
