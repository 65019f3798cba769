/*
 * Checks the scalar math helpers: clamping, interpolation, angles, wrapping, rounding, smoothing
 * and noise. Simple functions are run through tables of arguments and expected results, with edge
 * cases such as zero lengths, equal ends and negative input placed beside the ordinary ones. The
 * smoothing tests instead simulate many time steps and carry the velocity from one call to the
 * next. The noise tests check general properties, such as range and continuity, over a grid of
 * samples.
 */
#include "platform/math/Mathf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace bm {
namespace {

struct Case3 {
  float a, b, c, expected;
};

// Takes a plain function pointer, so only functions of three floats and lambdas without captures
// fit. The name is there for the failure message.
void ExpectTable(const char* name, float (*fn)(float, float, float), const std::vector<Case3>& cases) {
  for (const Case3& k : cases) {
    EXPECT_NEAR(fn(k.a, k.b, k.c), k.expected, 1e-4f) << name << "(" << k.a << ", " << k.b << ", " << k.c << ")";
  }
}

TEST(Mathf, Constants) {
  EXPECT_NEAR(180.0f * Mathf::Deg2Rad, kPI, 1e-6f);
  EXPECT_NEAR(kPI * Mathf::Rad2Deg, 180.0f, 1e-4f);
  EXPECT_GT(Mathf::Epsilon, 0.0f);
  // Positive yet below 1e-44, so this is a subnormal float, far smaller than the spacing between
  // ordinary values.
  EXPECT_LT(Mathf::Epsilon, 1e-44f);
  EXPECT_TRUE(std::isinf(Mathf::Infinity));
}

TEST(Mathf, ClampFamily) {
  // Clamp exists for both int and float; the lambda selects the float version and gives it the
  // signature the table needs.
  ExpectTable("Clamp", [](float v, float lo, float hi) { return Mathf::Clamp(v, lo, hi); },
              {{5, 0, 3, 3}, {-1, 0, 3, 0}, {2, 0, 3, 2}, {0, 0, 3, 0}, {3, 0, 3, 3}});
  const struct {
    int v, lo, hi, expected;
  } ints[] = {{5, 0, 3, 3}, {-1, 0, 3, 0}, {2, 0, 3, 2}};
  for (const auto& k : ints) EXPECT_EQ(Mathf::Clamp(k.v, k.lo, k.hi), k.expected) << k.v;
  const struct {
    float v, expected;
  } unit[] = {{1.5f, 1.0f}, {-0.5f, 0.0f}, {0.3f, 0.3f}};
  for (const auto& k : unit) EXPECT_FLOAT_EQ(Mathf::Clamp01(k.v), k.expected) << k.v;
}

TEST(Mathf, LerpFamily) {
  ExpectTable("Lerp", Mathf::Lerp, {{0, 10, 0.5f, 5}, {0, 10, 2, 10}, {0, 10, -1, 0}, {10, 0, 0.25f, 7.5f}});
  ExpectTable("LerpUnclamped", Mathf::LerpUnclamped, {{0, 10, 2, 20}, {0, 10, -1, -10}, {0, 10, 0.5f, 5}});
  // The ends may be given in descending order, and equal ends give 0 instead of dividing by zero.
  ExpectTable("InverseLerp", Mathf::InverseLerp,
              {{10, 20, 15, 0.5f}, {10, 20, 25, 1}, {10, 20, 5, 0}, {20, 10, 15, 0.5f}, {10, 10, 5, 0}});
  // Angles take the short way round through 0/360.
  ExpectTable("LerpAngle", Mathf::LerpAngle,
              {{350, 10, 0.5f, 360}, {10, 350, 0.5f, 0}, {0, 270, 0.5f, -45}, {0, 90, 2, 90}});
  // The curve is t²(3 - 2t): t = 0.25 gives 0.15625, so 1.5625 between 0 and 10. Values of t
  // outside 0 to 1 are clamped first.
  ExpectTable("SmoothStep", Mathf::SmoothStep,
              {{0, 10, 0.5f, 5}, {0, 10, 0.25f, 1.5625f}, {0, 10, 2, 10}, {0, 10, -1, 0}, {10, 20, 0.75f, 18.4375f}});
}

TEST(Mathf, MoveTowardsNeverOvershoots) {
  // A step larger than the remaining distance stops on the target, and a negative step moves away
  // from it: 0 towards 10 by -3 gives -3.
  ExpectTable("MoveTowards", Mathf::MoveTowards,
              {{0, 10, 3, 3}, {0, 10, 20, 10}, {10, 0, 3, 7}, {5, 5, 1, 5}, {0, 10, -3, -3}});
  // From 350 to 10 the short way is 20 degrees upwards, so a step of 5 gives 355. A step of 30
  // covers it all and returns the target as given, 10 rather than 370.
  ExpectTable("MoveTowardsAngle", Mathf::MoveTowardsAngle,
              {{350, 10, 5, 355}, {350, 10, 30, 10}, {10, 350, 5, 5}, {0, 90, 100, 90}});
}

TEST(Mathf, DeltaAngleIsShortestSignedTurn) {
  const struct {
    float current, target, expected;
  } cases[] = {{10, 350, -20}, {350, 10, 20}, {0, 180, 180}, {0, 190, -170},
               {0, -190, 170}, {720, 30, 30}, {0, 540, 180}, {-45, 45, 90}};
  // Results lie above -180 and up to 180 inclusive. A half turn stays positive, even when written
  // as 540, while 190 is shorter as -170.
  for (const auto& k : cases)
    EXPECT_NEAR(Mathf::DeltaAngle(k.current, k.target), k.expected, 1e-4f) << k.current << " -> " << k.target;
}

TEST(Mathf, RepeatAndPingPong) {
  const struct {
    float t, length, expected;
  } repeat[] = {{370, 360, 10}, {-10, 360, 350}, {3.5f, 1, 0.5f}, {-0.25f, 1, 0.75f}, {0, 5, 0}, {5, 0, 0}, {5, -2, 0}};
  // Negative input wraps upwards, unlike the remainder of fmod: -10 over 360 gives 350. A zero or
  // negative length gives 0.
  for (const auto& k : repeat) EXPECT_NEAR(Mathf::Repeat(k.t, k.length), k.expected, 1e-4f) << k.t << " % " << k.length;
  const struct {
    float t, length, expected;
  } ping[] = {{0, 2, 0}, {1, 2, 1}, {2, 2, 2}, {3, 2, 1}, {4, 2, 0}, {5, 2, 1}, {-1, 2, 1}, {2.5f, 2, 1.5f}};
  // The value rises to the length and falls back, repeating every two lengths: with length 2, t =
  // 3 gives 1 and t = 4 gives 0.
  for (const auto& k : ping) EXPECT_NEAR(Mathf::PingPong(k.t, k.length), k.expected, 1e-4f) << k.t;
}

TEST(Mathf, SignAndRounding) {
  // Zero of either sign counts as positive, so the result is never 0.
  EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(2.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(-3.0f), -1.0f);
  // Halves go to the even neighbour.
  const struct {
    float v;
    int round, floor, ceil;
  } cases[] = {{2.5f, 2, 2, 3},   {3.5f, 4, 3, 4},   {-2.5f, -2, -3, -2}, {1.4f, 1, 1, 2},
               {1.6f, 2, 1, 2},   {-1.6f, -2, -2, -1}, {-1.5f, -2, -2, -1}, {0.0f, 0, 0, 0}};
  // Negative inputs tell flooring from truncation: -2.5 floors to -3, whereas dropping the
  // fraction would give -2. The float and int versions must agree.
  for (const auto& k : cases) {
    EXPECT_EQ(Mathf::RoundToInt(k.v), k.round) << k.v;
    EXPECT_EQ(Mathf::Round(k.v), static_cast<float>(k.round)) << k.v;
    EXPECT_EQ(Mathf::FloorToInt(k.v), k.floor) << k.v;
    EXPECT_EQ(Mathf::Floor(k.v), static_cast<float>(k.floor)) << k.v;
    EXPECT_EQ(Mathf::CeilToInt(k.v), k.ceil) << k.v;
    EXPECT_EQ(Mathf::Ceil(k.v), static_cast<float>(k.ceil)) << k.v;
  }
}

TEST(Mathf, MinMaxAbsAndWrappers) {
  EXPECT_EQ(Mathf::Min(2.0f, -1.0f), -1.0f);
  EXPECT_EQ(Mathf::Max(2.0f, -1.0f), 2.0f);
  EXPECT_EQ(Mathf::Min(2, -1), -1);
  EXPECT_EQ(Mathf::Max(2, -1), 2);
  EXPECT_EQ(Mathf::Abs(-2.5f), 2.5f);
  EXPECT_EQ(Mathf::Abs(-3), 3);
  EXPECT_FLOAT_EQ(Mathf::Sqrt(16.0f), 4.0f);
  EXPECT_FLOAT_EQ(Mathf::Pow(2.0f, 10.0f), 1024.0f);
  EXPECT_NEAR(Mathf::Sin(kPI / 2), 1.0f, 1e-6f);
  EXPECT_NEAR(Mathf::Cos(kPI), -1.0f, 1e-6f);
  EXPECT_NEAR(Mathf::Tan(kPI / 4), 1.0f, 1e-6f);
  EXPECT_NEAR(Mathf::Asin(1.0f), kPI / 2, 1e-6f);
  EXPECT_NEAR(Mathf::Acos(0.0f), kPI / 2, 1e-6f);
  EXPECT_NEAR(Mathf::Atan(1.0f), kPI / 4, 1e-6f);
  // Atan2 takes y first and keeps the quadrant.
  EXPECT_NEAR(Mathf::Atan2(1.0f, -1.0f), 3 * kPI / 4, 1e-6f);
  // With x at zero there is no quotient y/x to take, and the answer comes from the sign of y.
  EXPECT_NEAR(Mathf::Atan2(-1.0f, 0.0f), -kPI / 2, 1e-6f);
}

TEST(Mathf, Approximately) {
  const struct {
    float a, b;
    bool expected;
  } cases[] = {{1.0f, 1.0f + 1e-7f, true}, {1.0f, 1.001f, false}, {0.0f, 0.0f, true},
               {1e6f, 1e6f + 0.5f, true},  {0.0f, 1e-6f, false}, {-1.0f, 1.0f, false}};
  // The tolerance grows with the values: half a unit is negligible at one million, yet 1e-6 is not
  // close to 0.
  for (const auto& k : cases) EXPECT_EQ(Mathf::Approximately(k.a, k.b), k.expected) << k.a << " ~ " << k.b;
}

TEST(Mathf, PowersOfTwo) {
  const struct {
    int v;
    bool isPow;
    int next;
  } cases[] = {{0, false, 1}, {1, true, 1}, {2, true, 2}, {3, false, 4}, {64, true, 64}, {65, false, 128}, {-4, false, 1}};
  // Zero and negative numbers are not powers of two, and their next power is 1. An exact power is
  // its own answer.
  for (const auto& k : cases) {
    EXPECT_EQ(Mathf::IsPowerOfTwo(k.v), k.isPow) << k.v;
    EXPECT_EQ(Mathf::NextPowerOfTwo(k.v), k.next) << k.v;
  }
}

TEST(Mathf, SmoothDampConvergesWithoutOvershoot) {
  const struct {
    float from, to, smoothTime, velocity;
  } cases[] = {{0, 10, 0.3f, 0}, {10, -5, 0.1f, 0}, {3, 3.5f, 1.0f, 0},
               {0, 1, 0.3f, 100}};  // arriving fast: the spring alone would fly past
  // The overshoot check multiplies two signed distances, so it works for either direction. Going
  // from 0 to 10, a value of 11 would give (10 - 11) * 10 = -10 and fail.
  for (const auto& k : cases) {
    float value = k.from;
    float velocity = k.velocity;
    float previousDistance = std::fabs(k.to - k.from);
    for (int i = 0; i < 500; ++i) {
      // The velocity is updated through its reference and must be passed back in on the next step.
      value = Mathf::SmoothDamp(value, k.to, velocity, k.smoothTime, Mathf::Infinity, 0.02f);
      const float distance = std::fabs(k.to - value);
      // Only runs that start at rest are required to get closer, or at least no farther, on every
      // step.
      if (k.velocity == 0.0f) {
        ASSERT_LE(distance, previousDistance + 1e-6f) << "step " << i;
      }
      // Moving from one side, never past the target.
      ASSERT_GE((k.to - value) * (k.to - k.from), -1e-6f) << "overshoot at step " << i;
      previousDistance = distance;
    }
    EXPECT_NEAR(value, k.to, 1e-3f) << k.from << " -> " << k.to;
  }
}

TEST(Mathf, SmoothDampRespectsMaxSpeed) {
  float value = 0.0f;
  float velocity = 0.0f;
  for (int i = 0; i < 50; ++i) {
    const float before = value;
    value = Mathf::SmoothDamp(value, 100.0f, velocity, 0.2f, 2.0f, 0.02f);
    // At a top speed of 2 and steps of 0.02 seconds, one step may cover at most 0.04, so 50 steps
    // cover at most 2. The lower limit after the loop shows that the value really moved.
    EXPECT_LE(value - before, 2.0f * 0.02f + 1e-5f) << "step " << i;
  }
  EXPECT_LE(value, 2.0f);
  EXPECT_GT(value, 1.0f);
}

TEST(Mathf, SmoothDampAtRestWithZeroDeltaTimeStaysFinite) {
  float velocity = 0.0f;
  // Already at the target with no time passing, a velocity found by dividing distance by time
  // would be 0/0, so both results are checked exactly.
  EXPECT_EQ(Mathf::SmoothDamp(5.0f, 5.0f, velocity, 0.3f, Mathf::Infinity, 0.0f), 5.0f);
  EXPECT_EQ(velocity, 0.0f);
}

TEST(Mathf, SmoothDampAngleCrossesZero) {
  float angle = 350.0f;
  float velocity = 0.0f;
  // Six simulated seconds, 30 times the smoothing time, are ample for settling.
  for (int i = 0; i < 300; ++i) angle = Mathf::SmoothDampAngle(angle, 10.0f, velocity, 0.2f, Mathf::Infinity, 0.02f);
  // Reached 10 the short way, that is at 370.
  EXPECT_NEAR(angle, 370.0f, 1e-2f);
}

TEST(Mathf, PerlinNoiseIsSmoothBoundedGradientNoise) {
  // Gradient noise is zero at lattice points, which maps to 0.5.
  const float lattice[][2] = {{0, 0}, {1, 0}, {3, 7}, {-4, 2}, {100, -100}};
  for (const auto& p : lattice) EXPECT_FLOAT_EQ(Mathf::PerlinNoise(p[0], p[1]), 0.5f) << p[0] << "," << p[1];

  // Starting at the opposite ends of the range lets the samples pull both limits inwards to the
  // true extremes.
  float lo = 1.0f, hi = 0.0f;
  for (int i = 0; i < 120; ++i) {
    for (int j = 0; j < 120; ++j) {
      // The uneven step sizes place nearly all samples between lattice points, where the noise is
      // not fixed at 0.5.
      const float x = i * 0.173f, y = j * 0.219f;
      const float n = Mathf::PerlinNoise(x, y);
      ASSERT_GE(n, 0.0f);
      ASSERT_LE(n, 1.0f);
      lo = Mathf::Min(lo, n);
      hi = Mathf::Max(hi, n);
      // Continuous: a tiny step changes the value only a little.
      ASSERT_NEAR(Mathf::PerlinNoise(x + 1e-3f, y), n, 5e-3f);
      ASSERT_NEAR(Mathf::PerlinNoise(x, y + 1e-3f), n, 5e-3f);
    }
  }
  // A constant 0.5 would pass the range and continuity checks, so the samples must also spread
  // widely.
  EXPECT_LT(lo, 0.25f);
  EXPECT_GT(hi, 0.75f);
  EXPECT_EQ(Mathf::PerlinNoise(12.3f, 4.56f), Mathf::PerlinNoise(12.3f, 4.56f));
  // Swapping the coordinates must give another value, so the pattern is not mirrored along the
  // diagonal.
  EXPECT_NE(Mathf::PerlinNoise(12.3f, 4.56f), Mathf::PerlinNoise(4.56f, 12.3f));
}

TEST(Mathf, PerlinNoiseHandlesExtremeInput) {
  const float inputs[][2] = {{1e20f, 3.5f}, {-1e30f, -2.25f}, {NAN, 1.0f}, {INFINITY, 0.5f}};
  // Several of these are far beyond what an int can hold, where converting directly to a lattice
  // index would be undefined. A NaN result would fail both comparisons.
  for (const auto& p : inputs) {
    const float n = Mathf::PerlinNoise(p[0], p[1]);
    EXPECT_GE(n, 0.0f) << p[0];
    EXPECT_LE(n, 1.0f) << p[0];
  }
}

}  // namespace
}  // namespace bm
