#pragma once

#include <iosfwd>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/math/Vector4.h"

namespace bm {

// 4x4 matrix acting on column vectors (M * v), stored column-major so `m` can be handed to OpenGL as is.
// Element access is matrix(row, col). A default-constructed matrix is all zeros, as in engines.
//
// Handedness: world, object and camera space are left-handed (Y up, Z forward). Perspective() and Ortho()
// build OpenGL-style projections that expect a right-handed view space looking down -Z, exactly as engines
// do. The renderer converts in one place only: it builds the view matrix with toGLView(cameraToWorld),
// which flips Z; clip = Perspective(...) * toGLView(camera) * model. Because of that flip, a triangle wound
// clockwise in the world is counter-clockwise in clip space.
struct Matrix4x4 {
  float m[16] = {};

  constexpr Matrix4x4() = default;
  // Columns, as engines build matrices.
  Matrix4x4(Vector4 column0, Vector4 column1, Vector4 column2, Vector4 column3);

  float& operator()(int row, int col) { return m[col * 4 + row]; }
  float operator()(int row, int col) const { return m[col * 4 + row]; }

  static Matrix4x4 identity();
  static Matrix4x4 zero() { return {}; }

  // Translation, then rotation, then scale applied to a point in that order from right to left: T * R * S.
  static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
  static Matrix4x4 Translate(Vector3 v);
  static Matrix4x4 Rotate(Quaternion q);
  static Matrix4x4 Scale(Vector3 v);
  // Vertical field of view in degrees; view-space z = -near maps to NDC -1, z = -far to +1.
  static Matrix4x4 Perspective(float fovDegrees, float aspect, float zNear, float zFar);
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
  // Transform of an object at `from` whose forward looks at `to` (not a view matrix; see toGLView).
  static Matrix4x4 LookAt(Vector3 from, Vector3 to, Vector3 up);

  // The zero matrix when this one is singular.
  Matrix4x4 inverse() const;
  Matrix4x4 transpose() const;
  float determinant() const;
  bool isIdentity() const;

  Vector4 GetColumn(int index) const;
  Vector4 GetRow(int index) const;
  void SetColumn(int index, Vector4 column);
  void SetRow(int index, Vector4 row);
  Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }

  // Full projective transform, dividing by w.
  Vector3 MultiplyPoint(Vector3 point) const;
  // Affine transform (rotation, scale, translation); faster, ignores the projective row.
  Vector3 MultiplyPoint3x4(Vector3 point) const;
  // Rotation and scale only.
  Vector3 MultiplyVector(Vector3 vector) const;
};

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
Vector4 operator*(const Matrix4x4& a, Vector4 v);
// Exact comparison of all sixteen elements.
bool operator==(const Matrix4x4& a, const Matrix4x4& b);
inline bool operator!=(const Matrix4x4& a, const Matrix4x4& b) { return !(a == b); }

// OpenGL view matrix (right-handed, looking down -Z) of a camera whose left-handed local-to-world
// transform is given: the single place where the engine's handedness is converted for rendering.
Matrix4x4 toGLView(const Matrix4x4& cameraToWorld);

std::ostream& operator<<(std::ostream& os, const Matrix4x4& m);

}  // namespace bm
