/*
 * Comparison helpers for vectors and rotations, shared by the math tests. Each returns an
 * AssertionResult, so a failing EXPECT_TRUE prints the values involved rather than just "false".
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/math/Vector4.h"

namespace bm::test {

// sqrt(2) / 2: the sine and cosine of 45 degrees.
inline constexpr float kHalfRoot2 = 0.70710678f;

// The tolerance limits the length of the difference vector, not each component. A NaN anywhere
// makes the length NaN, the comparison false and the check fail.
inline ::testing::AssertionResult Near(Vector2 actual, Vector2 expected, float tol = 1e-4f) {
  if ((actual - expected).magnitude() <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " is not within " << tol << " of " << expected;
}

inline ::testing::AssertionResult Near(Vector3 actual, Vector3 expected, float tol = 1e-4f) {
  if ((actual - expected).magnitude() <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " is not within " << tol << " of " << expected
                                       << " (difference " << (actual - expected).magnitude() << ")";
}

inline ::testing::AssertionResult Near(Vector4 actual, Vector4 expected, float tol = 1e-4f) {
  if ((actual - expected).magnitude() <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " is not within " << tol << " of " << expected;
}

// Same rotation (q and -q count as equal), within tolDegrees.
inline ::testing::AssertionResult SameRotation(Quaternion actual, Quaternion expected, float tolDegrees = 0.01f) {
  // Measured in degrees and kept in a variable, because the failure message reports it too.
  const float angle = Quaternion::Angle(actual, expected);
  if (angle <= tolDegrees) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " differs from " << expected << " by " << angle << " degrees";
}

}  // namespace bm::test
