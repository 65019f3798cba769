#pragma once

#include <iosfwd>

#include "platform/math/Vector3.h"

namespace bm {

// Axis-aligned box given by its center and half-size; faces count as inside.
struct Bounds {
  Vector3 center;
  Vector3 extents;

  constexpr Bounds() = default;
  // Takes the full size, as engines do; extents is half of it.
  constexpr Bounds(Vector3 center_, Vector3 size) : center(center_), extents(size * 0.5f) {}

  constexpr Vector3 size() const { return extents * 2.0f; }
  constexpr Vector3 min() const { return center - extents; }
  constexpr Vector3 max() const { return center + extents; }
  void setSize(Vector3 size) { extents = size * 0.5f; }
  void SetMinMax(Vector3 min, Vector3 max);

  bool Contains(Vector3 point) const;
  bool Intersects(const Bounds& other) const;
  // Grows the box just enough to hold the point or the other box.
  void Encapsulate(Vector3 point);
  void Encapsulate(const Bounds& other);
  // Grows the size by amount on every axis (extents by half of it).
  void Expand(float amount);
  void Expand(Vector3 amount);
  Vector3 ClosestPoint(Vector3 point) const;
  float SqrDistance(Vector3 point) const;
  // Distance along the ray to the first face it hits, when it hits; origin inside gives 0.
  bool IntersectRay(Vector3 origin, Vector3 direction, float* distance = nullptr) const;
};

constexpr bool operator==(const Bounds& a, const Bounds& b) { return a.center == b.center && a.extents == b.extents; }
constexpr bool operator!=(const Bounds& a, const Bounds& b) { return !(a == b); }

std::ostream& operator<<(std::ostream& os, const Bounds& b);

}  // namespace bm
