/*
 * Implements the scalar helpers: rounding, clamping, interpolation, angle handling, smoothing and
 * gradient noise. The angle functions build on Repeat through DeltaAngle, which finds the short
 * way round, and then use the plain versions. The noise reads a permutation table built at compile
 * time and keeps no state, so equal inputs give equal results; SmoothDamp's only state is the
 * velocity its caller holds.
 */
#include "platform/math/Mathf.h"

#include <array>
#include <cstdint>

namespace bm::Mathf {

float Round(float f) { return std::nearbyint(f); }
int RoundToInt(float f) { return static_cast<int>(std::nearbyint(f)); }
int FloorToInt(float f) { return static_cast<int>(std::floor(f)); }
int CeilToInt(float f) { return static_cast<int>(std::ceil(f)); }

// NaN fails both comparisons and is returned unchanged. min must not exceed max.
float Clamp(float value, float min, float max) {
  if (value < min) return min;
  if (value > max) return max;
  return value;
}

int Clamp(int value, int min, int max) {
  if (value < min) return min;
  if (value > max) return max;
  return value;
}

float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

float InverseLerp(float a, float b, float value) {
  // An empty range would divide by zero. A reversed one works: from 20 to 10, the value 15 gives
  // 0.5.
  if (a == b) return 0.0f;
  return Clamp01((value - a) / (b - a));
}

// The result is not wrapped: halfway from 350 to 10 is 360, not 0.
float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  // The cubic 3t^2 - 2t^3 has zero slope at both ends; t = 0.25 becomes 0.15625.
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

// Returning target itself within reach prevents overshoot: steps of 3 from 0 to 10 give 3, 6, 9,
// 10. A negative maxDelta moves away from the target.
float MoveTowards(float current, float target, float maxDelta) {
  if (Abs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
  const float delta = DeltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  // Aims at the turn of target nearest to current: from 350 towards 10 by 5, the goal is 370 and
  // the result 355.
  return MoveTowards(current, current + delta, maxDelta);
}

float DeltaAngle(float current, float target) {
  // Repeat brings the difference into 0..360, and the upper half then becomes negative: 350 to 10
  // gives 20, 10 to 350 gives 340 and so -20. Exactly 180 stays positive.
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
  // Critically damped spring with the usual polynomial approximation of exp(-omega * dt).
  smoothTime = Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float originalTarget = target;
  // Shortening the distance the spring sees is what limits the speed: with maxSpeed 10 and
  // smoothTime 0.5, the target acts as if it were at most 5 away.
  const float maxChange = maxSpeed * smoothTime;
  const float change = Clamp(current - target, -maxChange, maxChange);
  target = current - change;
  const float temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  // Never overshoot; resting on the target also stops (and avoids dividing by a zero deltaTime).
  if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
    output = originalTarget;
    currentVelocity = 0.0f;
  }
  return output;
}

float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                      float deltaTime) {
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

bool Approximately(float a, float b) {
  // The tolerance grows with the larger value, about 0.001 near 1000. The Epsilon term keeps it
  // above zero, without which 0 would not equal 0 under the strict comparison.
  return Abs(b - a) < Max(0.000001f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
}

float Repeat(float t, float length) {
  // Written as a negation so that a NaN length is caught too.
  if (!(length > 0.0f)) return 0.0f;
  // floor makes negative t wrap upwards: -90 with length 360 gives 270. The clamp removes rounding
  // spill at the ends.
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

// Folds a range of twice the length back on itself: 7 with length 5 gives 3.
float PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  return length - Abs(t - length);
}

bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

int NextPowerOfTwo(int value) {
  if (value <= 1) return 1;
  // Subtracting 1 first keeps exact powers unchanged. The shifts then fill all bits below the
  // highest: 5 becomes 4, then 7, and 8 is returned. The result fits an int for values up to 1 <<
  // 30.
  unsigned v = static_cast<unsigned>(value) - 1u;
  v |= v >> 1;
  v |= v >> 2;
  v |= v >> 4;
  v |= v >> 8;
  v |= v >> 16;
  return static_cast<int>(v + 1u);
}

namespace {

// A fixed shuffle of 0..255 so the noise field is the same in every run and on every machine.
constexpr std::array<std::uint8_t, 512> MakePermutation() {
  std::array<std::uint8_t, 256> p{};
  for (int i = 0; i < 256; ++i) p[i] = static_cast<std::uint8_t>(i);
  std::uint32_t state = 0x9E3779B9u;
  for (int i = 255; i > 0; --i) {
    state = state * 1664525u + 1013904223u;
    // The lowest bits of such a generator repeat quickly, so they are shifted out.
    const int j = static_cast<int>((state >> 8) % static_cast<std::uint32_t>(i + 1));
    const std::uint8_t tmp = p[i];
    p[i] = p[j];
    p[j] = tmp;
  }
  // Stored twice so that PerlinNoise needs no wrapping: its largest index is 255 + 255 + 1 = 511.
  std::array<std::uint8_t, 512> doubled{};
  for (int i = 0; i < 512; ++i) doubled[i] = p[i & 255];
  return doubled;
}

constexpr std::array<std::uint8_t, 512> kPerm = MakePermutation();

// Slope and curvature are zero at 0 and 1, so neighbouring cells join without visible creases.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Dot product of the offset with one of eight gradients (four axes, four diagonals).
float Gradient(std::uint8_t hash, float x, float y) {
  switch (hash & 7) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
  }
}

int LatticeIndex(float cell) {
  float wrapped = std::fmod(cell, 256.0f);
  // fmod keeps the sign, so cell -1 must be moved to 255.
  if (wrapped < 0.0f) wrapped += 256.0f;
  return static_cast<int>(wrapped) & 255;
}

}  // namespace

float PerlinNoise(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  // fmod is exact on floats, so any finite coordinate wraps onto the 256-cell lattice without overflow.
  const int xi = LatticeIndex(fx);
  const int yi = LatticeIndex(fy);
  const float dx = x - fx;
  const float dy = y - fy;
  const float u = Fade(dx);
  const float v = Fade(dy);
  const std::uint8_t aa = kPerm[kPerm[xi] + yi];
  const std::uint8_t ab = kPerm[kPerm[xi] + yi + 1];
  const std::uint8_t ba = kPerm[kPerm[xi + 1] + yi];
  const std::uint8_t bb = kPerm[kPerm[xi + 1] + yi + 1];
  // Each corner's gradient is applied to the offset from that corner, hence the - 1 on the far
  // side.
  const float x1 = LerpUnclamped(Gradient(aa, dx, dy), Gradient(ba, dx - 1.0f, dy), u);
  const float x2 = LerpUnclamped(Gradient(ab, dx, dy - 1.0f), Gradient(bb, dx - 1.0f, dy - 1.0f), u);
  const float n = LerpUnclamped(x1, x2, v);
  return Clamp01(0.5f + 0.5f * n);
}

}  // namespace bm::Mathf
