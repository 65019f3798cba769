/*
 * Pins down the rotation conventions of Quaternion: the order of Euler angles, the order of
 * products, the sign of turns and the answers for degenerate input. Most tests rotate known axes
 * and compare the resulting vectors, or compare two rotations with SameRotation, because q and -q
 * describe the same turn and raw components may differ in sign. Conversions are tested in both
 * directions, from angles to quaternion and back. Interpolation, turning and look-at helpers are
 * then compared with rotations built by Euler, so a broken Euler would upset many of the later
 * tests as well.
 */
#include "platform/math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "platform/math/Mathf.h"
#include "tests/platform/math/MathTestUtil.h"

namespace bm {
namespace {

using test::kHalfRoot2;
using test::Near;
using test::SameRotation;


// Multiplying a quaternion by a vector rotates the vector. The axes are mapped onto one another by
// quarter turns, so a wrong order lands on a different axis instead of being slightly off.
TEST(Quaternion, EulerAppliesZThenXThenY) {
  const struct {
    Vector3 euler, input, expected;
  } cases[] = {
      // Single axes: positive angles turn clockwise looking along the axis.
      {{90, 0, 0}, Vector3::forward(), Vector3::down()},
      {{-90, 0, 0}, Vector3::forward(), Vector3::up()},
      {{0, 90, 0}, Vector3::forward(), Vector3::right()},
      {{0, -90, 0}, Vector3::forward(), Vector3::left()},
      {{0, 180, 0}, Vector3::forward(), Vector3::back()},
      {{0, 0, 90}, Vector3::right(), Vector3::up()},
      {{0, 0, 90}, Vector3::up(), Vector3::left()},
      {{0, 45, 0}, Vector3::forward(), {kHalfRoot2, 0, kHalfRoot2}},
      // Composites whose result would differ under any other order.
      {{90, 90, 0}, Vector3::forward(), Vector3::down()},   // X: forward->down, then Y keeps down
      {{90, 90, 0}, Vector3::up(), Vector3::right()},       // X: up->forward, then Y: forward->right
      {{0, 90, 90}, Vector3::right(), Vector3::up()},       // Z: right->up, then Y keeps up
      {{90, 0, 90}, Vector3::right(), Vector3::forward()},  // Z: right->up, then X: up->forward
      {{90, 90, 90}, Vector3::right(), Vector3::right()},   // Z: ->up, X: ->forward, Y: ->right
      {{0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
  };
  // The Vector3 and the three-float overloads run over the same rows and have to agree.
  for (const auto& k : cases) {
    EXPECT_TRUE(Near(Quaternion::Euler(k.euler) * k.input, k.expected)) << "Euler" << k.euler << " * " << k.input;
    EXPECT_TRUE(Near(Quaternion::Euler(k.euler.x, k.euler.y, k.euler.z) * k.input, k.expected));
  }
}

// Up tells the two orders apart: with yaw * pitch it is pitched to forward and then yawed to
// right, while with pitch * yaw the yaw leaves it alone and the pitch brings it to forward.
TEST(Quaternion, ProductAppliesRightOperandFirst) {
  const Quaternion yaw = Quaternion::Euler(0, 90, 0);
  const Quaternion pitch = Quaternion::Euler(90, 0, 0);
  const struct {
    Quaternion q;
    Vector3 input, expected;
  } cases[] = {
      {yaw * pitch, Vector3::forward(), Vector3::down()},  // pitch: ->down, yaw keeps down
      {pitch * yaw, Vector3::forward(), Vector3::right()},  // yaw: ->right, pitch keeps right
      {yaw * pitch, Vector3::up(), Vector3::right()},
      {pitch * yaw, Vector3::up(), Vector3::forward()},
  };
  for (const auto& k : cases) EXPECT_TRUE(Near(k.q * k.input, k.expected)) << k.input;
  // Composition agrees with applying one after the other.
  const Quaternion a = Quaternion::Euler(10, 20, 30), b = Quaternion::Euler(-40, 50, 60);
  // Uneven angles and an uneven vector keep symmetry from hiding a mistake in the product formula.
  const Vector3 v{1, -2, 0.5f};
  EXPECT_TRUE(Near((a * b) * v, a * (b * v)));
  Quaternion c = a;
  // The in-place form multiplies on the right: c becomes a * b, so b is the rotation that applies
  // first.
  c *= b;
  EXPECT_TRUE(SameRotation(c, a * b));
}

// Many angle triples describe one rotation, and eulerAngles settles on one of them: -10 comes back
// as 350, 370 as 10. At x = 90 the y and z turns share an axis, so the whole turn is reported in y
// and z is 0: 30 - 40 = -10, given as 350. At x = -90 they add up instead: 30 + 40 = 70.
TEST(Quaternion, EulerAnglesAreInZeroTo360) {
  const struct {
    Vector3 euler, expected;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{10, 20, 30}, {10, 20, 30}},
      {{-10, -20, -30}, {350, 340, 330}},
      {{45, 370, 0}, {45, 10, 0}},
      {{0, 0, 720.5f}, {0, 0, 0.5f}},
      {{100, 0, 0}, {80, 180, 180}},  // past the pole: the same rotation with x in -90..90
      {{0, 180, 0}, {0, 180, 0}},
      {{90, 30, 0}, {90, 30, 0}},      // straight down
      {{90, 30, 40}, {90, 350, 0}},    // straight down: only y - z is defined
      {{-90, 30, 40}, {270, 70, 0}},   // straight up: only y + z is defined
      {{270, 15, 0}, {270, 15, 0}},
  };
  for (const auto& k : cases) {
    const Vector3 e = Quaternion::Euler(k.euler).eulerAngles();
    // The tolerance is in degrees and wider than the default, since the angles have been through a
    // quaternion and back.
    EXPECT_TRUE(Near(e, k.expected, 2e-3f)) << "Euler" << k.euler << " gave " << e;
  }
}

TEST(Quaternion, EulerAnglesRoundTripIncludingNearPoles) {
  // The pitches crowd around -90 and 90, where y and z merge, and also step past the pole with
  // 90.01 and 135. Together with the other two lists this gives 15 * 7 * 5 = 525 combinations.
  const float xs[] = {-180, -135, -90, -89.99f, -89.9f, -45, 0, 30, 89.9f, 89.99f, 90, 90.01f, 135, 270, 359};
  const float ys[] = {-170, -90, 0, 15, 90, 179, 275};
  const float zs[] = {-120, 0, 33, 90, 180};
  for (float x : xs)
    for (float y : ys)
      for (float z : zs) {
        const Quaternion q = Quaternion::Euler(x, y, z);
        const Vector3 e = q.eulerAngles();
        for (int i = 0; i < 3; ++i) {
          // The upper bound is strict, so a full turn has to come back as 0 and not 360. ASSERT
          // ends the test at the first bad combination instead of reporting hundreds.
          ASSERT_GE(e[i], 0.0f) << x << "," << y << "," << z;
          ASSERT_LT(e[i], 360.0f) << x << "," << y << "," << z;
        }
        // The returned angles may differ from the input, as (100,0,0) and (80,180,180) do, so the
        // check rebuilds a quaternion from them and compares rotations.
        ASSERT_TRUE(SameRotation(Quaternion::Euler(e), q, 0.02f)) << "Euler(" << x << "," << y << "," << z << ")";
      }
}

// A turn of 120 degrees about (1,1,1) cycles the axes, right to up to forward, which tests an axis
// that has all three components set.
TEST(Quaternion, AngleAxisAndBack) {
  const struct {
    float angle;
    Vector3 axis, input, expected;
  } cases[] = {
      {90, Vector3::up(), Vector3::forward(), Vector3::right()},
      {90, {0, 5, 0}, Vector3::forward(), Vector3::right()},  // axis length does not matter
      {90, Vector3::right(), Vector3::up(), Vector3::forward()},
      {180, Vector3::forward(), Vector3::right(), Vector3::left()},
      {120, {1, 1, 1}, Vector3::right(), Vector3::up()},
      {90, Vector3::zero(), Vector3::forward(), Vector3::forward()},  // no axis: identity
  };
  for (const auto& k : cases)
    EXPECT_TRUE(Near(Quaternion::AngleAxis(k.angle, k.axis) * k.input, k.expected)) << k.angle << " about " << k.axis;

  // The reverse direction returns a unit axis: (1,1,0) comes back as two halves of root 2.
  // Identity has no axis of its own, and right with angle 0 is the fixed answer.
  const struct {
    Quaternion q;
    float angle;
    Vector3 axis;
  } back[] = {
      {Quaternion::AngleAxis(30, Vector3(1, 1, 0)), 30, Vector3(kHalfRoot2, kHalfRoot2, 0)},
      {Quaternion::AngleAxis(170, Vector3::down()), 170, Vector3::down()},
      {Quaternion::identity(), 0, Vector3::right()},
  };
  for (const auto& k : back) {
    // Starting from -1 proves that ToAngleAxis writes the angle even for identity, where the
    // expected value is 0.
    float angle = -1;
    Vector3 axis;
    k.q.ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, k.angle, 1e-3f);
    EXPECT_TRUE(Near(axis, k.axis));
  }
}

TEST(Quaternion, InverseUndoesRotation) {
  const Quaternion rotations[] = {Quaternion::Euler(0, 90, 0), Quaternion::Euler(10, -70, 200),
                                  Quaternion::AngleAxis(45, {1, 2, 3})};
  for (const Quaternion& q : rotations) {
    EXPECT_TRUE(SameRotation(q * Quaternion::Inverse(q), Quaternion::identity()));
    // Rotating a vector there and back covers the use in practice, apart from the product check
    // above it.
    EXPECT_TRUE(Near(Quaternion::Inverse(q) * (q * Vector3(1, 2, 3)), {1, 2, 3}));
  }
  // A yaw of 90 takes forward to right, so its inverse has to bring right back to forward.
  EXPECT_TRUE(Near(Quaternion::Inverse(Quaternion::Euler(0, 90, 0)) * Vector3::right(), Vector3::forward()));
}

// The result is the smallest turn between two rotations and lies in 0..180: a yaw of 270 is 90
// degrees away from identity, going the other way round. Negating all four components leaves the
// rotation unchanged, so that row expects 0.
TEST(Quaternion, AngleBetweenRotations) {
  const Quaternion q = Quaternion::Euler(20, 30, 40);
  const struct {
    Quaternion a, b;
    float expected;
  } cases[] = {
      {Quaternion::identity(), Quaternion::Euler(0, 90, 0), 90},
      {Quaternion::Euler(0, 90, 0), Quaternion::Euler(0, -90, 0), 180},
      {Quaternion::identity(), Quaternion::Euler(0, 270, 0), 90},
      {q, q, 0},
      {q, {-q.x, -q.y, -q.z, -q.w}, 0},  // same rotation, other sign
      {q, q * Quaternion::AngleAxis(25, {1, 2, 3}), 25},
  };
  for (const auto& k : cases) EXPECT_NEAR(Quaternion::Angle(k.a, k.b), k.expected, 2e-2f) << k.a << " " << k.b;
  EXPECT_FLOAT_EQ(Quaternion::Dot(Quaternion::identity(), Quaternion::identity()), 1.0f);
}

// Lerp and Slerp clamp t to 0..1, so t = 2 ends on y90, while SlerpUnclamped carries on to 180
// degrees. Towards a yaw of 270 both take the short way through -90, which puts the midpoint at
// -45.
TEST(Quaternion, SlerpAndNormalisedLerp) {
  const Quaternion id = Quaternion::identity();
  const Quaternion y90 = Quaternion::Euler(0, 90, 0);
  const struct {
    const char* name;
    // The four functions share one signature, so a plain function pointer lets a single table
    // drive them all; adding a parameter to one of them would stop this from compiling.
    Quaternion (*fn)(Quaternion, Quaternion, float);
    Quaternion a, b;
    float t;
    Quaternion expected;
  } cases[] = {
      {"Slerp", Quaternion::Slerp, id, y90, 0.5f, Quaternion::Euler(0, 45, 0)},
      {"Slerp", Quaternion::Slerp, id, y90, 0.25f, Quaternion::Euler(0, 22.5f, 0)},
      {"Slerp", Quaternion::Slerp, id, y90, 2.0f, y90},
      {"Slerp", Quaternion::Slerp, id, y90, -1.0f, id},
      {"Slerp", Quaternion::Slerp, id, Quaternion::Euler(0, 270, 0), 0.5f, Quaternion::Euler(0, -45, 0)},
      {"SlerpUnclamped", Quaternion::SlerpUnclamped, id, y90, 2.0f, Quaternion::Euler(0, 180, 0)},
      {"SlerpUnclamped", Quaternion::SlerpUnclamped, id, y90, -0.5f, Quaternion::Euler(0, -45, 0)},
      // Normalised lerp matches slerp at the midpoint and lags it elsewhere (21.6 vs 22.5 degrees).
      {"Lerp", Quaternion::Lerp, id, y90, 0.5f, Quaternion::Euler(0, 45, 0)},
      {"Lerp", Quaternion::Lerp, id, y90, 0.25f, Quaternion::Euler(0, 21.598f, 0)},
      {"Lerp", Quaternion::Lerp, id, y90, 3.0f, y90},
      {"Lerp", Quaternion::Lerp, id, Quaternion::Euler(0, 270, 0), 0.5f, Quaternion::Euler(0, -45, 0)},
      {"LerpUnclamped", Quaternion::LerpUnclamped, id, y90, 1.0f, y90},
      // Two degrees apart: close enough for the linear shortcut, which must still land halfway.
      {"Slerp", Quaternion::Slerp, Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 12, 0), 0.5f,
       Quaternion::Euler(0, 11, 0)},
  };
  // The 21.598 comes from blending components: at t = 0.25, y = 0.25 * 0.7071 = 0.1768 and w =
  // 0.75 + 0.1768 = 0.9268, and twice atan(y / w) is 21.598 degrees.
  for (const auto& k : cases) {
    const Quaternion r = k.fn(k.a, k.b, k.t);
    // Without the final normalisation a blend halfway from identity to y90 would have a length of
    // only about 0.924, so length is checked apart from direction.
    EXPECT_NEAR(std::sqrt(Quaternion::Dot(r, r)), 1.0f, 1e-5f) << k.name << " t=" << k.t;
    EXPECT_TRUE(SameRotation(r, k.expected, 5e-3f)) << k.name << " t=" << k.t;
  }
}

// The step is a limit in degrees: 30 covers a third of the way, 200 stops at the target 90 degrees
// away, and 0 stays at the start.
TEST(Quaternion, RotateTowardsStopsAtTarget) {
  const Quaternion id = Quaternion::identity();
  const Quaternion y90 = Quaternion::Euler(0, 90, 0);
  const struct {
    float maxDegrees;
    Quaternion expected;
  } cases[] = {{30, Quaternion::Euler(0, 30, 0)}, {90, y90}, {200, y90}, {0, id}};
  for (const auto& k : cases)
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(id, y90, k.maxDegrees), k.expected)) << k.maxDegrees;
}

