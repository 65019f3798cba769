/*
 * Checks that wall-clock times are written as ISO 8601 text in UTC and read back, and that
 * malformed text yields an empty optional.
 */
#include <gtest/gtest.h>

#include "platform/kits/Iso8601.h"

namespace bm {
namespace {

using namespace std::chrono;

TEST(Iso8601, FormatsUtcAndReadsItBack) {
    struct Case {
        long long unix;
        const char* text;
    };
    // Includes a leap day and the second before 1970, where the count is negative.
    for (auto c : {Case{0, "1970-01-01T00:00:00Z"}, Case{951782400, "2000-02-29T00:00:00Z"},
                   Case{1709287199, "2024-03-01T09:59:59Z"}, Case{-1, "1969-12-31T23:59:59Z"}}) {
        WallTime t{std::chrono::seconds(c.unix)};
        EXPECT_EQ(formatIso8601(t), c.text);
        EXPECT_EQ(parseIso8601(c.text), t) << c.text;
    }
}

TEST(Iso8601, ReadsOffsetsAndFractions) {
    auto utc = *parseIso8601("2024-03-01T10:00:00Z");
    // The offset is subtracted to get UTC: 12:30 minus 2:30 is 10:00, and below 5:00 plus 5:00 is
    // 10:00.
    EXPECT_EQ(parseIso8601("2024-03-01T12:30:00+02:30"), utc);
    EXPECT_EQ(parseIso8601("2024-03-01T05:00:00-05:00"), utc);
    EXPECT_EQ(*parseIso8601("2024-03-01T10:00:00.5Z") - utc, milliseconds(500));
}

TEST(Iso8601, RejectsMalformedText) {
    // The zone is required, and an offset needs its colon. Dates are checked against the calendar,
    // so 29 February 2023 is refused.
    for (const char* bad : {"", "2024-03-01", "2024-03-01T10:00:00", "2024-13-01T00:00:00Z", "2023-02-29T00:00:00Z",
                            "2024-03-01T24:00:00Z", "2024-03-01T10:00:00Zjunk", "2024-03-01T10:00:00+0200",
                            "20x4-03-01T10:00:00Z", "2024-03-01T10:00:00."})
        EXPECT_FALSE(parseIso8601(bad).has_value()) << bad;
}

}  // namespace
}  // namespace bm
