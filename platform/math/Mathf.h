#pragma once

// Scalar helpers with the semantics game engines give them (clamped lerps, angle wrapping, smoothing).

#include <cmath>
#include <limits>

namespace bm {

inline constexpr float kPI = 3.14159265358979323846f;

namespace Mathf {

inline constexpr float PI = kPI;
inline constexpr float Deg2Rad = kPI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / kPI;
// The smallest positive float, as engines define Epsilon (not the machine epsilon).
inline constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
inline constexpr float Infinity = std::numeric_limits<float>::infinity();
inline constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

inline float Abs(float f) { return std::fabs(f); }
inline int Abs(int v) { return v < 0 ? -v : v; }
inline float Min(float a, float b) { return a < b ? a : b; }
inline float Max(float a, float b) { return a > b ? a : b; }
inline int Min(int a, int b) { return a < b ? a : b; }
inline int Max(int a, int b) { return a > b ? a : b; }
// Engines return 1 for zero.
inline float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

inline float Sqrt(float f) { return std::sqrt(f); }
inline float Pow(float f, float p) { return std::pow(f, p); }
inline float Exp(float p) { return std::exp(p); }
inline float Log(float f) { return std::log(f); }
inline float Log(float f, float base) { return std::log(f) / std::log(base); }
inline float Log10(float f) { return std::log10(f); }
inline float Sin(float f) { return std::sin(f); }
inline float Cos(float f) { return std::cos(f); }
inline float Tan(float f) { return std::tan(f); }
inline float Asin(float f) { return std::asin(f); }
inline float Acos(float f) { return std::acos(f); }
inline float Atan(float f) { return std::atan(f); }
inline float Atan2(float y, float x) { return std::atan2(y, x); }

// Round and RoundToInt send halves to the even neighbour, as engines do (2.5 -> 2, 3.5 -> 4).
float Round(float f);
inline float Floor(float f) { return std::floor(f); }
inline float Ceil(float f) { return std::ceil(f); }
int RoundToInt(float f);
int FloorToInt(float f);
int CeilToInt(float f);

float Clamp(float value, float min, float max);
int Clamp(int value, int min, int max);
float Clamp01(float value);

float Lerp(float a, float b, float t);
float LerpUnclamped(float a, float b, float t);
float InverseLerp(float a, float b, float value);
float LerpAngle(float a, float b, float t);
float SmoothStep(float from, float to, float t);

float MoveTowards(float current, float target, float maxDelta);
float MoveTowardsAngle(float current, float target, float maxDelta);
// Shortest signed difference target - current, in -180..180 degrees.
float DeltaAngle(float current, float target);

// Critically damped spring towards target; currentVelocity carries state between calls.
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                 float deltaTime);
float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                      float deltaTime);

bool Approximately(float a, float b);

// t wrapped into 0..length (length must be positive; 0 is returned otherwise).
float Repeat(float t, float length);
float PingPong(float t, float length);

bool IsPowerOfTwo(int value);
int NextPowerOfTwo(int value);

// Two-dimensional gradient noise, 0.5 on integer lattice points, within 0..1 everywhere.
float PerlinNoise(float x, float y);

}  // namespace Mathf
}  // namespace bm
