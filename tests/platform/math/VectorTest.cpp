/*
 * Checks Vector2, Vector3 and Vector4: arithmetic, equality, interpolation, angles, projections,
 * smoothing, conversion and printing. Vector3 gets the closest look, with tables that pair
 * ordinary input with zero, parallel or opposite vectors. Vector2 and Vector4 get shorter lists
 * that repeat the main rules and add what differs. Near compares computed results, while EXPECT_EQ
 * relies on the vectors' own operator==, which has a small tolerance of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "platform/math/Mathf.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/math/Vector4.h"
#include "tests/platform/math/MathTestUtil.h"

namespace bm {
namespace {

using test::kHalfRoot2;
using test::Near;


// Crossing two axes in the order right, up, forward gives the next one round, and swapping the
// operands flips the sign, so up x right is back. The last row works the formula out: 2*6 - 3*5 =
// -3, 3*4 - 1*6 = 6, 1*5 - 2*4 = -3.
TEST(Vector3, AxesAreLeftHanded) {
  const struct {
    Vector3 a, b, cross;
  } cases[] = {
      {Vector3::right(), Vector3::up(), Vector3::forward()},
      {Vector3::up(), Vector3::forward(), Vector3::right()},
      {Vector3::forward(), Vector3::right(), Vector3::up()},
      {Vector3::up(), Vector3::right(), Vector3::back()},
      {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
  };
  for (const auto& k : cases) EXPECT_TRUE(Near(Vector3::Cross(k.a, k.b), k.cross)) << k.a << " x " << k.b;
  EXPECT_EQ(Vector3::Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
  EXPECT_EQ(Vector3::left(), -Vector3::right());
  EXPECT_EQ(Vector3::down(), -Vector3::up());
  EXPECT_EQ(Vector3::back(), -Vector3::forward());
  EXPECT_EQ(Vector3::one(), Vector3(1, 1, 1));
}

TEST(Vector3, ArithmeticAndIndexing) {
  Vector3 v{1, 2, 3};
  EXPECT_EQ(v + Vector3(1, 1, 1), Vector3(2, 3, 4));
  EXPECT_EQ(v - Vector3(1, 1, 1), Vector3(0, 1, 2));
  EXPECT_EQ(v * 2.0f, Vector3(2, 4, 6));
  EXPECT_EQ(2.0f * v, Vector3(2, 4, 6));
  EXPECT_EQ(v / 2.0f, Vector3(0.5f, 1, 1.5f));
  EXPECT_EQ(-v, Vector3(-1, -2, -3));
  // The compound operators change v itself: (1,2,3) becomes (2,2,3), then (4,4,6).
  v += Vector3(1, 0, 0);
  v *= 2.0f;
  EXPECT_EQ(v, Vector3(4, 4, 6));
  // Indexing returns a reference, so this write reaches z. Indices outside 0..2 throw.
  v[2] = 9.0f;
  EXPECT_EQ(v[0], 4.0f);
  EXPECT_EQ(v[2], 9.0f);
  EXPECT_THROW(v[3], std::out_of_range);
  EXPECT_THROW(v[-1], std::out_of_range);
}

// The limit applies to the length of the difference, not to single components. Two differences of
// 6e-6 give a length of 8.5e-6 and count as equal; two of 8e-6 give 1.13e-5 and do not, although
// each one alone is below 1e-5.
TEST(Vector3, EqualityIsWithinOneHundredThousandth) {
  const struct {
    Vector3 a, b;
    bool equal;
  } cases[] = {
      {{1, 2, 3}, {1, 2, 3}, true},
      {{1, 2, 3}, {1, 2, 3.000005f}, true},
      {{1, 2, 3}, {1, 2, 3.00002f}, false},
      {{0, 0, 0}, {6e-6f, 6e-6f, 0}, true},
      {{0, 0, 0}, {8e-6f, 8e-6f, 0}, false},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(k.a == k.b, k.equal) << k.a << " vs " << k.b;
    EXPECT_EQ(k.a != k.b, !k.equal);
  }
}

// Vectors that are too short normalise to zero instead of being divided by a tiny length, which
// would blow rounding noise up into a direction. Callers therefore have to expect a zero result.
TEST(Vector3, LengthAndNormalisation) {
  const struct {
    Vector3 v;
    float magnitude;
    Vector3 normalized;
  } cases[] = {
      {{3, 4, 0}, 5, {0.6f, 0.8f, 0}},
      {{0, 0, -2}, 2, {0, 0, -1}},
      {{1, 1, 1}, std::sqrt(3.0f), {0.57735f, 0.57735f, 0.57735f}},
      {{1e-6f, 0, 0}, 1e-6f, {0, 0, 0}},  // too short to have a direction
      {{0, 0, 0}, 0, {0, 0, 0}},
  };
  for (const auto& k : cases) {
    EXPECT_NEAR(k.v.magnitude(), k.magnitude, 1e-6f) << k.v;
    EXPECT_NEAR(k.v.sqrMagnitude(), k.magnitude * k.magnitude, 1e-5f) << k.v;
    EXPECT_TRUE(Near(k.v.normalized(), k.normalized)) << k.v;
    EXPECT_TRUE(Near(Vector3::Normalize(k.v), k.normalized)) << k.v;
    // The in-place form is tried on a copy because the table rows are const; it has to match the
    // two forms that return a new vector.
    Vector3 n = k.v;
    n.Normalize();
    EXPECT_TRUE(Near(n, k.normalized)) << k.v;
  }
  EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {4, 5, 1}), 5.0f);
}

// Lerp clamps t to 0..1, so 2 gives b and -1 gives a. LerpUnclamped extends the line instead, to
// twice b and to its mirror image.
TEST(Vector3, Interpolation) {
  const Vector3 a{0, 0, 0}, b{10, -20, 4};
  const struct {
    float t;
    Vector3 lerp, unclamped;
  } cases[] = {
      {0.5f, {5, -10, 2}, {5, -10, 2}},
      {2.0f, {10, -20, 4}, {20, -40, 8}},
      {-1.0f, {0, 0, 0}, {-10, 20, -4}},
  };
  for (const auto& k : cases) {
    EXPECT_TRUE(Near(Vector3::Lerp(a, b, k.t), k.lerp)) << k.t;
    EXPECT_TRUE(Near(Vector3::LerpUnclamped(a, b, k.t), k.unclamped)) << k.t;
  }
}

// Direction and length are blended separately: halfway from (2,0,0) to (0,0,4) points at 45
// degrees with length 3. One third of a right angle is 30 degrees, or pi / 6. A zero vector has no
// direction to turn from, and the result is then the straight blend (0,0.5,0).
TEST(Vector3, SlerpTurnsDirectionAndBlendsLength) {
  const struct {
    Vector3 a, b;
    float t;
    Vector3 expected;
  } cases[] = {
      {Vector3::right(), Vector3::forward(), 0.5f, {kHalfRoot2, 0, kHalfRoot2}},
      {{2, 0, 0}, {0, 0, 4}, 0.5f, {3 * kHalfRoot2, 0, 3 * kHalfRoot2}},
      {Vector3::right(), Vector3::forward(), 2.0f, {0, 0, 1}},  // clamped
      {Vector3::right(), Vector3::up(), 1.0f / 3.0f, {std::cos(kPI / 6), std::sin(kPI / 6), 0}},
      {Vector3::right(), Vector3::right() * 3.0f, 0.5f, {2, 0, 0}},
      {Vector3::zero(), Vector3::up(), 0.5f, {0, 0.5f, 0}},
  };
  for (const auto& k : cases) EXPECT_TRUE(Near(Vector3::Slerp(k.a, k.b, k.t), k.expected)) << k.a << " " << k.b;
  // Twice the quarter turn from right to forward is a half turn, which ends at left.
  EXPECT_TRUE(Near(Vector3::SlerpUnclamped(Vector3::right(), Vector3::forward(), 2.0f), Vector3::left()));
  // Opposite directions: halfway is some unit vector perpendicular to both.
  const Vector3 mid = Vector3::Slerp(Vector3::right(), Vector3::left(), 0.5f);
  // A straight blend of opposite vectors passes through zero at this point, so checking the length
  // shows that the result really swings around.
  EXPECT_NEAR(mid.magnitude(), 1.0f, 1e-5f);
  EXPECT_NEAR(Vector3::Dot(mid, Vector3::right()), 0.0f, 1e-5f);
}

TEST(Vector3, MoveTowardsClampsAtTarget) {
  const struct {
    Vector3 current, target;
    float maxDelta;
    Vector3 expected;
  } cases[] = {
      {{0, 0, 0}, {10, 0, 0}, 3, {3, 0, 0}},
      {{0, 0, 0}, {10, 0, 0}, 20, {10, 0, 0}},
      {{0, 0, 0}, {3, 4, 0}, 2.5f, {1.5f, 2, 0}},
      {{1, 1, 1}, {1, 1, 1}, 5, {1, 1, 1}},
      {{0, 0, 0}, {0, 0, 10}, 10, {0, 0, 10}},
  };
  for (const auto& k : cases)
    EXPECT_TRUE(Near(Vector3::MoveTowards(k.current, k.target, k.maxDelta), k.expected)) << k.current << " " << k.target;
}

// The turn and the change of length have separate limits. In the third row pi allows the full
// quarter turn, but the length grows by at most 1, from 1 to 2 rather than 3. In the last row no
// turn is allowed and the length still shrinks from 2 to 1.5.
TEST(Vector3, RotateTowards) {
  const struct {
    Vector3 current, target;
    float maxRadians, maxMagnitude;
    Vector3 expected;
  } cases[] = {
      {Vector3::right(), Vector3::forward(), kPI / 4, 0, {kHalfRoot2, 0, kHalfRoot2}},
      {Vector3::right(), Vector3::forward(), kPI, 0, {0, 0, 1}},
      {{1, 0, 0}, {0, 0, 3}, kPI, 1, {0, 0, 2}},
      {{2, 0, 0}, {0, 0, 1}, 0, 0.5f, {1.5f, 0, 0}},
  };
  for (const auto& k : cases)
    EXPECT_TRUE(Near(Vector3::RotateTowards(k.current, k.target, k.maxRadians, k.maxMagnitude), k.expected))
        << k.current << " " << k.target;
}

// Project and ProjectOnPlane split v into two parts that add up to v again. Project divides by the
// squared length of n, so (0,2,0) works like (0,1,0). Reflect does not: v - 2 * Dot(v, n) * n
// gives y = 1 - 2 * 2 * 2 = -7. With a zero normal nothing is projected and v passes through
// unchanged.
TEST(Vector3, ProjectionsAndReflection) {
  const struct {
    Vector3 v, n, project, onPlane, reflect;
  } cases[] = {
      {{1, 1, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, -1, 0}},
      {{1, 1, 0}, {0, 2, 0}, {0, 1, 0}, {1, 0, 0}, {1, -7, 0}},  // non-unit normal: Reflect assumes unit length
      {{3, -2, 5}, {1, 0, 0}, {3, 0, 0}, {0, -2, 5}, {-3, -2, 5}},
      {{1, 2, 3}, {0, 0, 0}, {0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
  };
  for (const auto& k : cases) {
    EXPECT_TRUE(Near(Vector3::Project(k.v, k.n), k.project)) << k.v << " on " << k.n;
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane(k.v, k.n), k.onPlane)) << k.v << " on " << k.n;
    EXPECT_TRUE(Near(Vector3::Reflect(k.v, k.n), k.reflect)) << k.v << " on " << k.n;
  }
}

// The sign tells whether Cross(from, to) points along the axis or against it: right x forward is
// down, so around up the angle is -90. For opposite vectors the cross product is zero and the
// answer is +180. A zero vector gives 0.
TEST(Vector3, AnglesUnsignedAndSigned) {
  const struct {
    Vector3 from, to, axis;
    float angle, signedAngle;
  } cases[] = {
      {Vector3::right(), Vector3::up(), Vector3::forward(), 90, 90},
      {Vector3::forward(), Vector3::right(), Vector3::up(), 90, 90},
      {Vector3::right(), Vector3::forward(), Vector3::up(), 90, -90},
      {Vector3::forward(), Vector3::left(), Vector3::up(), 90, -90},
      {Vector3::right(), Vector3::right(), Vector3::up(), 0, 0},
      {Vector3::right(), Vector3::left(), Vector3::up(), 180, 180},
      {{1, 1, 0}, {2, 0, 0}, Vector3::forward(), 45, -45},
      {Vector3::zero(), Vector3::right(), Vector3::up(), 0, 0},
  };
  for (const auto& k : cases) {
    EXPECT_NEAR(Vector3::Angle(k.from, k.to), k.angle, 1e-3f) << k.from << " -> " << k.to;
    EXPECT_NEAR(Vector3::SignedAngle(k.from, k.to, k.axis), k.signedAngle, 1e-3f) << k.from << " -> " << k.to;
  }
}

TEST(Vector3, ComponentWiseHelpers) {
  EXPECT_EQ(Vector3::Scale({1, 2, 3}, {4, 5, -6}), Vector3(4, 10, -18));
  EXPECT_EQ(Vector3::Min({1, 5, -3}, {2, 4, -4}), Vector3(1, 4, -4));
  EXPECT_EQ(Vector3::Max({1, 5, -3}, {2, 4, -4}), Vector3(2, 5, -3));
  // Clamping shortens but does not stretch: length 5 is halved to fit 2.5 and left alone for 10.
  // The zero row guards the division by length.
  const struct {
    Vector3 v;
    float max;
    Vector3 expected;
  } clamp[] = {{{3, 4, 0}, 2.5f, {1.5f, 2, 0}}, {{3, 4, 0}, 10, {3, 4, 0}}, {{0, 0, 0}, 1, {0, 0, 0}}};
  for (const auto& k : clamp) EXPECT_TRUE(Near(Vector3::ClampMagnitude(k.v, k.max), k.expected)) << k.v;
}

// Both arguments are changed in place. The normal is made unit length first, then the tangent
// loses its part along it: (2,5,0) becomes (2,0,0) and then right.
TEST(Vector3, OrthoNormalize) {
  Vector3 normal{0, 3, 0};
  Vector3 tangent{2, 5, 0};
  Vector3::OrthoNormalize(normal, tangent);
  EXPECT_TRUE(Near(normal, Vector3::up()));
  EXPECT_TRUE(Near(tangent, Vector3::right()));
  Vector3 n2{0, 0, 1};
  // Removing the part along the normal leaves nothing of a parallel tangent, so some perpendicular
  // has to be chosen. Which one is left open; the checks ask for unit length and a right angle.
  Vector3 parallel{0, 0, 4};
  Vector3::OrthoNormalize(n2, parallel);
  EXPECT_NEAR(parallel.magnitude(), 1.0f, 1e-5f);
  EXPECT_NEAR(Vector3::Dot(parallel, n2), 0.0f, 1e-5f);
}

TEST(Vector3, SmoothDampConvergesWithoutOvershoot) {
  // The loop runs 400 steps of 0.02, or 8 seconds, which is 32 times the smooth time of 0.25 and
  // ample for settling within 1e-3.
  const Vector3 target{4, -2, 8};
  Vector3 value = Vector3::zero();
  Vector3 velocity = Vector3::zero();
  float previous = Vector3::Distance(value, target);
  for (int i = 0; i < 400; ++i) {
    // SmoothDamp reads and updates velocity on each call, so the same variable has to be carried
    // from step to step; resetting it would restart the motion.
    value = Vector3::SmoothDamp(value, target, velocity, 0.25f, Mathf::Infinity, 0.02f);
    const float d = Vector3::Distance(value, target);
    // The distance may not grow from one step to the next; the small slack absorbs rounding close
    // to the target.
    ASSERT_LE(d, previous + 1e-5f) << "step " << i;
    previous = d;
  }
  EXPECT_TRUE(Near(value, target, 1e-3f));
  // Arriving fast stops on the target instead of flying past it.
  Vector3 fast = Vector3::zero();
  Vector3 fastVelocity{100, 0, 0};
  fast = Vector3::SmoothDamp(fast, {1, 0, 0}, fastVelocity, 0.3f, Mathf::Infinity, 0.02f);
  EXPECT_TRUE(Near(fast, {1, 0, 0}));
  // The velocity is cleared along with the stop, otherwise the next step would push the value off
  // the target again.
  EXPECT_EQ(fastVelocity, Vector3::zero());
  // Limited speed: at most maxSpeed * time covered.
  Vector3 slow = Vector3::zero();
  Vector3 slowVelocity = Vector3::zero();
  // Fifty steps of 0.02 make one second, so a top speed of 2 allows at most 2 units. The lower
  // bound of 1 shows that the limit slows the motion without stalling it.
  for (int i = 0; i < 50; ++i) slow = Vector3::SmoothDamp(slow, {100, 0, 0}, slowVelocity, 0.2f, 2.0f, 0.02f);
  EXPECT_LE(slow.x, 2.0f);
  EXPECT_GT(slow.x, 1.0f);
}

// The conversions are implicit: going up from Vector2 fills z with 0, and going down drops z
// without a warning from the type system. Printing uses two decimals.
TEST(Vector3, ConvertsToAndFromVector2AndPrints) {
  const Vector3 fromTwo = Vector2(1, 2);
  EXPECT_EQ(fromTwo, Vector3(1, 2, 0));
  const Vector2 fromThree = Vector3(1, 2, 3);
  EXPECT_EQ(fromThree, Vector2(1, 2));
  std::ostringstream out;
  out << Vector3(1, 2, 3) << " " << Vector2(-0.5f, 0.25f) << " " << Vector4(1, 2, 3, 4);
  EXPECT_EQ(out.str(), "(1.00, 2.00, 3.00) (-0.50, 0.25) (1.00, 2.00, 3.00, 4.00)");
}

TEST(Vector2, Basics) {
  EXPECT_EQ(Vector2(1, 2) + Vector2(3, 4), Vector2(4, 6));
  EXPECT_EQ(Vector2(1, 2) - Vector2(3, 4), Vector2(-2, -2));
  EXPECT_EQ(Vector2(1, 2) * 3.0f, Vector2(3, 6));
  EXPECT_EQ(Vector2(1, 2) / 2.0f, Vector2(0.5f, 1));
  EXPECT_EQ(-Vector2(1, 2), Vector2(-1, -2));
  // The product of two Vector2 values works component by component, like Scale, and is not a dot
  // product.
  EXPECT_EQ(Vector2(1, 2) * Vector2(3, 4), Vector2(3, 8));
  EXPECT_EQ(Vector2::Dot({1, 2}, {3, 4}), 11.0f);
  EXPECT_FLOAT_EQ(Vector2(3, 4).magnitude(), 5.0f);
  EXPECT_TRUE(Near(Vector2(3, 4).normalized(), {0.6f, 0.8f}));
  EXPECT_EQ(Vector2(1e-7f, 0).normalized(), Vector2::zero());
  EXPECT_FLOAT_EQ(Vector2::Distance({0, 0}, {3, 4}), 5.0f);
  // The perpendicular is a quarter turn from +x towards +y, which is counterclockwise when y
  // points up.
  EXPECT_EQ(Vector2::Perpendicular({1, 0}), Vector2(0, 1));
  EXPECT_EQ(Vector2::Scale({1, 2}, {3, 4}), Vector2(3, 8));
  EXPECT_EQ(Vector2::Min({1, 4}, {2, 3}), Vector2(1, 3));
  EXPECT_EQ(Vector2::Max({1, 4}, {2, 3}), Vector2(2, 4));
  // Calling == inside the assertion tests the operator's tolerance directly, on both sides of the
  // 1e-5 limit.
  EXPECT_EQ(Vector2(1, 2) == Vector2(1, 2.000005f), true);
  EXPECT_EQ(Vector2(1, 2) == Vector2(1, 2.00002f), false);
  Vector2 v{1, 2};
  EXPECT_EQ(v[1], 2.0f);
  EXPECT_THROW(v[2], std::out_of_range);
}

TEST(Vector2, AnglesMovesAndClamps) {
  // Without an axis argument the sign comes from the plane itself: turning from +x towards +y is
  // positive. Opposite vectors give +180, and a zero vector gives 0 for both angles.
  const struct {
    Vector2 from, to;
    float angle, signedAngle;
  } angles[] = {
      {{1, 0}, {0, 1}, 90, 90},   {{0, 1}, {1, 0}, 90, -90}, {{1, 0}, {-1, 0}, 180, 180},
      {{1, 0}, {1, 1}, 45, 45},   {{0, 0}, {1, 0}, 0, 0},
  };
  for (const auto& k : angles) {
    EXPECT_NEAR(Vector2::Angle(k.from, k.to), k.angle, 1e-3f) << k.from << " -> " << k.to;
    EXPECT_NEAR(Vector2::SignedAngle(k.from, k.to), k.signedAngle, 1e-3f) << k.from << " -> " << k.to;
  }
  const struct {
    Vector2 current, target;
    float maxDelta;
    Vector2 expected;
  } moves[] = {{{0, 0}, {10, 0}, 3, {3, 0}}, {{0, 0}, {10, 0}, 30, {10, 0}}, {{0, 0}, {3, 4}, 2.5f, {1.5f, 2}}};
  for (const auto& k : moves) EXPECT_TRUE(Near(Vector2::MoveTowards(k.current, k.target, k.maxDelta), k.expected));
  EXPECT_TRUE(Near(Vector2::Lerp({0, 0}, {10, 20}, 0.25f), {2.5f, 5}));
  EXPECT_TRUE(Near(Vector2::Lerp({0, 0}, {10, 20}, 3.0f), {10, 20}));
  EXPECT_TRUE(Near(Vector2::LerpUnclamped({0, 0}, {10, 20}, 3.0f), {30, 60}));
  EXPECT_TRUE(Near(Vector2::ClampMagnitude({3, 4}, 2.5f), {1.5f, 2}));
  // Dot((1,-1), (0,1)) is -1, so reflecting adds 2 * (0,1) and the downward part turns upward.
  EXPECT_TRUE(Near(Vector2::Reflect({1, -1}, {0, 1}), {1, 1}));
}

TEST(Vector2, SmoothDampConverges) {
  Vector2 value{0, 0};
  Vector2 velocity{0, 0};
  // These are 8 seconds at a smooth time of 0.2. Velocity is passed back in on each step and must
  // outlive the loop body.
  for (int i = 0; i < 400; ++i) value = Vector2::SmoothDamp(value, {5, -5}, velocity, 0.2f, Mathf::Infinity, 0.02f);
  EXPECT_TRUE(Near(value, {5, -5}, 1e-3f));
}

TEST(Vector4, Basics) {
  const Vector4 a{1, 2, 3, 4};
  EXPECT_EQ(a + Vector4(1, 1, 1, 1), Vector4(2, 3, 4, 5));
  EXPECT_EQ(a * 2.0f, Vector4(2, 4, 6, 8));
  EXPECT_EQ(Vector4::Dot(a, {1, 0, 0, 1}), 5.0f);
  EXPECT_FLOAT_EQ(Vector4(1, 1, 1, 1).magnitude(), 2.0f);
  EXPECT_TRUE(Near(Vector4(0, 0, 0, 2).normalized(), {0, 0, 0, 1}));
  EXPECT_TRUE(Near(Vector4::Lerp({0, 0, 0, 0}, {4, 4, 4, 4}, 0.25f), {1, 1, 1, 1}));
  EXPECT_TRUE(Near(Vector4::MoveTowards({0, 0, 0, 0}, {0, 0, 0, 10}, 4), {0, 0, 0, 4}));
  // The projection is Dot(v, n) / Dot(n, n) * n, so w = 8 / 4 * 2 = 4; the length of n cancels
  // out.
  EXPECT_TRUE(Near(Vector4::Project({1, 2, 3, 4}, {0, 0, 0, 2}), {0, 0, 0, 4}));
  // A converted Vector3 gets w = 0 and therefore acts as a direction: multiplied by a matrix it
  // ignores translation. For a point, w = 1 has to be given explicitly.
  const Vector4 fromThree = Vector3(1, 2, 3);
  EXPECT_EQ(fromThree, Vector4(1, 2, 3, 0));
  // Going back simply drops w. There is no perspective divide, so (1,2,3,4) gives (1,2,3) and not
  // a quarter of it.
  const Vector3 toThree = a;
  EXPECT_EQ(toThree, Vector3(1, 2, 3));
  Vector4 b = a;
  b[3] = 7.0f;
  EXPECT_EQ(b.w, 7.0f);
  EXPECT_THROW(b[4], std::out_of_range);
}

}  // namespace
}  // namespace bm
