/*
 * Value type for four-component float vectors that converts implicitly to and from the two- and
 * three-component types. Its constexpr operations are defined here and the others only declared.
 * Arithmetic, dot product and equality treat w as an ordinary fourth component. The compound
 * assignments go through the binary operators and modify their left operand.
 */
#pragma once

#include <iosfwd>

#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace bm {

struct Vector4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  static constexpr float kEpsilon = 0.00001f;

  constexpr Vector4() = default;
  // w defaults to 0, so three arguments give the same value as converting a Vector3.
  constexpr Vector4(float x_, float y_, float z_, float w_ = 0.0f) : x(x_), y(y_), z(z_), w(w_) {}
  // Implicit in both directions, as in engines: missing components become 0.
  constexpr Vector4(Vector3 v) : x(v.x), y(v.y), z(v.z), w(0.0f) {}
  constexpr Vector4(Vector2 v) : x(v.x), y(v.y), z(0.0f), w(0.0f) {}
  // Drops w without dividing by it: (2, 4, 6, 2) becomes (2, 4, 6), so homogeneous coordinates
  // must be divided by the caller first.
  constexpr operator Vector3() const { return {x, y, z}; }
  constexpr operator Vector2() const { return {x, y}; }

  // Out-of-range indices throw std::out_of_range.
  float& operator[](int index);
  float operator[](int index) const;

  float magnitude() const;
  constexpr float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
  Vector4 normalized() const;
  void Normalize();

  static constexpr Vector4 zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
  static constexpr Vector4 one() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

  // Includes w, so two vectors with perpendicular xyz parts still give a non-zero result when both
  // w are non-zero.
  static constexpr float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static float Distance(Vector4 a, Vector4 b);
  static Vector4 Lerp(Vector4 a, Vector4 b, float t);
  static Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t);
  static Vector4 MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta);
  static constexpr Vector4 Scale(Vector4 a, Vector4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
  static Vector4 Project(Vector4 a, Vector4 b);
  static Vector4 Min(Vector4 a, Vector4 b);
  static Vector4 Max(Vector4 a, Vector4 b);
  static Vector4 Normalize(Vector4 v) { return v.normalized(); }
};

constexpr Vector4 operator+(Vector4 a, Vector4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
constexpr Vector4 operator-(Vector4 a, Vector4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
constexpr Vector4 operator-(Vector4 a) { return {-a.x, -a.y, -a.z, -a.w}; }
constexpr Vector4 operator*(Vector4 a, float d) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
constexpr Vector4 operator*(float d, Vector4 a) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
// No check for zero: with IEEE floats, dividing by 0 yields infinities or NaN instead of an error.
constexpr Vector4 operator/(Vector4 a, float d) { return {a.x / d, a.y / d, a.z / d, a.w / d}; }
inline Vector4& operator+=(Vector4& a, Vector4 b) { return a = a + b; }
inline Vector4& operator-=(Vector4& a, Vector4 b) { return a = a - b; }
inline Vector4& operator*=(Vector4& a, float d) { return a = a * d; }
inline Vector4& operator/=(Vector4& a, float d) { return a = a / d; }
// Approximate, as engines compare vectors: the difference is shorter than 1e-5.
constexpr bool operator==(Vector4 a, Vector4 b) {
  // A difference in w alone is enough to make vectors unequal. A NaN component makes the
  // comparison false, so such a vector does not even equal itself.
  return (a - b).sqrMagnitude() < Vector4::kEpsilon * Vector4::kEpsilon;
}
constexpr bool operator!=(Vector4 a, Vector4 b) { return !(a == b); }

std::ostream& operator<<(std::ostream& os, Vector4 v);

}  // namespace bm
