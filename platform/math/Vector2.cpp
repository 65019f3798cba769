/*
 * Implements 2D vector lengths, angles, blending and movement towards a target. The functions are
 * stateless except SmoothDamp(), whose velocity lives with the caller and must be passed back in
 * on each step.
 */
#include "platform/math/Vector2.h"

#include <cstdio>
#include <ostream>
#include <stdexcept>

#include "platform/math/Mathf.h"

namespace bm {

float& Vector2::operator[](int index) {
  switch (index) {
    case 0: return x;
    case 1: return y;
    default: throw std::out_of_range("Vector2 index");
  }
}

float Vector2::operator[](int index) const { return const_cast<Vector2&>(*this)[index]; }

float Vector2::magnitude() const { return std::sqrt(sqrMagnitude()); }

Vector2 Vector2::normalized() const {
  // Vectors no longer than kEpsilon become zero, which avoids dividing by a vanishing length.
  const float mag = magnitude();
  if (mag > kEpsilon) return *this / mag;
  return zero();
}

void Vector2::Normalize() { *this = normalized(); }

float Vector2::Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector2 Vector2::LerpUnclamped(Vector2 a, Vector2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
  const Vector2 delta = target - current;
  const float sqrDist = delta.sqrMagnitude();
  // The zero-distance test prevents a division by zero below. A negative delta skips the arrival
  // test and moves away from the target: from (0, 0) towards (10, 0) with -3 gives (-3, 0).
  if (sqrDist == 0.0f || (maxDistanceDelta >= 0.0f && sqrDist <= maxDistanceDelta * maxDistanceDelta)) return target;
  return current + delta / std::sqrt(sqrDist) * maxDistanceDelta;
}

Vector2 Vector2::Reflect(Vector2 inDirection, Vector2 inNormal) {
  // Expects a unit normal: (1, -1) against (0, 1) has dot -1 and becomes (1, 1).
  return -2.0f * Dot(inNormal, inDirection) * inNormal + inDirection;
}

float Vector2::Angle(Vector2 from, Vector2 to) {
  const float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denominator < 1e-15f) return 0.0f;
  // Rounding can push the ratio slightly past 1, where acos would return NaN.
  const float dot = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
  return std::acos(dot) * Mathf::Rad2Deg;
}

float Vector2::SignedAngle(Vector2 from, Vector2 to) {
  // The 2D cross product supplies the sign, so turning from (1, 0) to (0, 1) is +90.
  return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
  const float sqrMag = v.sqrMagnitude();
  if (sqrMag > maxLength * maxLength) return v / std::sqrt(sqrMag) * maxLength;
  return v;
}

Vector2 Vector2::Min(Vector2 a, Vector2 b) { return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)}; }
Vector2 Vector2::Max(Vector2 a, Vector2 b) { return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)}; }

Vector2 Vector2::SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // Rational approximation of exp(-x) for a critically damped spring; it stays between 0 and 1 for
  // non-negative x, so long frames do not make the motion diverge.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const Vector2 originalTarget = target;
  // Limiting the remaining offset bounds the speed. The target is then shifted to match the
  // limited offset, which is why the real one is saved first.
  const Vector2 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
  target = current - change;
  const Vector2 temp = (currentVelocity + omega * change) * deltaTime;
  // Uses the old velocity, so temp must be computed before this update. With deltaTime 0, temp is
  // zero and decay is 1, leaving the velocity unchanged.
  currentVelocity = (currentVelocity - omega * temp) * decay;
  Vector2 output = target + (change + temp) * decay;
  // Never overshoot: past the target means the step crossed it.
  if (Dot(originalTarget - current, output - originalTarget) > 0.0f) {
    output = originalTarget;
    currentVelocity = zero();
  }
  return output;
}

std::ostream& operator<<(std::ostream& os, Vector2 v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", static_cast<double>(v.x), static_cast<double>(v.y));
  return os << buf;
}

}  // namespace bm
