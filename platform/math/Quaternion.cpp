/*
 * Builds, composes, blends and decomposes rotations stored as quaternions. Euler angles go in as a
 * product of three AngleAxis() turns and come back out through matrix entries, while
 * LookRotation() first builds an orthogonal basis and converts that. Since q and -q describe the
 * same rotation, the blends negate one input when the dot product is negative, and Angle() takes
 * the absolute value. The blends end in Normalize(), so rounding and linear mixing do not leave
 * them off unit length.
 */
#include "platform/math/Quaternion.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <stdexcept>

#include "platform/math/Mathf.h"

namespace bm {

float& Quaternion::operator[](int index) {
  switch (index) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    case 3: return w;
    default: throw std::out_of_range("Quaternion index");
  }
}

float Quaternion::operator[](int index) const { return const_cast<Quaternion&>(*this)[index]; }

Quaternion operator*(Quaternion a, Quaternion b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vector3 operator*(Quaternion q, Vector3 v) {
  // v + 2w(u x v) + 2u x (u x v), with u the vector part; equal to q v q* for unit q.
  const Vector3 u{q.x, q.y, q.z};
  const Vector3 t = 2.0f * Vector3::Cross(u, v);
  return v + q.w * t + Vector3::Cross(u, t);
}

Quaternion Quaternion::AngleAxis(float angleDegrees, Vector3 axis) {
  const Vector3 n = axis.normalized();
  if (n == Vector3::zero()) return identity();
  const float half = angleDegrees * Mathf::Deg2Rad * 0.5f;
  const float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

void Quaternion::ToAngleAxis(float& angleDegrees, Vector3& axis) const {
  Quaternion q = normalized();
  // Choosing the sign with w >= 0 keeps the result within 0..180: a 270 degree turn about up comes
  // back as 90 degrees about down.
  if (q.w < 0.0f) q = {-q.x, -q.y, -q.z, -q.w};
  angleDegrees = 2.0f * std::acos(Mathf::Clamp(q.w, -1.0f, 1.0f)) * Mathf::Rad2Deg;
  const float s = std::sqrt(Mathf::Max(0.0f, 1.0f - q.w * q.w));
  // s is the sine of the half angle. Near zero the vector part is mostly rounding noise, so
  // dividing by s would give a meaningless axis.
  if (s < 1e-6f) {
    axis = Vector3::right();
    angleDegrees = 0.0f;
  } else {
    axis = Vector3{q.x, q.y, q.z} / s;
  }
}

Quaternion Quaternion::Euler(float x, float y, float z) {
  return AngleAxis(y, Vector3::up()) * AngleAxis(x, Vector3::right()) * AngleAxis(z, Vector3::forward());
}

namespace {

// Maps an angle into 0..360, excluding 360 itself. fmod keeps the sign of its input, hence the
// added turn: -30 becomes 330.
double WrapDegrees(double degrees) {
  double a = std::fmod(degrees, 360.0);
  if (a < 0.0) a += 360.0;
  // Tiny negative angles wrap to exactly 360 in float; they mean 0.
  if (static_cast<float>(a) >= 360.0f) a = 0.0;
  return a;
}

}  // namespace

Vector3 Quaternion::eulerAngles() const {
  const Quaternion n = normalized();
  const double qx = n.x, qy = n.y, qz = n.z, qw = n.w;
  // Rotation matrix entries of R = Ry * Rx * Rz: row 1 is (cos x sin z, cos x cos z, -sin x).
  const double m10 = 2.0 * (qx * qy + qw * qz);
  const double m11 = 1.0 - 2.0 * (qx * qx + qz * qz);
  const double m12 = 2.0 * (qy * qz - qw * qx);
  const double sx = -m12;
  // The root is never negative, so X lands in -90..90 before wrapping. Other inputs return as an
  // equivalent triple: Euler(120, 0, 0) reads back as (60, 180, 180).
  const double cx = std::sqrt(m10 * m10 + m11 * m11);
  const double ex = std::atan2(sx, cx);
  double ey, ez;
  if (cx > 1e-4) {
    const double m02 = 2.0 * (qx * qz + qw * qy);
    const double m22 = 1.0 - 2.0 * (qx * qx + qy * qy);
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    // Looking straight up or down, Y and Z turn about the same axis; put all of it in Y.
    const double m00 = 1.0 - 2.0 * (qy * qy + qz * qz);
    const double m01 = 2.0 * (qx * qy - qw * qz);
    // Here the entries hold only the sine and cosine of y - z when looking down, or y + z when
    // looking up. Euler(90, 50, 20) therefore reads back as (90, 30, 0).
    ey = sx > 0.0 ? std::atan2(m01, m00) : std::atan2(-m01, m00);
    ez = 0.0;
  }
  constexpr double kToDeg = 180.0 / 3.14159265358979323846;
  return {static_cast<float>(WrapDegrees(ex * kToDeg)), static_cast<float>(WrapDegrees(ey * kToDeg)),
          static_cast<float>(WrapDegrees(ez * kToDeg))};
}

Quaternion Quaternion::Inverse(Quaternion q) {
  const float sqrMag = Dot(q, q);
  if (sqrMag < Mathf::Epsilon) return identity();
  // Dividing the conjugate by the squared length also inverts quaternions that are not unit
  // length: (0, 0, 0, 2) gives w = 2 / 4 = 0.5.
  return {-q.x / sqrMag, -q.y / sqrMag, -q.z / sqrMag, q.w / sqrMag};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  // For unit inputs the dot product is the cosine of half the turn, so 90 degrees gives about
  // 0.707 and the result is doubled below. The cap keeps rounding from pushing acos out of its
  // domain.
  const float dot = Mathf::Min(Mathf::Abs(Dot(a, b)), 1.0f);
  if (dot > 1.0f - kEpsilon) return 0.0f;
  return std::acos(dot) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Normalize(Quaternion q) {
  const float mag = std::sqrt(Dot(q, q));
  // Infinite or NaN lengths also fall back to the identity instead of spreading through later
  // products.
  if (mag < Mathf::Epsilon || !std::isfinite(mag)) return identity();
  return {q.x / mag, q.y / mag, q.z / mag, q.w / mag};
}

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
  // q and -q are the same rotation; blend towards the one on a's side.
  if (Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
  return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  float dot = Dot(a, b);
  if (dot < 0.0f) {
    b = {-b.x, -b.y, -b.z, -b.w};
    dot = -dot;
  }
  // Nearly equal rotations: the sine ratio loses precision, and the linear blend is as good.
  if (dot > 0.9995f) return LerpUnclamped(a, b, t);
  const float theta = std::acos(Mathf::Min(dot, 1.0f));
  const float sinTheta = std::sin(theta);
  // The weights follow the arc at constant angular speed. At theta = 60 degrees and t = 0.5 both
  // are sin 30 / sin 60, about 0.577. The linear branch above has already taken the cases where
  // sinTheta nears zero.
  const float wa = std::sin((1.0f - t) * theta) / sinTheta;
  const float wb = std::sin(t * theta) / sinTheta;
  return Normalize({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
  const float angle = Angle(from, to);
  // Angle() returns exactly 0 for nearly equal rotations, so this test also guards the division
  // below.
  if (angle == 0.0f) return to;
  // With 90 degrees to go and a limit of 30, t is 1/3; the cap at 1 stops the turn at the target.
  return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  const Vector3 f = from.normalized();
  const Vector3 t = to.normalized();
  if (f == Vector3::zero() || t == Vector3::zero()) return identity();
  const float dot = Vector3::Dot(f, t);
  if (dot >= 1.0f - 1e-6f) return identity();
  // For opposite directions the cross product and 1 + dot both vanish, leaving nothing to
  // normalize, so a perpendicular axis is picked explicitly. The second cross product covers a
  // direction parallel to right().
  if (dot <= -1.0f + 1e-6f) {
    Vector3 axis = Vector3::Cross(f, Vector3::right());
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(f, Vector3::up());
    return AngleAxis(180.0f, axis);
  }
  const Vector3 c = Vector3::Cross(f, t);
  // The cross product has length sin a and 1 + dot is 1 + cos a; both share the factor 2 cos(a/2),
  // so normalizing leaves the half-angle sine and cosine without any trigonometry.
  return Normalize({c.x, c.y, c.z, 1.0f + dot});
}

namespace {

// Quaternion of the rotation whose matrix has the given unit, orthogonal columns.
Quaternion FromBasis(Vector3 right, Vector3 up, Vector3 forward) {
  const float m00 = right.x, m10 = right.y, m20 = right.z;
  const float m01 = up.x, m11 = up.y, m21 = up.z;
  const float m02 = forward.x, m12 = forward.y, m22 = forward.z;
  const float trace = m00 + m11 + m22;
  Quaternion q;
  // Each branch derives the component that is large enough to divide by, with s being four times
  // it. The identity has trace 3, so s = 4 and w = 1; a half turn about up has trace -1 and takes
  // the m11 branch, giving y = 1.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return Quaternion::Normalize(q);
}

}  // namespace

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  const Vector3 f = forward.normalized();
  if (f == Vector3::zero()) return identity();
  Vector3 r = Vector3::Cross(up, f);
  // With up parallel to forward, or zero, there is no right vector to normalize.
  if (r.sqrMagnitude() < 1e-10f) return FromToRotation(Vector3::forward(), f);
  r.Normalize();
  // Recomputing up from the two unit vectors makes the basis orthogonal even when the given up is
  // tilted towards forward, as FromBasis() requires.
  const Vector3 u = Vector3::Cross(f, r);
  return FromBasis(r, u, f);
}

std::ostream& operator<<(std::ostream& os, Quaternion q) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "(%.5f, %.5f, %.5f, %.5f)", static_cast<double>(q.x), static_cast<double>(q.y),
                static_cast<double>(q.z), static_cast<double>(q.w));
  return os << buf;
}

}  // namespace bm
