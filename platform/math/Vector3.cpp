/*
 * Implements the three-component vector operations that need square roots, trigonometry, clamping
 * or text output. Many build on each other: the clamped interpolations limit t and call the
 * unclamped ones, RotateTowards turns its angle limit into a t for SlerpUnclamped, and
 * OrthoNormalize relies on ProjectOnPlane. Vectors too short to have a direction are handled
 * before dividing by their length. The functions keep no state between calls; SmoothDamp carries
 * its velocity in the caller's variable.
 */
#include "platform/math/Vector3.h"

#include <cstdio>
#include <ostream>
#include <stdexcept>

#include "platform/math/Mathf.h"

namespace bm {

float& Vector3::operator[](int index) {
  switch (index) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    default: throw std::out_of_range("Vector3 index");
  }
}

// Shares the range check and the throw with the non-const overload; the element is only read, so
// casting away const changes nothing.
float Vector3::operator[](int index) const { return const_cast<Vector3&>(*this)[index]; }

float Vector3::magnitude() const { return std::sqrt(sqrMagnitude()); }

Vector3 Vector3::normalized() const {
  const float mag = magnitude();
  if (mag > kEpsilon) return *this / mag;
  return zero();
}

void Vector3::Normalize() { *this = normalized(); }

float Vector3::Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector3 Vector3::LerpUnclamped(Vector3 a, Vector3 b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

namespace {

// Any unit vector perpendicular to the unit vector n.
Vector3 AnyPerpendicular(Vector3 n) {
  Vector3 p = Vector3::Cross(n, Vector3::right());
  // The cross product vanishes when n is nearly parallel to the x axis, so up() takes over: for n
  // = (1, 0, 0) the result is (0, 0, 1).
  if (p.sqrMagnitude() < 1e-6f) p = Vector3::Cross(n, Vector3::up());
  return p.normalized();
}

}  // namespace

// Rotates a's direction by the fraction t of the angle to b and blends the lengths separately.
// From (2, 0, 0) to (0, 4, 0) at t = 0.5 the angle is 45 degrees and the length 3, giving about
// (2.12, 2.12, 0).
Vector3 Vector3::SlerpUnclamped(Vector3 a, Vector3 b, float t) {
  const float lengthA = a.magnitude();
  const float lengthB = b.magnitude();
  if (lengthA < kEpsilon || lengthB < kEpsilon) return LerpUnclamped(a, b, t);
  const Vector3 na = a / lengthA;
  const Vector3 nb = b / lengthB;
  // Rounding can push the dot product of unit vectors just past 1, where acos returns NaN.
  const float dot = Mathf::Clamp(Dot(na, nb), -1.0f, 1.0f);
  const float length = Mathf::LerpUnclamped(lengthA, lengthB, t);
  // Below about 1.8 degrees the perpendicular part is too small to normalize accurately, so a
  // straight blend, renormalized, stands in for the arc.
  if (dot > 0.9995f) return LerpUnclamped(na, nb, t).normalized() * length;
  // The unit direction in the plane of a and b, perpendicular to a; any perpendicular for opposite vectors.
  Vector3 ortho = nb - na * dot;
  ortho = ortho.sqrMagnitude() < 1e-8f ? AnyPerpendicular(na) : ortho.normalized();
  const float theta = std::acos(dot) * t;
  return (na * std::cos(theta) + ortho * std::sin(theta)) * length;
}

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
  const Vector3 delta = target - current;
  const float sqrDist = delta.sqrMagnitude();
  // The zero test also prevents a division by zero below. A negative maxDistanceDelta skips the
  // arrival test and moves away from target: from (0, 0, 0) towards (10, 0, 0), -3 gives (-3, 0,
  // 0).
  if (sqrDist == 0.0f || (maxDistanceDelta >= 0.0f && sqrDist <= maxDistanceDelta * maxDistanceDelta)) return target;
  return current + delta / std::sqrt(sqrDist) * maxDistanceDelta;
}

Vector3 Vector3::RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta) {
  const float lengthCurrent = current.magnitude();
  const float lengthTarget = target.magnitude();
  if (lengthCurrent < kEpsilon || lengthTarget < kEpsilon) return MoveTowards(current, target, maxMagnitudeDelta);
  const float angle = std::acos(Mathf::Clamp(Dot(current / lengthCurrent, target / lengthTarget), -1.0f, 1.0f));
  const float length = Mathf::MoveTowards(lengthCurrent, lengthTarget, maxMagnitudeDelta);
  // Converts the angle limit into a fraction of the whole turn: 0.25 of 1 radian gives t = 0.25.
  // The cap at 1 stops the turn at target, and a zero angle skips the division.
  const float t = angle > 0.0f ? Mathf::Min(1.0f, maxRadiansDelta / angle) : 1.0f;
  return SlerpUnclamped(current / lengthCurrent, target / lengthTarget, t) * length;
}

Vector3 Vector3::Project(Vector3 vector, Vector3 onNormal) {
  // Dividing by the squared length means onNormal need not be unit length: projecting (3, 4, 0) on
  // (2, 0, 0) gives 6 / 4 = 1.5 times it, (3, 0, 0).
  const float sqrMag = Dot(onNormal, onNormal);
  if (sqrMag < Mathf::Epsilon) return zero();
  return onNormal * (Dot(vector, onNormal) / sqrMag);
}

Vector3 Vector3::ProjectOnPlane(Vector3 vector, Vector3 planeNormal) { return vector - Project(vector, planeNormal); }

Vector3 Vector3::Reflect(Vector3 inDirection, Vector3 inNormal) {
  // inNormal must be unit length for the result to keep its length: (1, -1, 0) against (0, 1, 0)
  // becomes (1, 1, 0).
  return -2.0f * Dot(inNormal, inDirection) * inNormal + inDirection;
}

float Vector3::Angle(Vector3 from, Vector3 to) {
  const float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denominator < 1e-15f) return 0.0f;
  const float dot = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
  return std::acos(dot) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
  const float sqrMag = v.sqrMagnitude();
  if (sqrMag > maxLength * maxLength) return v / std::sqrt(sqrMag) * maxLength;
  return v;
}

Vector3 Vector3::Min(Vector3 a, Vector3 b) { return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)}; }
Vector3 Vector3::Max(Vector3 a, Vector3 b) { return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)}; }

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // Rational approximation of exp(-x) for a critically damped spring: smoothTime 0.5 and deltaTime
  // 0.1 give x = 0.4 and decay of about 0.670.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const Vector3 originalTarget = target;
  // Capping the distance that pulls on the spring limits the speed; target is then shifted to
  // match, which is why the overshoot test needs originalTarget.
  const Vector3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
  target = current - change;
  const Vector3 temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * decay;
  Vector3 output = target + (change + temp) * decay;
  // Never overshoot: past the target means the step crossed it.
  if (Dot(originalTarget - current, output - originalTarget) > 0.0f) {
    output = originalTarget;
    // Clearing the velocity lets the next call start from rest instead of carrying on past the
    // target.
    currentVelocity = zero();
  }
  return output;
}

void Vector3::OrthoNormalize(Vector3& normal, Vector3& tangent) {
  // The normal comes first because the tangent is projected against it and AnyPerpendicular needs
  // it at unit length. A normal without direction becomes right(), and a tangent parallel to the
  // normal is replaced by a perpendicular.
  normal.Normalize();
  if (normal == zero()) normal = right();
  tangent = ProjectOnPlane(tangent, normal).normalized();
  if (tangent == zero()) tangent = AnyPerpendicular(normal);
}

std::ostream& operator<<(std::ostream& os, Vector3 v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  return os << buf;
}

}  // namespace bm
