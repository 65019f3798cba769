// Per-call cost of the math a frame does most often: rotating vectors, building and inverting
// transforms, and sampling noise.
#include <benchmark/benchmark.h>

#include "platform/math/Mathf.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Quaternion.h"

namespace bm {
namespace {

// Times one maths operation per case, with no state shared between cases. Inputs are either fixed
// before the loop or moved a little on each iteration, and DoNotOptimize keeps the compiler from
// dropping a result nobody reads.
void BM_QuaternionRotateVector(benchmark::State& state) {
  const Quaternion q = Quaternion::Euler(12, 34, 56);
  Vector3 v{1, 2, 3};
  for (auto _ : state) {
    // Feeding the result back makes each rotation wait for the one before. Rotation keeps length,
    // so apart from rounding v stays at about 3.74, the root of 14.
    v = q * v;
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_QuaternionRotateVector);

void BM_QuaternionEulerRoundTrip(benchmark::State& state) {
  float y = 0.0f;
  for (auto _ : state) {
    const Vector3 e = Quaternion::Euler(20, y, 10).eulerAngles();
    benchmark::DoNotOptimize(e);
    y += 0.5f;
  }
}
BENCHMARK(BM_QuaternionEulerRoundTrip);

void BM_QuaternionSlerp(benchmark::State& state) {
  const Quaternion a = Quaternion::Euler(0, 10, 0), b = Quaternion::Euler(40, 120, -30);
  float t = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Quaternion::Slerp(a, b, t));
    // Sweeps t over the whole arc in about 1,000 steps. The test sees the old value, so one t just
    // above 1 is used before the restart at 0.
    t = t > 1.0f ? 0.0f : t + 0.001f;
  }
}
BENCHMARK(BM_QuaternionSlerp);

void BM_MatrixTRS(benchmark::State& state) {
  const Quaternion q = Quaternion::Euler(12, 34, 56);
  for (auto _ : state) benchmark::DoNotOptimize(Matrix4x4::TRS({1, 2, 3}, q, {1, 2, 1}));
}
BENCHMARK(BM_MatrixTRS);

void BM_MatrixMultiply(benchmark::State& state) {
  const Matrix4x4 a = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(12, 34, 56), {1, 2, 1});
  const Matrix4x4 b = Matrix4x4::Perspective(60, 16.0f / 9.0f, 0.3f, 1000);
  for (auto _ : state) benchmark::DoNotOptimize(b * a);
}
BENCHMARK(BM_MatrixMultiply);

void BM_MatrixInverse(benchmark::State& state) {
  // No scale factor is zero, so the matrix has an inverse.
  const Matrix4x4 a = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(12, 34, 56), {1, 2, 1});
  for (auto _ : state) benchmark::DoNotOptimize(a.inverse());
}
BENCHMARK(BM_MatrixInverse);

void BM_PerlinNoise(benchmark::State& state) {
  float x = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Mathf::PerlinNoise(x, 3.7f));
    // About 77 samples fall in each unit cell before x enters the next.
    x += 0.013f;
  }
}
BENCHMARK(BM_PerlinNoise);

}  // namespace
}  // namespace bm
