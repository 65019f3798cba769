/*
 * Checks Matrix4x4 against results worked out by hand: storage layout, product order, inverses,
 * projections and the step from a camera transform to a view matrix. Larger tests keep a table of
 * inputs with expected outputs and push the rows through the matrix in a loop, printing the input
 * on many failures. Whole matrices go through NearMatrix and transformed vectors through Near,
 * while EXPECT_EQ covers results that need no wider tolerance. The tests build their own matrices
 * and share no state, so they can run in any order.
 */
#include "platform/math/Matrix4x4.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/platform/math/MathTestUtil.h"

namespace bm {
namespace {

using test::Near;

::testing::AssertionResult NearMatrix(const Matrix4x4& a, const Matrix4x4& b, float tol = 1e-4f) {
  // Stops at the first element further apart than tol and returns both matrices in the message, so
  // a failing EXPECT_TRUE shows where they part and what surrounds it.
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
      if (std::fabs(a(row, col) - b(row, col)) > tol)
        return ::testing::AssertionFailure() << "element (" << row << "," << col << ") differs:\n" << a << "vs\n" << b;
  return ::testing::AssertionSuccess();
}

TEST(Matrix4x4, StorageIsColumnMajor) {
  const Matrix4x4 t = Matrix4x4::Translate({1, 2, 3});
  // Element (row, col) sits at m[col * 4 + row], so the translation in column 3 starts at m[12].
  // Row-major storage would put these values at 3, 7 and 11.
  EXPECT_EQ(t.m[12], 1.0f);
  EXPECT_EQ(t.m[13], 2.0f);
  EXPECT_EQ(t.m[14], 3.0f);
  EXPECT_EQ(t(0, 3), 1.0f);
  EXPECT_TRUE(Near(t.GetColumn(3), {1, 2, 3, 1}));
  EXPECT_TRUE(Near(t.GetRow(3), {0, 0, 0, 1}));
  EXPECT_TRUE(Near(t.GetRow(0), {1, 0, 0, 1}));
  EXPECT_TRUE(Near(t.GetPosition(), {1, 2, 3}));
  // Valid indices are 0..3; one call steps just past the top and the other just below the bottom,
  // so both ends of the range check are exercised.
  EXPECT_THROW(t.GetColumn(4), std::out_of_range);
  EXPECT_THROW(t.GetRow(-1), std::out_of_range);
  Matrix4x4 s;
  s.SetRow(1, {5, 6, 7, 8});
  EXPECT_EQ(s(1, 2), 7.0f);
  // Writing column 0 after row 1 replaces the 5 at (1,0) with 2; the two setters share that
  // element, and the later call wins.
  s.SetColumn(0, {1, 2, 3, 4});
  EXPECT_EQ(s(3, 0), 4.0f);
  // A default-constructed matrix is all zeros, not identity, so code that forgets to fill one in
  // collapses points to the origin.
  EXPECT_EQ(Matrix4x4(), Matrix4x4::zero());
  EXPECT_TRUE(Matrix4x4::identity().isIdentity());
  EXPECT_FALSE(t.isIdentity());
  // The constructor takes columns, not rows: the fourth argument becomes the translation.
  const Matrix4x4 fromColumns({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1});
  EXPECT_EQ(fromColumns, Matrix4x4::Translate({4, 5, 6}));
}

TEST(Matrix4x4, TransformsPointsAndVectors) {
  // TRS scales first, then rotates, then translates. For (0,0,1) that is (0,0,2), then a quarter
  // turn to (2,0,0), then (3,2,3) after the move.
  const Matrix4x4 trs = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(0, 90, 0), {2, 2, 2});
  const struct {
    Vector3 input, point, vector;
  } cases[] = {
      // scale to (2,0,0), turn right onto back (0,0,-2), then move by (1,2,3)
      {{1, 0, 0}, {1, 2, 1}, {0, 0, -2}},
      {{0, 0, 1}, {3, 2, 3}, {2, 0, 0}},
      {{0, 1, 0}, {1, 4, 3}, {0, 2, 0}},
      {{0, 0, 0}, {1, 2, 3}, {0, 0, 0}},
  };
  // The origin row separates the methods: as a point it lands on the translation (1,2,3), as a
  // vector it stays zero. A TRS matrix keeps w at 1, so the 3x4 shortcut and the full product must
  // agree with MultiplyPoint.
  for (const auto& k : cases) {
    EXPECT_TRUE(Near(trs.MultiplyPoint(k.input), k.point)) << k.input;
    EXPECT_TRUE(Near(trs.MultiplyPoint3x4(k.input), k.point)) << k.input;
    EXPECT_TRUE(Near(trs.MultiplyVector(k.input), k.vector)) << k.input;
    EXPECT_TRUE(Near(trs * Vector4(k.input.x, k.input.y, k.input.z, 1), Vector4(k.point.x, k.point.y, k.point.z, 1)));
  }
}

// For t * s the point (1,1,1) is scaled to (2,3,4) and then moved to x = 12; for s * t it moves to
// x = 11 first and the scale doubles that to 22.
TEST(Matrix4x4, ProductOrderAppliesRightFirst) {
  const Matrix4x4 t = Matrix4x4::Translate({10, 0, 0});
  const Matrix4x4 s = Matrix4x4::Scale({2, 3, 4});
  const Matrix4x4 r = Matrix4x4::Rotate(Quaternion::Euler(0, 0, 90));
  const struct {
    Matrix4x4 m;
    Vector3 input, expected;
  } cases[] = {
      {t * s, {1, 1, 1}, {12, 3, 4}},
      {s * t, {1, 1, 1}, {22, 3, 4}},
      {t * r, {1, 0, 0}, {10, 1, 0}},
      {r * t, {1, 0, 0}, {0, 11, 0}},
  };
  for (const auto& k : cases) EXPECT_TRUE(Near(k.m.MultiplyPoint(k.input), k.expected)) << k.input;
  // A rotation matrix must turn vectors exactly as its quaternion does; uneven angles on all three
  // axes would expose a swapped sign or a transposed element.
  const Quaternion q = Quaternion::Euler(30, -60, 10);
  const Vector3 vectors[] = {{1, 0, 0}, {0.3f, -2, 5}};
  for (const Vector3& v : vectors) EXPECT_TRUE(Near(Matrix4x4::Rotate(q).MultiplyVector(v), q * v)) << v;
}

TEST(Matrix4x4, InverseOfTRSGivesIdentity) {
  const struct {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
  } cases[] = {
      {{0, 0, 0}, Quaternion::identity(), {1, 1, 1}},
      {{1, 2, 3}, Quaternion::Euler(0, 90, 0), {2, 2, 2}},
      {{-5, 0.5f, 100}, Quaternion::Euler(33, -120, 75), {0.5f, 3, 1.25f}},
      {{0, -7, 0}, Quaternion::AngleAxis(10, {1, 1, 0}), {-1, 1, 1}},  // mirrored
  };
  for (const auto& k : cases) {
    const Matrix4x4 m = Matrix4x4::TRS(k.position, k.rotation, k.scale);
    // Both orders are tried, since the inverse has to cancel from the left as well as from the
    // right.
    EXPECT_TRUE(NearMatrix(m * m.inverse(), Matrix4x4::identity())) << k.position;
    EXPECT_TRUE(NearMatrix(m.inverse() * m, Matrix4x4::identity())) << k.position;
    // Rotation contributes a factor of 1 and translation nothing, which leaves the product of the
    // scales: 2 * 2 * 2 = 8 for the second row and -1 for the mirrored one.
    EXPECT_NEAR(m.determinant(), k.scale.x * k.scale.y * k.scale.z, 1e-4f) << k.position;
    // The looser tolerance leaves room for float digits lost when a small point is carried out to
    // a position near 100 and back.
    EXPECT_TRUE(Near(m.inverse().MultiplyPoint(m.MultiplyPoint({1, -2, 3})), {1, -2, 3}, 1e-3f));
  }
  // Singular matrices have no inverse; zero comes back rather than infinities.
  EXPECT_EQ(Matrix4x4::Scale({1, 0, 1}).inverse(), Matrix4x4::zero());
  EXPECT_EQ(Matrix4x4::zero().inverse(), Matrix4x4::zero());
}

TEST(Matrix4x4, Transpose) {
  Matrix4x4 m;
  // Each element holds its own index, so no two are equal and a misplaced one cannot go unnoticed.
  for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(i);
  const Matrix4x4 t = m.transpose();
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) EXPECT_EQ(t(row, col), m(col, row));
  EXPECT_EQ(t.transpose(), m);
}

