/*
 * Checks the axis-aligned box: its two descriptions (centre with extents, and minimum with
 * maximum), its growth, and its point, box and ray queries. Most queries run through small tables
 * of inputs and expected results, and the failing input is printed. Touching a face counts as
 * contact for points and boxes.
 */
#include "platform/math/Bounds.h"

#include <gtest/gtest.h>

#include "tests/platform/math/MathTestUtil.h"

namespace bm {
namespace {

using test::Near;

TEST(Bounds, CenterExtentsSizeMinMax) {
  // The second argument is the full size, not the half size: 2, 4, 6 around 1, 2, 3 gives extents
  // of 1, 2, 3 and a box from the origin to 2, 4, 6.
  const Bounds b{{1, 2, 3}, {2, 4, 6}};
  EXPECT_TRUE(Near(b.extents, {1, 2, 3}));
  EXPECT_TRUE(Near(b.size(), {2, 4, 6}));
  EXPECT_TRUE(Near(b.min(), {0, 0, 0}));
  EXPECT_TRUE(Near(b.max(), {2, 4, 6}));
  Bounds c;
  // The centre is the midpoint, (-1 + 3) / 2 = 1 on x, and the extent is half the span, 4 / 2 = 2.
  c.SetMinMax({-1, -1, -1}, {3, 1, 5});
  EXPECT_TRUE(Near(c.center, {1, 0, 2}));
  EXPECT_TRUE(Near(c.extents, {2, 1, 3}));
  c.setSize({2, 2, 2});
  EXPECT_TRUE(Near(c.extents, {1, 1, 1}));
  EXPECT_EQ(Bounds({0, 0, 0}, {2, 2, 2}), Bounds({0, 0, 0}, {2, 2, 2}));
  EXPECT_NE(Bounds({0, 0, 0}, {2, 2, 2}), Bounds({0, 0, 0}, {2, 2, 3}));
}

TEST(Bounds, ContainsAndIntersectsIncludeFaces) {
  const Bounds b{{1, 2, 3}, {2, 4, 6}};  // 0..2, 0..4, 0..6
  const struct {
    Vector3 point;
    bool inside;
  } points[] = {
      {{1, 2, 3}, true}, {{0, 0, 0}, true}, {{2, 4, 6}, true}, {{2.01f, 4, 6}, false}, {{1, -0.01f, 3}, false},
      {{1, 2, 6.5f}, false},
  };
  for (const auto& k : points) EXPECT_EQ(b.Contains(k.point), k.inside) << k.point;
  const struct {
    Bounds other;
    bool intersects;
  } boxes[] = {
      {{{3, 2, 3}, {2, 2, 2}}, true},       // touching the +x face
      {{{3.5f, 2, 3}, {2, 2, 2}}, false},
      {{{1, 2, 3}, {0.5f, 0.5f, 0.5f}}, true},  // inside
      {{{1, 2, 3}, {10, 10, 10}}, true},        // enclosing
      {{{1, 10, 3}, {2, 2, 2}}, false},
  };
  // Each pair is tested both ways round, since overlap must not depend on which box asks. The
  // first box spans 2 to 4 on x and meets the face at 2; the second starts at 2.5 and misses.
  for (const auto& k : boxes) {
    EXPECT_EQ(b.Intersects(k.other), k.intersects) << k.other;
    EXPECT_EQ(k.other.Intersects(b), k.intersects) << k.other;
  }
}

TEST(Bounds, EncapsulateAndExpandGrow) {
  Bounds b{{0, 0, 0}, {2, 2, 2}};
  b.Encapsulate(Vector3(5, 0, 0));
  EXPECT_TRUE(Near(b.min(), {-1, -1, -1}));
  EXPECT_TRUE(Near(b.max(), {5, 1, 1}));
  b.Encapsulate(Vector3(0, 0, 0));  // already inside: unchanged
  EXPECT_TRUE(Near(b.max(), {5, 1, 1}));
  // This box spans 9 to 11 on y, so only the upper y bound moves.
  b.Encapsulate(Bounds({0, 10, 0}, {2, 2, 2}));
  EXPECT_TRUE(Near(b.min(), {-1, -1, -1}));
  EXPECT_TRUE(Near(b.max(), {5, 11, 1}));
  Bounds e{{0, 0, 0}, {2, 2, 2}};
  // The amount is added to the whole size, so each face moves out by half of it: 2 becomes 4, with
  // one unit per side.
  e.Expand(2.0f);
  EXPECT_TRUE(Near(e.size(), {4, 4, 4}));
  e.Expand(Vector3(2, 0, 0));
  EXPECT_TRUE(Near(e.size(), {6, 4, 4}));
}

TEST(Bounds, ClosestPointAndDistance) {
  const Bounds b{{0, 0, 0}, {2, 2, 2}};
  const struct {
    Vector3 point, closest;
    float sqrDistance;
  } cases[] = {
      {{0.5f, 0, 0}, {0.5f, 0, 0}, 0},
      {{3, 0, 0}, {1, 0, 0}, 4},
      {{3, 3, 0}, {1, 1, 0}, 8},
      {{-2, -2, -2}, {-1, -1, -1}, 3},
  };
  // The closest point clamps each axis separately, and an inside point is its own answer at
  // distance 0. For (3, 3, 0) it is (1, 1, 0), giving 2² + 2² = 8.
  for (const auto& k : cases) {
    EXPECT_TRUE(Near(b.ClosestPoint(k.point), k.closest)) << k.point;
    EXPECT_NEAR(b.SqrDistance(k.point), k.sqrDistance, 1e-5f) << k.point;
  }
}

TEST(Bounds, IntersectRay) {
  const Bounds b{{0, 0, 0}, {2, 2, 2}};
  const struct {
    Vector3 origin, direction;
    bool hit;
    float distance;
  } cases[] = {
      {{-5, 0, 0}, {1, 0, 0}, true, 4},
      {{-5, 0, 0}, {2, 0, 0}, true, 4},    // distance in world units, not ray parameters
      {{-5, 0, 0}, {-1, 0, 0}, false, 0},  // pointing away
      {{0, 0, 0}, {0, 1, 0}, true, 0},     // starting inside
      {{-5, 2, 0}, {1, 0, 0}, false, 0},   // parallel, above the box
      {{-5, 5, 0}, {1, -1, 0}, true, 4 * std::sqrt(2.0f)},
  };
  // The last ray enters at the corner (-1, 1, 0) after four units along each of two axes, a length
  // of 4√2. The distance is compared only for hits.
  for (const auto& k : cases) {
    float distance = -1;
    EXPECT_EQ(b.IntersectRay(k.origin, k.direction, &distance), k.hit) << k.origin << " " << k.direction;
    if (k.hit) {
      EXPECT_NEAR(distance, k.distance, 1e-4f) << k.origin << " " << k.direction;
    }
  }
}

}  // namespace
}  // namespace bm
