/*
 * Moves rectangle edges and centre, and tests points and other rectangles against the area.
 * Negative sizes are kept as they are and are reordered on a copy only when a caller passes
 * allowInverse.
 */
#include "platform/math/Rect.h"

#include <cstdio>
#include <ostream>

#include "platform/math/Mathf.h"

namespace bm {

void Rect::setXMin(float v) {
  // xMax() is computed from x, so it must be read first. With x = 2 and width = 5, setting 4
  // leaves width 3, while setting 9 gives width -2.
  const float oldMax = xMax();
  x = v;
  width = oldMax - x;
}

void Rect::setYMin(float v) {
  const float oldMax = yMax();
  y = v;
  height = oldMax - y;
}

void Rect::setCenter(Vector2 c) {
  x = c.x - width * 0.5f;
  y = c.y - height * 0.5f;
}

namespace {

// The same area with non-negative width and height.
Rect Ordered(Rect r) {
  // A rectangle at x = 10 with width -4 becomes x = 6 with width 4.
  if (r.width < 0.0f) {
    r.x += r.width;
    r.width = -r.width;
  }
  if (r.height < 0.0f) {
    r.y += r.height;
    r.height = -r.height;
  }
  return r;
}

}  // namespace

bool Rect::Contains(Vector2 point, bool allowInverse) const {
  const Rect r = allowInverse ? Ordered(*this) : *this;
  // Without reordering, a negative size contains no point, since xMax lies below xMin.
  return point.x >= r.xMin() && point.x < r.xMax() && point.y >= r.yMin() && point.y < r.yMax();
}

bool Rect::Overlaps(Rect other, bool allowInverse) const {
  Rect self = *this;
  if (allowInverse) {
    self = Ordered(self);
    other = Ordered(other);
  }
  return other.xMax() > self.xMin() && other.xMin() < self.xMax() && other.yMax() > self.yMin() &&
         other.yMin() < self.yMax();
}

std::ostream& operator<<(std::ostream& os, Rect r) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", static_cast<double>(r.x),
                static_cast<double>(r.y), static_cast<double>(r.width), static_cast<double>(r.height));
  return os << buf;
}

}  // namespace bm