TEST(Matrix4x4, PerspectiveMapsNearAndFarPlanes) {
  // Arguments are vertical field of view in degrees, aspect, near and far. The view looks down -Z,
  // so z = -1 lies on the near plane. Depth is not linear: at z = -2 it is 101/99 - 200/(99 * 2) =
  // 1/99, already about half way through the -1..1 range.
  const Matrix4x4 p = Matrix4x4::Perspective(90, 1, 1, 100);
  const struct {
    Vector3 view, ndc;
  } cases[] = {
      {{0, 0, -1}, {0, 0, -1}},
      {{0, 0, -100}, {0, 0, 1}},
      {{1, 1, -1}, {1, 1, -1}},     // 90 degrees: the frustum edge at 45
      {{-2, 0, -2}, {-1, 0, 1.0f / 99.0f}},
      {{0, 50, -100}, {0, 0.5f, 1}},
  };
  for (const auto& k : cases) EXPECT_TRUE(Near(p.MultiplyPoint(k.view), k.ndc)) << k.view;
  // A wider aspect squeezes x; a 60 degree field of view scales by 1/tan(30).
  const Matrix4x4 wide = Matrix4x4::Perspective(60, 2, 0.5f, 50);
  EXPECT_NEAR(wide(1, 1), 1.7320508f, 1e-5f);
  EXPECT_NEAR(wide(0, 0), 0.8660254f, 1e-5f);
  EXPECT_TRUE(Near(wide.MultiplyPoint({0, 0, -0.5f}), {0, 0, -1}));
  EXPECT_TRUE(Near(wide.MultiplyPoint({0, 0, -50}), {0, 0, 1}, 1e-3f));
}

