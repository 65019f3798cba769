/*
 * Checks Rect, which is built from a corner and a size, through its derived edges, its edge
 * setters and its Contains and Overlaps tests. Negative sizes get their own cases, because they
 * count as empty unless the caller passes true to allow them.
 */
#include "platform/math/Rect.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/platform/math/MathTestUtil.h"

namespace bm {
namespace {

using test::Near;

TEST(Rect, EdgesCenterAndSize) {
  // Arguments are x, y, width and height, so xMax is 1 + 3 = 4 and yMax 2 + 4 = 6. MinMaxRect
  // takes the edges themselves.
  const Rect r{1, 2, 3, 4};
  EXPECT_EQ(r.xMin(), 1.0f);
  EXPECT_EQ(r.yMin(), 2.0f);
  EXPECT_EQ(r.xMax(), 4.0f);
  EXPECT_EQ(r.yMax(), 6.0f);
  EXPECT_TRUE(Near(r.center(), {2.5f, 4}));
  EXPECT_TRUE(Near(r.position(), {1, 2}));
  EXPECT_TRUE(Near(r.size(), {3, 4}));
  EXPECT_TRUE(Near(r.min(), {1, 2}));
  EXPECT_TRUE(Near(r.max(), {4, 6}));
  EXPECT_EQ(Rect::MinMaxRect(1, 2, 4, 6), r);
  EXPECT_EQ(Rect(Vector2(1, 2), Vector2(3, 4)), r);
  EXPECT_NE(Rect(1, 2, 3, 4.5f), r);
  std::ostringstream out;
  out << r;
  EXPECT_EQ(out.str(), "(x:1.00, y:2.00, width:3.00, height:4.00)");
}

TEST(Rect, SettingAnEdgeKeepsTheOppositeOne) {
  Rect r{1, 2, 3, 4};
  // Moving the left edge from 1 to 0 widens the rectangle from 3 to 4, which keeps the right edge
  // at 4. The steps below build on each other's result.
  r.setXMin(0);
  EXPECT_EQ(r, Rect(0, 2, 4, 4));
  r.setYMax(10);
  EXPECT_EQ(r, Rect(0, 2, 4, 8));
  r.setYMin(4);
  EXPECT_EQ(r, Rect(0, 4, 4, 6));
  r.setXMax(2);
  EXPECT_EQ(r, Rect(0, 4, 2, 6));
  // Setting the center moves the rectangle and keeps its size: 2 by 6 around the origin starts at
  // (-1,-3).
  r.setCenter({0, 0});
  EXPECT_EQ(r, Rect(-1, -3, 2, 6));
}

// With max edges left out, a point on the border between two adjacent rectangles belongs to just
// one of them.
TEST(Rect, ContainsIncludesMinEdgesAndExcludesMaxEdges) {
  const Rect r{0, 0, 10, 5};
  const struct {
    Vector2 point;
    bool inside;
  } cases[] = {
      {{0, 0}, true},   {{5, 2}, true},      {{9.99f, 4.99f}, true}, {{10, 0}, false},
      {{0, 5}, false},  {{10, 5}, false},    {{-0.01f, 0}, false},   {{5, -0.01f}, false},
  };
  for (const auto& k : cases) EXPECT_EQ(r.Contains(k.point), k.inside) << k.point;
  // A negative size holds nothing unless inverse rectangles are allowed.
  const Rect inverse{10, 5, -10, -5};
  EXPECT_FALSE(inverse.Contains({5, 2}));
  EXPECT_TRUE(inverse.Contains({5, 2}, true));
  EXPECT_TRUE(inverse.Contains({0, 0}, true));
  EXPECT_FALSE(inverse.Contains({10, 5}, true));
}

TEST(Rect, OverlapsNeedsSharedArea) {
  const Rect r{0, 0, 10, 10};
  const struct {
    Rect other;
    bool overlaps;
  } cases[] = {
      {{10, 0, 5, 5}, false},    // touching the right edge
      {{9.9f, 0, 5, 5}, true},
      {{5, 5, 1, 1}, true},      // inside
      {{-5, -5, 5, 5}, false},   // touching a corner
      {{-5, -5, 20, 20}, true},  // enclosing
      {{20, 20, 1, 1}, false},
      {{0, 10, 10, 1}, false},   // touching the bottom edge
  };
  for (const auto& k : cases) {
    EXPECT_EQ(r.Overlaps(k.other), k.overlaps) << k.other;
    // Overlap is mutual, so swapping the rectangles must not change the answer.
    EXPECT_EQ(k.other.Overlaps(r), k.overlaps) << k.other;
  }
  const Rect inverse{12, 12, -4, -4};  // covers 8..12
  EXPECT_FALSE(r.Overlaps(inverse));
  EXPECT_TRUE(r.Overlaps(inverse, true));
}

}  // namespace
}  // namespace bm
