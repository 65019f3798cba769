/*
 * Implements 4x4 transforms for column vectors: elements are addressed as (row, column),
 * translation sits in column 3, and in a * b the right factor acts first. Rotate and LookAt go
 * through TRS, which places an object in the world; toGLView inverts such a placement to get a
 * view matrix for use with Perspective or Ortho. The builders that write only some elements rely
 * on a default-constructed matrix being all zeros.
 */
#include "platform/math/Matrix4x4.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <stdexcept>

#include "platform/math/Mathf.h"

namespace bm {

Matrix4x4::Matrix4x4(Vector4 column0, Vector4 column1, Vector4 column2, Vector4 column3) {
  SetColumn(0, column0);
  SetColumn(1, column1);
  SetColumn(2, column2);
  SetColumn(3, column3);
}

Matrix4x4 Matrix4x4::identity() {
  Matrix4x4 r;
  r(0, 0) = r(1, 1) = r(2, 2) = r(3, 3) = 1.0f;
  return r;
}

Matrix4x4 Matrix4x4::Translate(Vector3 v) {
  Matrix4x4 r = identity();
  r(0, 3) = v.x;
  r(1, 3) = v.y;
  r(2, 3) = v.z;
  return r;
}

Matrix4x4 Matrix4x4::Rotate(Quaternion q) { return TRS(Vector3::zero(), q, Vector3::one()); }

Matrix4x4 Matrix4x4::Scale(Vector3 v) {
  Matrix4x4 r;
  r(0, 0) = v.x;
  r(1, 1) = v.y;
  r(2, 2) = v.z;
  r(3, 3) = 1.0f;
  return r;
}

// Equals Translate * Rotate * Scale, so a point is scaled first and moved last. Columns 0 to 2 are
// the rotated axes, each multiplied by its own scale component.
Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
  // The element formulas below hold only for a unit quaternion; any other length would distort the
  // axes.
  const Quaternion q = rotation.normalized();
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  Matrix4x4 r;
  r(0, 0) = (1.0f - 2.0f * (yy + zz)) * scale.x;
  // For 90 degrees about z, zz and wz are both 0.5, so column 0 becomes (0, 1, 0): x turns into y.
  r(1, 0) = 2.0f * (xy + wz) * scale.x;
  r(2, 0) = 2.0f * (xz - wy) * scale.x;
  r(0, 1) = 2.0f * (xy - wz) * scale.y;
  r(1, 1) = (1.0f - 2.0f * (xx + zz)) * scale.y;
  r(2, 1) = 2.0f * (yz + wx) * scale.y;
  r(0, 2) = 2.0f * (xz + wy) * scale.z;
  r(1, 2) = 2.0f * (yz - wx) * scale.z;
  r(2, 2) = (1.0f - 2.0f * (xx + yy)) * scale.z;
  r(0, 3) = position.x;
  r(1, 3) = position.y;
  r(2, 3) = position.z;
  r(3, 3) = 1.0f;
  return r;
}

// The camera looks down -z, and zNear and zFar are positive distances that must differ. Depth maps
// to -1..1.
Matrix4x4 Matrix4x4::Perspective(float fovDegrees, float aspect, float zNear, float zFar) {
  // f is the cotangent of half the vertical angle, so 90 degrees gives 1; a smaller angle
  // magnifies.
  const float f = 1.0f / std::tan(fovDegrees * Mathf::Deg2Rad * 0.5f);
  Matrix4x4 r;
  r(0, 0) = f / aspect;
  r(1, 1) = f;
  // With zNear 1 and zFar 3 these two elements are -2 and -3. A point at z = -1 gets depth -1 over
  // w 1, and one at z = -3 gets 3 over w 3, which is 1.
  r(2, 2) = (zFar + zNear) / (zNear - zFar);
  r(2, 3) = 2.0f * zFar * zNear / (zNear - zFar);
  // Puts -z into w, so the later division by w shrinks distant points; element (3, 3) must stay 0
  // for this.
  r(3, 2) = -1.0f;
  return r;
}

// Each axis is scaled and shifted onto -1..1: left 0 and right 10 give 0.2 and -1, so x = 10 lands
// on 1. Opposite limits must differ. w is untouched, so size does not depend on distance.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
  Matrix4x4 r = identity();
  r(0, 0) = 2.0f / (right - left);
  r(1, 1) = 2.0f / (top - bottom);
  r(2, 2) = -2.0f / (zFar - zNear);
  r(0, 3) = -(right + left) / (right - left);
  r(1, 3) = -(top + bottom) / (top - bottom);
  r(2, 3) = -(zFar + zNear) / (zFar - zNear);
  return r;
}

// This is the placement of an object at from turned towards to, not a view matrix; toGLView makes
// one from it.
Matrix4x4 Matrix4x4::LookAt(Vector3 from, Vector3 to, Vector3 up) {
  return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::one());
}