TEST(Matrix4x4, OrthoMapsBoxToCube) {
  // Near and far are distances along -Z, hence the negative z inputs. Depth is linear here, so the
  // midpoint (0.1 + 10) / 2 = 5.05 maps to 0.
  const Matrix4x4 o = Matrix4x4::Ortho(-2, 2, -1, 1, 0.1f, 10);
  const struct {
    Vector3 view, ndc;
  } cases[] = {
      {{2, 1, -0.1f}, {1, 1, -1}},
      {{-2, -1, -10}, {-1, -1, 1}},
      {{0, 0, -5.05f}, {0, 0, 0}},
  };
  for (const auto& k : cases) EXPECT_TRUE(Near(o.MultiplyPoint(k.view), k.ndc)) << k.view;
  // Passing bottom = 600 and top = 0 flips y, which sends the top left corner (0,0) to (-1,1).
  const Matrix4x4 screen = Matrix4x4::Ortho(0, 800, 600, 0, -1, 1);  // GUI: y grows downwards
  EXPECT_TRUE(Near(screen.MultiplyPoint({0, 0, 0}), {-1, 1, 0}));
  EXPECT_TRUE(Near(screen.MultiplyPoint({800, 600, 0}), {1, -1, 0}));
}

TEST(Matrix4x4, GLViewKeepsRightUpAndForward) {
  // Camera at (0,0,-5) turned to face world +X; its right is world back.
  const Matrix4x4 camera = Matrix4x4::TRS({0, 0, -5}, Quaternion::Euler(0, 90, 0), Vector3::one());
  // toGLView turns the camera's placement in the world into a view matrix whose forward is -Z, as
  // Perspective expects. World (1,0,-5) is one unit ahead of the camera, becomes view (0,0,-1) and
  // so lands on the near plane.
  const Matrix4x4 clip = Matrix4x4::Perspective(90, 1, 1, 100) * toGLView(camera);
  const struct {
    Vector3 world, ndc;
  } cases[] = {
      {{1, 0, -5}, {0, 0, -1}},     // on the near plane straight ahead
      {{100, 0, -5}, {0, 0, 1}},    // on the far plane
      {{1, 1, -5}, {0, 1, -1}},     // up stays up
      {{1, 0, -6}, {1, 0, -1}},     // camera right stays screen right
  };
  for (const auto& k : cases) EXPECT_TRUE(Near(clip.MultiplyPoint(k.world), k.ndc)) << k.world;
  // Behind the camera: w turns negative.
  EXPECT_LT((clip * Vector4(-1, 0, -5, 1)).w, 0.0f);
}

TEST(Matrix4x4, LookAtPlacesObjectFacingTarget) {
  // The target lies straight along +Z, so no turn is needed and the translation remains. The
  // result places an object in the world; a view matrix would carry the opposite translation.
  const Matrix4x4 m = Matrix4x4::LookAt({1, 2, 3}, {1, 2, 13}, Vector3::up());
  EXPECT_TRUE(NearMatrix(m, Matrix4x4::Translate({1, 2, 3})));
  const Matrix4x4 side = Matrix4x4::LookAt({0, 0, 0}, {5, 0, 0}, Vector3::up());
  EXPECT_TRUE(Near(side.MultiplyVector(Vector3::forward()), Vector3::right()));
  EXPECT_TRUE(Near(side.MultiplyVector(Vector3::up()), Vector3::up()));
  EXPECT_TRUE(Near(side.MultiplyVector(Vector3::right()), Vector3::back()));
}

}  // namespace
}  // namespace bm
