// The relay histogram read back from a server's /metrics page, as brakmoor-load reads it before
// and after a measurement.
#include <gtest/gtest.h>

#include "server/ServerMetrics.h"

namespace bm::server {
namespace {

TEST(RelayHistogram, AMetricsPageReadsBackAsTheServerCountedAndADifferenceIsTheMeasurement) {
    ServerMetrics m;
    // The second argument is how many deliveries the delay counts for: 15 are counted before the
    // first reading and 5 after it.
    m.observeRelay(0.0004, 10);
    m.observeRelay(0.004, 5);
    const auto before = RelayHistogram::fromPrometheus(m.prometheus());
    ASSERT_TRUE(before);
    for (double q : {0.1, 0.5, 0.9, 0.99}) EXPECT_DOUBLE_EQ(before->quantile(q), m.relayQuantile(q)) << q;
    m.observeRelay(0.03, 4);
    m.observeRelay(0.7, 1);  // beyond the largest bound
    const auto after = RelayHistogram::fromPrometheus(m.prometheus());
    ASSERT_TRUE(after);
    // Only the later 4 + 1 observations remain. The median falls among the four of 0.03 s, hence
    // between 0.02 and 0.05; the 0.99 quantile falls on the single 0.7 s, hence above 0.5. Had the
    // earlier 15 stayed in, the median would be far lower.
    const RelayHistogram run = after->since(*before);
    EXPECT_DOUBLE_EQ(run.total(), 5);
    EXPECT_GT(run.quantile(0.5), 0.02);
    EXPECT_LE(run.quantile(0.5), 0.05);
    EXPECT_GT(run.quantile(0.99), 0.5);
    EXPECT_DOUBLE_EQ(RelayHistogram{}.quantile(0.99), 0) << "nothing counted";
}

// Each page breaks one rule of the format, and the whole page is refused rather than read in part.
// Bucket counts are cumulative, so 3 followed by 2 cannot be right, and the +Inf bucket carries
// the total.
TEST(RelayHistogram, APageWithoutAUsableHistogramIsRefused) {
    const std::string head = "brakmoor_relay_latency_seconds_bucket{le=\"";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"other metrics only", "brakmoor_rooms 3\n"},
        {"no +Inf bucket", head + "0.001\"} 3\n"},
        {"a count that falls", head + "0.001\"} 3\n" + head + "0.002\"} 2\n" + head + "+Inf\"} 4\n"},
        {"a count that is no number", head + "0.001\"} many\n" + head + "+Inf\"} 4\n"},
        {"a negative count", head + "0.001\"} -1\n" + head + "+Inf\"} 4\n"},
        {"bounds out of order", head + "0.002\"} 1\n" + head + "0.001\"} 2\n" + head + "+Inf\"} 4\n"},
        {"a bound that is no number", head + "soon\"} 1\n" + head + "+Inf\"} 4\n"},
        {"an unclosed label", head + "0.001 3\n" + head + "+Inf\"} 4\n"},
        {"an infinite count", head + "0.001\"} inf\n" + head + "+Inf\"} inf\n"},
    };
    for (const auto& c : cases) EXPECT_FALSE(RelayHistogram::fromPrometheus(c.text)) << c.what;
}

}  // namespace
}  // namespace bm::server