// Pairs each 2x2 minor of rows 0 and 1 (s) with the minor of rows 2 and 3 (c) over the other two
// columns: s0 uses columns 0 and 1, c5 columns 2 and 3. For Scale(2, 3, 4) only s0 * c5 = 6 * 4 =
// 24 remains.
float Matrix4x4::determinant() const {
  const Matrix4x4& a = *this;
  const float s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
  const float s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
  const float s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
  const float s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
  const float s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
  const float s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
  const float c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
  const float c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
  const float c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
  const float c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
  const float c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
  const float c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
  return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

Matrix4x4 Matrix4x4::inverse() const {
  // Laplace expansion by 2x2 minors of the top and bottom row pairs.
  const Matrix4x4& a = *this;
  const float s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
  const float s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
  const float s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
  const float s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
  const float s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
  const float s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
  const float c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
  const float c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
  const float c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
  const float c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
  const float c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
  const float c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
  const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  // A matrix without a usable inverse, such as a scale with a zero component, gives the zero
  // matrix rather than infinities. The test is exact, so nearly singular input still yields very
  // large elements.
  if (det == 0.0f || !std::isfinite(det)) return zero();
  const float k = 1.0f / det;
  Matrix4x4 r;
  // Each element is a signed cofactor, already transposed, over the determinant. Columns 0 and 1
  // use the c minors, columns 2 and 3 the s minors. For Scale(2, 3, 4) this one is 3 * 4 / 24 =
  // 0.5.
  r(0, 0) = (a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3) * k;
  r(0, 1) = (-a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3) * k;
  r(0, 2) = (a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3) * k;
  r(0, 3) = (-a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3) * k;
  r(1, 0) = (-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1) * k;
  r(1, 1) = (a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1) * k;
  r(1, 2) = (-a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1) * k;
  r(1, 3) = (a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1) * k;
  r(2, 0) = (a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0) * k;
  r(2, 1) = (-a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0) * k;
  r(2, 2) = (a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0) * k;
  r(2, 3) = (-a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0) * k;
  r(3, 0) = (-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0) * k;
  r(3, 1) = (a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0) * k;
  r(3, 2) = (-a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0) * k;
  r(3, 3) = (a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0) * k;
  return r;
}

Matrix4x4 Matrix4x4::transpose() const {
  Matrix4x4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) r(row, col) = (*this)(col, row);
  return r;
}

// The comparison is exact, so a matrix multiplied by its computed inverse may fail this through
// rounding.
bool Matrix4x4::isIdentity() const { return *this == identity(); }

Vector4 Matrix4x4::GetColumn(int index) const {
  if (index < 0 || index > 3) throw std::out_of_range("Matrix4x4 column");
  return {(*this)(0, index), (*this)(1, index), (*this)(2, index), (*this)(3, index)};
}

Vector4 Matrix4x4::GetRow(int index) const {
  if (index < 0 || index > 3) throw std::out_of_range("Matrix4x4 row");
  return {(*this)(index, 0), (*this)(index, 1), (*this)(index, 2), (*this)(index, 3)};
}

void Matrix4x4::SetColumn(int index, Vector4 c) {
  // Checked before the first write, so a throw leaves the matrix unchanged.
  if (index < 0 || index > 3) throw std::out_of_range("Matrix4x4 column");
  (*this)(0, index) = c.x;
  (*this)(1, index) = c.y;
  (*this)(2, index) = c.z;
  (*this)(3, index) = c.w;
}

void Matrix4x4::SetRow(int index, Vector4 r) {
  if (index < 0 || index > 3) throw std::out_of_range("Matrix4x4 row");
  (*this)(index, 0) = r.x;
  (*this)(index, 1) = r.y;
  (*this)(index, 2) = r.z;
  (*this)(index, 3) = r.w;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  const Matrix4x4& a = *this;
  const float x = a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3);
  const float y = a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3);
  const float z = a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3);
  const float w = a(3, 0) * p.x + a(3, 1) * p.y + a(3, 2) * p.z + a(3, 3);
  // The division by w makes this the version for projections. For TRS matrices w is 1 and
  // MultiplyPoint3x4 gives the same result with less work.
  return Vector3{x, y, z} / w;
}

// Ignores the last row, so it suits only matrices whose last row is 0, 0, 0, 1.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
  const Matrix4x4& a = *this;
  return {a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3),
          a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3),
          a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3)};
}

// Leaves out column 3, so directions are rotated and scaled but not moved.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
  const Matrix4x4& a = *this;
  return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z, a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z,
          a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z};
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
  // Built in a separate matrix, so m = m * n never reads elements already overwritten.
  Matrix4x4 r;
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row)
      r(row, col) = a(row, 0) * b(0, col) + a(row, 1) * b(1, col) + a(row, 2) * b(2, col) + a(row, 3) * b(3, col);
  return r;
}

// w decides how far translation applies: 1 treats v as a point, 0 as a direction. The resulting w
// is kept, not divided out.
Vector4 operator*(const Matrix4x4& a, Vector4 v) {
  return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z + a(0, 3) * v.w,
          a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z + a(1, 3) * v.w,
          a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z + a(2, 3) * v.w,
          a(3, 0) * v.x + a(3, 1) * v.y + a(3, 2) * v.z + a(3, 3) * v.w};
}

// Exact comparison without a tolerance; a matrix holding NaN is not even equal to itself.
bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
  for (int i = 0; i < 16; ++i)
    if (a.m[i] != b.m[i]) return false;
  return true;
}

Matrix4x4 toGLView(const Matrix4x4& cameraToWorld) {
  // The inverse takes world points into camera space, and the flip, applied last, turns a camera
  // that looks along +z into one that looks along -z, as Perspective expects: camera depth 5
  // becomes -5 and then w = 5.
  return Matrix4x4::Scale({1.0f, 1.0f, -1.0f}) * cameraToWorld.inverse();
}

std::ostream& operator<<(std::ostream& os, const Matrix4x4& a) {
  for (int row = 0; row < 4; ++row) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.5f\t%.5f\t%.5f\t%.5f\n", static_cast<double>(a(row, 0)),
                  static_cast<double>(a(row, 1)), static_cast<double>(a(row, 2)), static_cast<double>(a(row, 3)));
    // Each row ends in its own newline, the last one too, so callers need not add one.
    os << buf;
  }
  return os;
}

}  // namespace bm
