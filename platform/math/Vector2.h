/*
 * Value type for two-component float vectors, with constants, arithmetic and declarations for the
 * interpolation, movement and angle helpers. The short operations are constexpr and defined here,
 * so they can be used in constant expressions. The binary operators return new vectors, and the
 * compound assignments build on them and write the result back to their left operand. Equality is
 * approximate, with kEpsilon as its tolerance.
 */
#pragma once

#include <iosfwd>

namespace bm {

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  // A length, not a squared length, so operator== squares it before comparing it with
  // sqrMagnitude().
  static constexpr float kEpsilon = 0.00001f;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

  // Out-of-range indices throw std::out_of_range.
  float& operator[](int index);
  float operator[](int index) const;

  float magnitude() const;
  constexpr float sqrMagnitude() const { return x * x + y * y; }
  // Zero when the vector is too short to have a direction.
  Vector2 normalized() const;
  void Normalize();

  // These constants are functions: a static constexpr member of type Vector2 could not be
  // initialised inside the still incomplete struct.
  static constexpr Vector2 zero() { return {0.0f, 0.0f}; }
  static constexpr Vector2 one() { return {1.0f, 1.0f}; }
  static constexpr Vector2 up() { return {0.0f, 1.0f}; }
  static constexpr Vector2 down() { return {0.0f, -1.0f}; }
  static constexpr Vector2 left() { return {-1.0f, 0.0f}; }
  static constexpr Vector2 right() { return {1.0f, 0.0f}; }

  static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b);
  static Vector2 Lerp(Vector2 a, Vector2 b, float t);
  static Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t);
  static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta);
  static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  static Vector2 Reflect(Vector2 inDirection, Vector2 inNormal);
  // The vector rotated 90 degrees counter-clockwise.
  static constexpr Vector2 Perpendicular(Vector2 v) { return {-v.y, v.x}; }
  // Unsigned angle in degrees, 0..180.
  static float Angle(Vector2 from, Vector2 to);
  // Positive when the shortest turn from `from` to `to` is counter-clockwise.
  static float SignedAngle(Vector2 from, Vector2 to);
  static Vector2 ClampMagnitude(Vector2 v, float maxLength);
  static Vector2 Min(Vector2 a, Vector2 b);
  static Vector2 Max(Vector2 a, Vector2 b);
  static Vector2 Normalize(Vector2 v) { return v.normalized(); }
  static Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime);
};

constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
constexpr Vector2 operator*(Vector2 a, float d) { return {a.x * d, a.y * d}; }
constexpr Vector2 operator*(float d, Vector2 a) { return {a.x * d, a.y * d}; }
// Component by component like Scale, not a dot product: (2, 3) * (4, 5) is (8, 15).
constexpr Vector2 operator*(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
constexpr Vector2 operator/(Vector2 a, float d) { return {a.x / d, a.y / d}; }
constexpr Vector2 operator/(Vector2 a, Vector2 b) { return {a.x / b.x, a.y / b.y}; }
inline Vector2& operator+=(Vector2& a, Vector2 b) { return a = a + b; }
inline Vector2& operator-=(Vector2& a, Vector2 b) { return a = a - b; }
inline Vector2& operator*=(Vector2& a, float d) { return a = a * d; }
inline Vector2& operator/=(Vector2& a, float d) { return a = a / d; }
// Approximate, as engines compare vectors: the difference is shorter than 1e-5.
constexpr bool operator==(Vector2 a, Vector2 b) {
  // Comparing squares avoids a square root. A difference of 0.000005 in x alone gives 2.5e-11,
  // below 1e-10, so the vectors are equal; 0.00002 gives 4e-10, so they are not. Closeness does
  // not chain: a == b and b == c do not imply a == c.
  return (a - b).sqrMagnitude() < Vector2::kEpsilon * Vector2::kEpsilon;
}
constexpr bool operator!=(Vector2 a, Vector2 b) { return !(a == b); }

std::ostream& operator<<(std::ostream& os, Vector2 v);

}  // namespace bm