// Input lengths play no part, so both sides are normalised before they are compared. For opposite
// vectors the axis is left open and the tests demand just the right end direction and a half turn.
TEST(Quaternion, FromToRotation) {
  const struct {
    Vector3 from, to;
  } cases[] = {
      {Vector3::forward(), Vector3::right()},
      {Vector3::right(), Vector3::up()},
      {{2, 0, 0}, {0, 0, 5}},
      {{1, 2, 3}, {-3, 0.5f, 2}},
      // Opposite vectors: a half turn about some perpendicular axis.
      {Vector3::right(), Vector3::left()},
      {Vector3::up(), Vector3::down()},
      {Vector3::forward(), Vector3::back()},
      {{1, 1, 1}, {-2, -2, -2}},
  };
  for (const auto& k : cases) {
    const Quaternion q = Quaternion::FromToRotation(k.from, k.to);
    EXPECT_TRUE(Near(q * k.from.normalized(), k.to.normalized())) << k.from << " -> " << k.to;
    // Many rotations carry one vector onto another; requiring the turn to equal the angle between
    // the vectors admits the shortest one and rejects those with extra roll.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), q), Vector3::Angle(k.from, k.to), 2e-2f);
  }
  // The shortest turn leaves the axis perpendicular to both vectors alone.
  EXPECT_TRUE(Near(Quaternion::FromToRotation(Vector3::forward(), Vector3::right()) * Vector3::up(), Vector3::up()));
  // Parallel vectors need no turn whatever their lengths, and a zero vector has no direction to
  // turn from, so both cases give identity.
  EXPECT_TRUE(SameRotation(Quaternion::FromToRotation({1, 2, 3}, {2, 4, 6}), Quaternion::identity()));
  EXPECT_TRUE(SameRotation(Quaternion::FromToRotation(Vector3::zero(), Vector3::up()), Quaternion::identity()));
}

