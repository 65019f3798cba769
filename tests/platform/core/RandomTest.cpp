/*
 * Checks that random draws stay within their ranges, that both integer ends can come up even when
 * given in reverse order, and that a seed fixes the sequence. Seeds are constants, so a run can be
 * repeated.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/core/Random.h"

namespace bm {
namespace {

TEST(Random, WholeNumbersIncludeBothEnds) {
    struct Case {
        int a, b;
    };
    for (Case c : {Case{111, 998}, Case{0, 1}, Case{-3, 3}, Case{5, 5}, Case{9, 2}}) {
        Random r(7);
        std::set<int> seen;
        for (int i = 0; i < 20000; ++i) {
            int v = r.RangeInt(c.a, c.b);
            ASSERT_GE(v, std::min(c.a, c.b));
            ASSERT_LE(v, std::max(c.a, c.b));
            seen.insert(v);
        }
        int span = std::abs(c.b - c.a) + 1;
        // Full coverage is asked only of small ranges: {9, 2} must yield all 8 values, while {111,
        // 998} spans 888 and is held to its two ends.
        if (span <= 50) {
            EXPECT_EQ(static_cast<int>(seen.size()), span);
        }
        EXPECT_TRUE(seen.count(std::min(c.a, c.b)));
        EXPECT_TRUE(seen.count(std::max(c.a, c.b)));
    }
}

TEST(Random, SameSeedSameSequence) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        int x = a.RangeInt(0, 1000);
        EXPECT_EQ(x, b.RangeInt(0, 1000));
        differs |= x != c.RangeInt(0, 1000);
    }
    EXPECT_TRUE(differs);
}

TEST(Random, FloatRangesAndUnitSphere) {
    Random r(1);
    for (int i = 0; i < 10000; ++i) {
        float f = r.Range(-2.5f, 4.0f);
        ASSERT_GE(f, -2.5f);
        ASSERT_LE(f, 4.0f);
        float v = r.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        // The small margins allow for float rounding in the computed length.
        ASSERT_LE(r.insideUnitSphere().magnitude(), 1.0f + 1e-6f);
        ASSERT_NEAR(r.onUnitSphere().magnitude(), 1.0f, 1e-4f);
    }
}

}  // namespace
}  // namespace bm
