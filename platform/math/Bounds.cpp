/*
 * Implements box queries and growth on the stored center and extents. Most methods first derive
 * the low and high corners with min() and max(), work per axis on those, and go back through
 * SetMinMax when the box changes.
 */
#include "platform/math/Bounds.h"

#include <cstdio>
#include <ostream>

#include "platform/math/Mathf.h"

namespace bm {

// min must not exceed max on any axis, or extents turns negative and Contains fails for every
// point. On one axis, 2 and 6 give extents 2 and center 4.
void Bounds::SetMinMax(Vector3 min, Vector3 max) {
  extents = (max - min) * 0.5f;
  center = min + extents;
}

bool Bounds::Contains(Vector3 p) const {
  const Vector3 lo = min();
  const Vector3 hi = max();
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool Bounds::Intersects(const Bounds& other) const {
  const Vector3 lo = min(), hi = max();
  const Vector3 olo = other.min(), ohi = other.max();
  return lo.x <= ohi.x && hi.x >= olo.x && lo.y <= ohi.y && hi.y >= olo.y && lo.z <= ohi.z && hi.z >= olo.z;
}

void Bounds::Encapsulate(Vector3 point) { SetMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point)); }

void Bounds::Encapsulate(const Bounds& other) {
  Encapsulate(other.min());
  Encapsulate(other.max());
}

void Bounds::Expand(float amount) { extents += Vector3::one() * (amount * 0.5f); }

void Bounds::Expand(Vector3 amount) { extents += amount * 0.5f; }

Vector3 Bounds::ClosestPoint(Vector3 p) const {
  const Vector3 lo = min(), hi = max();
  return {Mathf::Clamp(p.x, lo.x, hi.x), Mathf::Clamp(p.y, lo.y, hi.y), Mathf::Clamp(p.z, lo.z, hi.z)};
}

// A point inside is its own closest point, so the result is 0; one that is 3 and 4 outside on two
// axes gives 25.
float Bounds::SqrDistance(Vector3 p) const { return (ClosestPoint(p) - p).sqrMagnitude(); }

bool Bounds::IntersectRay(Vector3 origin, Vector3 direction, float* distance) const {
  // Slab test: the ray is inside the box between the last entry and the first exit over all axes.
  const Vector3 lo = min(), hi = max();
  // Starting at 0 rather than minus infinity rejects boxes behind the origin.
  float tEnter = 0.0f;
  float tExit = Mathf::Infinity;
  for (int axis = 0; axis < 3; ++axis) {
    const float o = origin[axis], d = direction[axis];
    // A ray parallel to this slab never crosses its faces, and dividing would give NaN for an
    // origin on a face.
    if (d == 0.0f) {
      if (o < lo[axis] || o > hi[axis]) return false;
      continue;
    }
    float t0 = (lo[axis] - o) / d;
    float t1 = (hi[axis] - o) / d;
    if (t0 > t1) {
      const float tmp = t0;
      t0 = t1;
      t1 = tmp;
    }
    tEnter = Mathf::Max(tEnter, t0);
    tExit = Mathf::Min(tExit, t1);
    if (tEnter > tExit) return false;
  }
  // tEnter counts in lengths of direction, which need not be normalized: from x = -3 along (2, 0,
  // 0) to a face at x = -1, tEnter is 1 and the distance 2.
  if (distance) *distance = tEnter * direction.magnitude();
  return true;
}

std::ostream& operator<<(std::ostream& os, const Bounds& b) {
  return os << "Center: " << b.center << ", Extents: " << b.extents;
}

}  // namespace bm