// Forward is matched exactly and up is a hint for the roll. A positive pitch looks down, so
// (0,-1,1) is Euler x = 45. With right as the hint, up has to turn onto right, which is a roll of
// -90. A zero forward gives identity.
TEST(Quaternion, LookRotation) {
  const struct {
    Vector3 forward, up;
    Quaternion expected;
  } cases[] = {
      {Vector3::forward(), Vector3::up(), Quaternion::identity()},
      {Vector3::right(), Vector3::up(), Quaternion::Euler(0, 90, 0)},
      {Vector3::back(), Vector3::up(), Quaternion::Euler(0, 180, 0)},
      {{1, 0, 1}, Vector3::up(), Quaternion::Euler(0, 45, 0)},
      {{0, -1, 1}, Vector3::up(), Quaternion::Euler(45, 0, 0)},
      {Vector3::forward(), Vector3::right(), Quaternion::Euler(0, 0, -90)},  // rolled
      // Parallel to up: forward turns straight onto the direction.
      {Vector3::up(), Vector3::up(), Quaternion::Euler(-90, 0, 0)},
      {Vector3::down(), Vector3::up(), Quaternion::Euler(90, 0, 0)},
      {Vector3::zero(), Vector3::up(), Quaternion::identity()},
  };
  for (const auto& k : cases) {
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(k.forward, k.up), k.expected)) << k.forward << " up " << k.up;
  }
  // Any forward: the rotated forward is the direction and the rotated up leans towards up.
  const Vector3 directions[] = {{1, 2, 3}, {-4, 0.5f, -1}, {0, -3, 0.01f}, {0.2f, 10, 0}};
  // The directions include two that are almost parallel to up, where the roll is hardest to fix.
  // The second argument is left out here.
  for (const Vector3& d : directions) {
    const Quaternion q = Quaternion::LookRotation(d);
    EXPECT_TRUE(Near(q * Vector3::forward(), d.normalized())) << d;
    EXPECT_GE(Vector3::Dot(q * Vector3::up(), Vector3::up()), 0.0f) << d;
    // The rotated right axis stays horizontal, meaning that the rotation adds no roll around the
    // viewing direction.
    EXPECT_NEAR(Vector3::Dot(q * Vector3::right(), Vector3::up()), 0.0f, 1e-5f) << d;
  }
  EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::right()), Quaternion::Euler(0, 90, 0)));
}

