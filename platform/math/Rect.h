#pragma once

#include <iosfwd>

#include "platform/math/Vector2.h"

namespace bm {

// Axis-aligned 2D rectangle from (x, y) with the given size; GUI space grows y downwards.
struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}
  constexpr Rect(Vector2 position, Vector2 size) : x(position.x), y(position.y), width(size.x), height(size.y) {}

  static constexpr Rect zero() { return {}; }
  static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
    return {xmin, ymin, xmax - xmin, ymax - ymin};
  }

  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 position() const { return {x, y}; }
  constexpr Vector2 size() const { return {width, height}; }
  constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr Vector2 min() const { return {xMin(), yMin()}; }
  constexpr Vector2 max() const { return {xMax(), yMax()}; }

  // Setting an edge moves only that edge (the opposite edge stays put).
  void setXMin(float v);
  void setYMin(float v);
  void setXMax(float v) { width = v - x; }
  void setYMax(float v) { height = v - y; }
  void setCenter(Vector2 c);

  // Inclusive of xMin/yMin, exclusive of xMax/yMax. allowInverse also accepts negative sizes.
  bool Contains(Vector2 point, bool allowInverse = false) const;
  // True only when the interiors share area; rectangles that merely touch do not overlap.
  bool Overlaps(Rect other, bool allowInverse = false) const;
};

constexpr bool operator==(Rect a, Rect b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
constexpr bool operator!=(Rect a, Rect b) { return !(a == b); }

std::ostream& operator<<(std::ostream& os, Rect r);

}  // namespace bm
