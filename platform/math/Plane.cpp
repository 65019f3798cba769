/*
 * Builds normalized planes and answers side, projection and ray queries, most of them through the
 * signed distance Dot(normal, p) + distance.
 */
#include "platform/math/Plane.h"

#include <cmath>
#include <ostream>

#include "platform/math/Mathf.h"

namespace bm {

Plane::Plane(Vector3 inNormal, float d) : normal(inNormal.normalized()), distance(d) {}

// The normal is initialized before the distance, so the dot product uses the unit normal.
Plane::Plane(Vector3 inNormal, Vector3 inPoint) : normal(inNormal.normalized()), distance(-Vector3::Dot(normal, inPoint)) {}

Plane::Plane(Vector3 a, Vector3 b, Vector3 c)
    : normal(Vector3::Cross(b - a, c - a).normalized()), distance(-Vector3::Dot(normal, a)) {}

bool Plane::SameSide(Vector3 a, Vector3 b) const {
  const float da = GetDistanceToPoint(a);
  const float db = GetDistanceToPoint(b);
  // A point exactly on the plane counts with the negative side, matching GetSide().
  return (da > 0.0f && db > 0.0f) || (da <= 0.0f && db <= 0.0f);
}

Vector3 Plane::ClosestPointOnPlane(Vector3 point) const { return point - normal * GetDistanceToPoint(point); }

Plane Plane::flipped() const {
  Plane p;
  p.normal = -normal;
  p.distance = -distance;
  return p;
}

bool Plane::Raycast(Vector3 origin, Vector3 direction, float& enter) const {
  const Vector3 dir = direction.normalized();
  const float along = Vector3::Dot(dir, normal);
  const float offset = -Vector3::Dot(origin, normal) - distance;
  if (std::fabs(along) < Mathf::Epsilon * 8.0f || dir == Vector3::zero()) {
    enter = 0.0f;
    return false;
  }
  // Because dir is unit length, enter is a true distance: from (0, 5, 0) along (0, -2, 0) to the
  // plane y = 0, -5 / -1 gives 5. A hit behind the origin still stores its negative distance.
  enter = offset / along;
  return enter > 0.0f;
}

std::ostream& operator<<(std::ostream& os, const Plane& p) {
  return os << "(normal:" << p.normal << ", distance:" << p.distance << ")";
}

}  // namespace bm