// Normalising divides by the length, so (0,3,0,4) with length 5 becomes (0,0.6,0,0.8). A
// quaternion of zeros has no length to divide by and becomes identity, so the result can still be
// used as a rotation.
TEST(Quaternion, NormalizeEqualityAndIndexing) {
  const struct {
    Quaternion q, expected;
  } cases[] = {
      {{0, 0, 0, 2}, Quaternion::identity()},
      {{0, 3, 0, 4}, {0, 0.6f, 0, 0.8f}},
      {{0, 0, 0, 0}, Quaternion::identity()},
  };
  for (const auto& k : cases) {
    const Quaternion n = Quaternion::Normalize(k.q);
    EXPECT_NEAR(n.x, k.expected.x, 1e-6f);
    EXPECT_NEAR(n.y, k.expected.y, 1e-6f);
    EXPECT_NEAR(n.z, k.expected.z, 1e-6f);
    EXPECT_NEAR(n.w, k.expected.w, 1e-6f);
    // The static function, the const member and the in-place member must give the same result.
    EXPECT_TRUE(k.q.normalized() == n);
    Quaternion m = k.q;
    m.Normalize();
    EXPECT_TRUE(m == n);
  }
  // Equality compares rotations that were built along different routes, yet still tells a yaw of
  // 90 from one of 91.
  EXPECT_TRUE(Quaternion::Euler(0, 90, 0) == Quaternion::AngleAxis(90, Vector3::up()));
  EXPECT_TRUE(Quaternion::Euler(0, 90, 0) != Quaternion::Euler(0, 91, 0));
  Quaternion q = Quaternion::identity();
  // Indices follow x, y, z, w, so 3 is w. The operator returns a reference: writing q[1] changes
  // y. Index 4 throws.
  EXPECT_EQ(q[3], 1.0f);
  q[1] = 0.5f;
  EXPECT_EQ(q.y, 0.5f);
  EXPECT_THROW(q[4], std::out_of_range);
  std::ostringstream out;
  out << Quaternion::identity();
  // Printed with five decimals and w last.
  EXPECT_EQ(out.str(), "(0.00000, 0.00000, 0.00000, 1.00000)");
}

}  // namespace
}  // namespace bm
