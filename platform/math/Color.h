/*
 * Defines a float color that converts implicitly to and from Vector4, mapping r, g, b, a to x, y,
 * z, w. Arithmetic works on all four components, alpha included, and never clamps, so sums may
 * leave 0..1. Equality goes through the Vector4 conversion and takes its tolerance from there.
 */
#pragma once

#include <iosfwd>

#include "platform/math/Vector4.h"

namespace bm {

// Linear RGBA with components nominally in 0..1.
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  // Alpha starts at 1, so a default Color is opaque black, not clear().
  float a = 1.0f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr Color(Vector4 v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
  constexpr operator Vector4() const { return {r, g, b, a}; }

  // Out-of-range indices throw std::out_of_range.
  float& operator[](int index);
  float operator[](int index) const;

  static constexpr Color red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
  static constexpr Color blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
  static constexpr Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
  static constexpr Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  // Not pure yellow: the components are 255, 235 and 4 divided by 255.
  static constexpr Color yellow() { return {1.0f, 0.92156863f, 0.015686275f, 1.0f}; }
  static constexpr Color cyan() { return {0.0f, 1.0f, 1.0f, 1.0f}; }
  static constexpr Color magenta() { return {1.0f, 0.0f, 1.0f, 1.0f}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
  static constexpr Color grey() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
  static constexpr Color clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

  static Color Lerp(Color a, Color b, float t);
  static Color LerpUnclamped(Color a, Color b, float t);

  float grayscale() const;
  float maxColorComponent() const;
};

// Adding two opaque colors gives alpha 2; callers that need 0..1 must clamp.
constexpr Color operator+(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
constexpr Color operator-(Color x, Color y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
constexpr Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
// Alpha is scaled too: opaque white times 0.5 is half-transparent gray.
constexpr Color operator*(Color x, float d) { return {x.r * d, x.g * d, x.b * d, x.a * d}; }
constexpr Color operator*(float d, Color x) { return x * d; }
// d is not checked for zero.
constexpr Color operator/(Color x, float d) { return {x.r / d, x.g / d, x.b / d, x.a / d}; }
// Approximate, like vectors: the difference as a 4-vector is shorter than 1e-5.
constexpr bool operator==(Color x, Color y) { return Vector4(x) == Vector4(y); }
// Since == has a tolerance, it is not transitive, which rules Color out as a key that relies on
// exact equality.
constexpr bool operator!=(Color x, Color y) { return !(x == y); }

std::ostream& operator<<(std::ostream& os, Color c);

}  // namespace bm
