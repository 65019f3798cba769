#pragma once

#include <iosfwd>

#include "platform/math/Vector3.h"

namespace bm {

// Unit quaternion rotation. Conventions:
// - Euler(x, y, z) turns about Z first, then X, then Y (Ry * Rx * Rz), angles in degrees.
// - a * b applies b first, then a.
// - Positive angles turn clockwise when looking along the axis (left-handed), so
//   Euler(0, 90, 0) * forward == right and Euler(90, 0, 0) * forward == down.
struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  static constexpr float kEpsilon = 0.000001f;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  // Out-of-range indices throw std::out_of_range.
  float& operator[](int index);
  float operator[](int index) const;

  static constexpr Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(Vector3 euler) { return Euler(euler.x, euler.y, euler.z); }
  // Angles that Euler() turns back into this rotation, each in 0..360.
  Vector3 eulerAngles() const;

  static Quaternion AngleAxis(float angleDegrees, Vector3 axis);
  // Angle in degrees (0..360) and unit axis; the axis is right() for the identity.
  void ToAngleAxis(float& angleDegrees, Vector3& axis) const;

  static Quaternion Inverse(Quaternion q);
  static constexpr float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  // Angle in degrees of the turn between two rotations, 0..180.
  static float Angle(Quaternion a, Quaternion b);

  // Interpolations take the short way round; the Lerp variants are normalised linear interpolations.
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
  static Quaternion Lerp(Quaternion a, Quaternion b, float t);
  static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t);
  // Turns from towards to by at most maxDegreesDelta.
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);

  // Shortest rotation taking direction from onto direction to; opposite vectors turn 180 degrees
  // about an axis perpendicular to from.
  static Quaternion FromToRotation(Vector3 from, Vector3 to);
  // Rotation whose forward is `forward` and whose up is as close to `up` as possible. A zero forward
  // gives the identity; a forward parallel to up turns forward() straight onto it.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());

  // Identity when the quaternion is too short to have a direction.
  static Quaternion Normalize(Quaternion q);
  Quaternion normalized() const { return Normalize(*this); }
  void Normalize() { *this = Normalize(*this); }
};

// Hamilton product: (a * b) * v == a * (b * v).
Quaternion operator*(Quaternion a, Quaternion b);
Vector3 operator*(Quaternion rotation, Vector3 point);
inline Quaternion& operator*=(Quaternion& a, Quaternion b) { return a = a * b; }
// Rotations are equal when their dot product is within 1e-6 of 1, as engines compare them.
constexpr bool operator==(Quaternion a, Quaternion b) { return Quaternion::Dot(a, b) > 1.0f - Quaternion::kEpsilon; }
constexpr bool operator!=(Quaternion a, Quaternion b) { return !(a == b); }

std::ostream& operator<<(std::ostream& os, Quaternion q);

}  // namespace bm
