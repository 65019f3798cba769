/*
 * Checks the Plane constructors, signed distances, sides, closest points and ray hits, mostly on
 * the horizontal plane y = 2 where the answers can be read off the y coordinate. A plane holds a
 * unit normal and a distance, and a point's signed distance is Dot(normal, point) + distance.
 */
#include "platform/math/Plane.h"

#include <gtest/gtest.h>

#include "tests/platform/math/MathTestUtil.h"

namespace bm {
namespace {

using test::Near;

TEST(Plane, DistanceSideAndClosestPoint) {
  // The normal of length 5 is normalised, and distance becomes -Dot(normal, point) = -2. The point
  // (0,5,0) then measures 5 - 2 = 3. A point lying exactly on the plane does not count as on the
  // positive side.
  const Plane p{Vector3(0, 5, 0), Vector3(0, 2, 0)};  // y = 2, normal up
  EXPECT_TRUE(Near(p.normal, Vector3::up()));
  EXPECT_FLOAT_EQ(p.distance, -2.0f);
  const struct {
    Vector3 point;
    float distance;
    bool side;
    Vector3 closest;
  } cases[] = {
      {{0, 5, 0}, 3, true, {0, 2, 0}},
      {{4, -1, 7}, -3, false, {4, 2, 7}},
      {{1, 2, 1}, 0, false, {1, 2, 1}},
  };
  for (const auto& k : cases) {
    EXPECT_NEAR(p.GetDistanceToPoint(k.point), k.distance, 1e-5f) << k.point;
    EXPECT_EQ(p.GetSide(k.point), k.side) << k.point;
    EXPECT_TRUE(Near(p.ClosestPointOnPlane(k.point), k.closest)) << k.point;
  }
  EXPECT_TRUE(p.SameSide({0, 3, 0}, {9, 9, 9}));
  EXPECT_FALSE(p.SameSide({0, 3, 0}, {0, 1, 0}));
  // Flipping negates both normal and distance, so the same plane measures 3 as -3.
  const Plane f = p.flipped();
  EXPECT_TRUE(Near(f.normal, Vector3::down()));
  EXPECT_NEAR(f.GetDistanceToPoint({0, 5, 0}), -3.0f, 1e-5f);
}

TEST(Plane, ThreePointsAreClockwiseFromTheFront) {
  // The normal follows Cross(b - a, c - a), here forward x right = up; swapping the last two
  // points would turn it down.
  const Plane p{Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0)};
  EXPECT_TRUE(Near(p.normal, Vector3::up()));
  EXPECT_NEAR(p.distance, 0.0f, 1e-6f);
  const Plane q{Vector3::up(), 1.0f};  // y = -1
  EXPECT_NEAR(q.GetDistanceToPoint({0, 0, 0}), 1.0f, 1e-6f);
}

TEST(Plane, Raycast) {
  const Plane p{Vector3::up(), Vector3(0, 2, 0)};
  const struct {
    Vector3 origin, direction;
    bool hit;
    float enter;
  } cases[] = {
      {{0, 10, 0}, {0, -1, 0}, true, 8},
      {{0, 10, 0}, {0, -5, 0}, true, 8},
      {{0, 10, 0}, {0, 1, 0}, false, -8},   // plane behind the origin
      {{0, 10, 0}, {1, 0, 0}, false, 0},    // parallel
      {{0, 3, 0}, {1, -1, 0}, true, std::sqrt(2.0f)},
  };
  for (const auto& k : cases) {
    // The odd start value shows that enter is written on a miss too: -8 for a plane behind the
    // ray, 0 for a parallel one. Directions are normalised first, so (0,-5,0) still reports 8
    // units.
    float enter = 123;
    EXPECT_EQ(p.Raycast(k.origin, k.direction, enter), k.hit) << k.origin << " " << k.direction;
    EXPECT_NEAR(enter, k.enter, 1e-4f) << k.origin << " " << k.direction;
  }
}

}  // namespace
}  // namespace bm
