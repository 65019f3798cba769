/*
 * Checks the floating-point colour and its byte counterpart: named constants, blending,
 * arithmetic, printing and conversion in both directions. Float colours may leave the 0 to 1 range
 * and are held to a tolerance, while byte colours are compared exactly. Much of it pins down where
 * clamping happens, and how fractions are turned into bytes.
 */
#include "platform/math/Color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "platform/math/Color32.h"

namespace bm {
namespace {

::testing::AssertionResult NearColor(Color a, Color b, float tol = 1e-4f) {
  // Each channel must be within the tolerance on its own. A NaN channel fails, because comparisons
  // with NaN are false.
  if (std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol &&
      std::fabs(a.a - b.a) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " vs " << b;
}

TEST(Color, Constants) {
  const struct {
    const char* name;
    Color actual, expected;
  } cases[] = {
      {"red", Color::red(), {1, 0, 0, 1}},       {"green", Color::green(), {0, 1, 0, 1}},
      {"blue", Color::blue(), {0, 0, 1, 1}},     {"white", Color::white(), {1, 1, 1, 1}},
      {"black", Color::black(), {0, 0, 0, 1}},   {"yellow", Color::yellow(), {1, 0.92f, 0.016f, 1}},
      {"cyan", Color::cyan(), {0, 1, 1, 1}},     {"magenta", Color::magenta(), {1, 0, 1, 1}},
      {"gray", Color::gray(), {0.5f, 0.5f, 0.5f, 1}}, {"grey", Color::grey(), {0.5f, 0.5f, 0.5f, 1}},
      {"clear", Color::clear(), {0, 0, 0, 0}},
  };
  // The wider tolerance is for yellow: 235/255 is about 0.9216, which is 0.0016 away from the 0.92
  // in the table.
  for (const auto& k : cases) EXPECT_TRUE(NearColor(k.actual, k.expected, 2e-3f)) << k.name;
  // Yellow is exactly 235/255 green and 4/255 blue.
  EXPECT_EQ(Color32(Color::yellow()), Color32(255, 235, 4, 255));
  EXPECT_EQ(Color(0.1f, 0.2f, 0.3f).a, 1.0f);
}

TEST(Color, LerpAndArithmetic) {
  const struct {
    float t;
    Color lerp, unclamped;
  } cases[] = {
      {0.5f, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}},
      {2.0f, {1, 1, 1, 1}, {2, 2, 2, 1}},
      {-1.0f, {0, 0, 0, 1}, {-1, -1, -1, 1}},
  };
  // Lerp limits t to the range 0 to 1, while LerpUnclamped carries on past the ends: t = 2 from
  // black to white gives 2 per channel. Alpha stays 1 because both ends have 1.
  for (const auto& k : cases) {
    EXPECT_TRUE(NearColor(Color::Lerp(Color::black(), Color::white(), k.t), k.lerp)) << k.t;
    EXPECT_TRUE(NearColor(Color::LerpUnclamped(Color::black(), Color::white(), k.t), k.unclamped)) << k.t;
  }
  // Arithmetic covers alpha as well and does not clamp: two opaque colours add up to alpha 2, and
  // subtracting one from another leaves 0.
  EXPECT_TRUE(NearColor(Color::red() + Color::green(), {1, 1, 0, 2}));
  EXPECT_TRUE(NearColor(Color::gray() * 2.0f, {1, 1, 1, 2}));
  EXPECT_TRUE(NearColor(2.0f * Color::gray(), {1, 1, 1, 2}));
  EXPECT_TRUE(NearColor(Color::red() * Color::gray(), {0.5f, 0, 0, 1}));
  EXPECT_TRUE(NearColor(Color::white() - Color::gray(), {0.5f, 0.5f, 0.5f, 0}));
  EXPECT_TRUE(NearColor(Color::white() / 4.0f, {0.25f, 0.25f, 0.25f, 0.25f}));
  EXPECT_TRUE(Color(0.5f, 0.5f, 0.5f, 1) == Color::gray());
  EXPECT_TRUE(Color(0.5f, 0.5f, 0.5f, 1.0001f) != Color::gray());
  EXPECT_NEAR(Color::white().grayscale(), 1.0f, 1e-6f);
  EXPECT_NEAR(Color::red().grayscale(), 0.299f, 1e-6f);
  EXPECT_EQ(Color(0.2f, 0.7f, 0.4f).maxColorComponent(), 0.7f);
  Color c = Color::blue();
  EXPECT_EQ(c[2], 1.0f);
  c[0] = 0.25f;
  EXPECT_EQ(c.r, 0.25f);
  // Valid indices are 0 to 3, for r, g, b and a.
  EXPECT_THROW(c[4], std::out_of_range);
  std::ostringstream out;
  out << Color::yellow() << " " << Color32(1, 2, 3, 4);
  EXPECT_EQ(out.str(), "RGBA(1.000, 0.922, 0.016, 1.000) RGBA(1, 2, 3, 4)");
}

TEST(Color32, ConvertsWithClampingAndRounding) {
  const struct {
    Color color;
    Color32 bytes;
  } cases[] = {
      {{1, 0.5f, 0, 1}, {255, 128, 0, 255}},
      {{0.2f, 0.4f, 0.6f, 0.8f}, {51, 102, 153, 204}},
      {{2, -1, NAN, 1}, {255, 0, 0, 255}},  // out of range and NaN stay inside a byte
      {Color::clear(), {0, 0, 0, 0}},
  };
  // Channels are scaled by 255 and rounded, so 0.5 gives 127.5 and then 128. Values above 1 become
  // 255, and both negative values and NaN become 0.
  for (const auto& k : cases) EXPECT_EQ(Color32(k.color), k.bytes) << k.color;
  EXPECT_TRUE(NearColor(Color(Color32(255, 0, 51, 128)), {1, 0, 0.2f, 128.0f / 255.0f}));
  // Blending bytes drops the fraction where conversion rounds: halfway to 255 is 127.5, stored as
  // 127.
  EXPECT_EQ(Color32::Lerp({0, 0, 0, 0}, {200, 100, 50, 255}, 0.5f), Color32(100, 50, 25, 127));
  EXPECT_EQ(Color32::Lerp({0, 0, 0, 0}, {200, 100, 50, 255}, 2.0f), Color32(200, 100, 50, 255));
  // At t = 2 the channels would be 400, 200, 100 and 510; those above 255 stop there instead of
  // wrapping round.
  EXPECT_EQ(Color32::LerpUnclamped({0, 0, 0, 0}, {200, 100, 50, 255}, 2.0f), Color32(255, 200, 100, 255));
}

}  // namespace
}  // namespace bm
