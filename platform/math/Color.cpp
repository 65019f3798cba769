/*
 * Implements indexed access, blending, brightness and printing for Color; components are not
 * clamped to 0..1 here, only the t of Lerp is.
 */
#include "platform/math/Color.h"

#include <cstdio>
#include <ostream>
#include <stdexcept>

#include "platform/math/Mathf.h"

namespace bm {

float& Color::operator[](int index) {
  switch (index) {
    case 0: return r;
    case 1: return g;
    case 2: return b;
    case 3: return a;
    default: throw std::out_of_range("Color index");
  }
}

// The const_cast is sound because the shared overload only picks a component and the value is
// returned as a copy.
float Color::operator[](int index) const { return const_cast<Color&>(*this)[index]; }

Color Color::LerpUnclamped(Color x, Color y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

Color Color::Lerp(Color x, Color y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }

// The weights add up to 1, so white gives about 1; alpha plays no part.
float Color::grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }

float Color::maxColorComponent() const { return Mathf::Max(Mathf::Max(r, g), b); }

std::ostream& operator<<(std::ostream& os, Color c) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "RGBA(%.3f, %.3f, %.3f, %.3f)", static_cast<double>(c.r), static_cast<double>(c.g),
                static_cast<double>(c.b), static_cast<double>(c.a));
  return os << buf;
}

}  // namespace bm
