/*
 * Implements the four-component vector operations that need square roots, clamping or text output.
 * All four components count equally, so w takes part in lengths, distances and projections. Lerp
 * limits t before calling LerpUnclamped, and Normalize stores what normalized() returns.
 */
#include "platform/math/Vector4.h"

#include <cstdio>
#include <ostream>
#include <stdexcept>

#include "platform/math/Mathf.h"

namespace bm {

float& Vector4::operator[](int index) {
  switch (index) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    case 3: return w;
    default: throw std::out_of_range("Vector4 index");
  }
}

// Reuses the non-const overload for its range check; the element is only read.
float Vector4::operator[](int index) const { return const_cast<Vector4&>(*this)[index]; }

float Vector4::magnitude() const { return std::sqrt(sqrMagnitude()); }

Vector4 Vector4::normalized() const {
  const float mag = magnitude();
  // Vectors no longer than kEpsilon become zero, which avoids dividing by a zero length.
  if (mag > kEpsilon) return *this / mag;
  return zero();
}

void Vector4::Normalize() { *this = normalized(); }

float Vector4::Distance(Vector4 a, Vector4 b) { return (a - b).magnitude(); }

Vector4 Vector4::Lerp(Vector4 a, Vector4 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector4 Vector4::LerpUnclamped(Vector4 a, Vector4 b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

Vector4 Vector4::MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta) {
  const Vector4 delta = target - current;
  const float sqrDist = delta.sqrMagnitude();
  // Returning target exactly ends the movement without rounding drift and keeps a zero distance
  // out of the division. A negative step moves away from target.
  if (sqrDist == 0.0f || (maxDistanceDelta >= 0.0f && sqrDist <= maxDistanceDelta * maxDistanceDelta)) return target;
  return current + delta / std::sqrt(sqrDist) * maxDistanceDelta;
}

Vector4 Vector4::Project(Vector4 a, Vector4 b) {
  const float sqrMag = Dot(b, b);
  // A b that is practically zero has no direction to project on and would make the division blow
  // up.
  if (sqrMag < Mathf::Epsilon) return zero();
  return b * (Dot(a, b) / sqrMag);
}

Vector4 Vector4::Min(Vector4 a, Vector4 b) {
  return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z), Mathf::Min(a.w, b.w)};
}

Vector4 Vector4::Max(Vector4 a, Vector4 b) {
  return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z), Mathf::Max(a.w, b.w)};
}

std::ostream& operator<<(std::ostream& os, Vector4 v) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f, %.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z), static_cast<double>(v.w));
  return os << buf;
}

}  // namespace bm
