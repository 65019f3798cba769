#pragma once

#include <iosfwd>

#include "platform/math/Vector3.h"

namespace bm {

// Points p with Dot(normal, p) + distance == 0; the normal side is the positive side.
struct Plane {
  Vector3 normal = Vector3::up();
  float distance = 0.0f;

  constexpr Plane() = default;
  Plane(Vector3 inNormal, float d);
  Plane(Vector3 inNormal, Vector3 inPoint);
  // Through three points; clockwise seen from the front in this left-handed space.
  Plane(Vector3 a, Vector3 b, Vector3 c);

  float GetDistanceToPoint(Vector3 point) const { return Vector3::Dot(normal, point) + distance; }
  bool GetSide(Vector3 point) const { return GetDistanceToPoint(point) > 0.0f; }
  bool SameSide(Vector3 a, Vector3 b) const;
  Vector3 ClosestPointOnPlane(Vector3 point) const;
  Plane flipped() const;
  // Distance along the ray to the plane; false when parallel or when the hit lies behind the origin.
  bool Raycast(Vector3 origin, Vector3 direction, float& enter) const;
};

std::ostream& operator<<(std::ostream& os, const Plane& p);

}  // namespace bm
