// What the history plot shows, worked out without drawing: older points
// folded into buckets, the sample under the pointer, the alarm bands, the
// gaps by cause and the value axes' range.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/history.h"
#include "history/history_view.h"

namespace zelk20 {
namespace {

using namespace std::chrono_literals;

// Both clocks, starting on a whole bucket of the time axis.
struct Feed {
    Moment now{std::chrono::system_clock::time_point{} + 1000h, std::chrono::steady_clock::time_point{} + 5h};
    History history{now};

    void frame(std::uint8_t alarm = 0, std::uint16_t u1 = 2400, std::chrono::milliseconds after = 200ms) {
        now.wall += after;
        now.steady += after;
        StatusValues values;
        values.alarm = alarm;
        values.measured_hundredths[0] = u1;
        history.frame(now, values);
    }
    void tick(bool silent) { history.watchdog(now, silent); }
};

TEST(HistoryBuckets, OlderPointsFoldIntoBucketsAndAOneFrameDipSurvives) {
    Feed feed;
    // Two hours at five frames a second; one frame dips to 19,6 V ten minutes in.
    const std::size_t frames = 2 * 3600 * 5;
    const std::size_t dip = 10 * 60 * 5;
    double dip_axis = 0;
    for (std::size_t n = 0; n < frames; ++n) {
        feed.frame(n == dip ? 0x01 : 0x00, n == dip ? 1960 : 2400);
        if (n == dip) dip_axis = feed.history.points().back().axis;
    }
    const History& history = feed.history;
    ASSERT_EQ(history.points().size(), history_point_capacity);
    ASSERT_FALSE(history.buckets().empty());
    // The buckets cover what left the full rate, each its width, in order.
    const double width = std::chrono::duration<double>(history_bucket_width).count();
    for (std::size_t k = 1; k < history.buckets().size(); ++k) {
        EXPECT_DOUBLE_EQ(history.buckets()[k].axis - history.buckets()[k - 1].axis, width);
    }
    EXPECT_LE(history.buckets().back().axis + width, history.points().front().axis + width);
    const auto holding = std::find_if(history.buckets().begin(), history.buckets().end(), [&](const HistoryBucket& b) {
        return b.axis <= dip_axis && dip_axis < b.axis + width;
    });
    ASSERT_NE(holding, history.buckets().end());
    EXPECT_EQ(holding->lowest.measured_hundredths[0], 1960);
    EXPECT_EQ(holding->highest.measured_hundredths[0], 2400);
    EXPECT_EQ(holding->highest.alarm, 0x01);  // lit at some time in it
    EXPECT_EQ(holding->lowest.alarm, 0x00);   // not all the time
    // The readout there says the range, and the band shows the frame's alarm.
    const std::optional<HistorySample> sample = history.sample_at(dip_axis, 0.1);
    ASSERT_TRUE(sample);
    EXPECT_TRUE(sample->bucket);
    EXPECT_EQ(sample->lowest.measured_hundredths[0], 1960);
    const std::vector<AlarmBand> bands = alarm_bands(history, holding->axis - 60, holding->axis + 60);
    EXPECT_EQ(bands, (std::vector<AlarmBand>{{0, holding->axis, holding->axis + width}}));
}

TEST(HistoryBuckets, AreKeptForADayAndCarryTheirGaps) {
    Feed feed;
    // A frame every 0,8 seconds for 26 hours, with a silence of a minute after 25 hours.
    for (int n = 0; n < 26 * 4500; ++n) {
        feed.frame(0, 2400, n == 25 * 4500 ? 60s : 800ms);
    }
    const History& history = feed.history;
    const double day = std::chrono::duration<double>(history_bucket_span).count();
    EXPECT_GE(history.buckets().front().axis, history.buckets().back().axis - day);
    EXPECT_LE(history.buckets().size(), static_cast<std::size_t>(day / 10) + 1);
    // 20000 points at 0,8 seconds reach back over four hours: the silence is still at full rate.
    const auto gaps = gap_spans(history, history.points().front().axis, history.points().back().axis);
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_EQ(gaps[0].cause, HistoryGap::silence);
    EXPECT_NEAR(gaps[0].to - gaps[0].from, 60, 1e-6);
}

TEST(HistorySampleAt, FindsThePointTheBucketOrTheGapAndItsCause) {
    Feed feed;
    feed.frame(0x00, 2400);
    feed.frame(0x08, 2410);  // axis +0,2
    feed.tick(true);
    feed.frame(0x08, 2420, 3s);  // after a silence: +3,2
    feed.history.handed_over(feed.now);
    feed.frame(0x00, 2430, 30s);  // after the hand-over: +33,2
    const double first = feed.history.points().front().axis;
    struct Row {
        const char* name;
        double at;  // after the first point
        std::optional<std::uint16_t> u1;
        HistoryGap gap;
        std::uint8_t alarm;
    };
    const Row rows[] = {
        {"on a point", 0.2, 2410, HistoryGap::none, 0x08},
        {"nearer the first", 0.05, 2400, HistoryGap::none, 0x00},
        {"within reach after the last before a gap", 0.25, 2410, HistoryGap::none, 0x08},
        {"in a silent spell", 1.5, std::nullopt, HistoryGap::silence, 0},
        {"within reach before the first after it", 3.15, 2420, HistoryGap::none, 0x08},
        {"in a hand-over", 20, std::nullopt, HistoryGap::hand_over, 0},
        {"on the latest", 33.2, 2430, HistoryGap::none, 0x00},
        {"after the latest: nothing", 40, std::nullopt, HistoryGap::none, 0},
        {"before the oldest: nothing", -5, std::nullopt, HistoryGap::none, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<HistorySample> sample = feed.history.sample_at(first + row.at, 0.1);
        if (!row.u1 && row.gap == HistoryGap::none) {
            EXPECT_FALSE(sample);
            continue;
        }
        ASSERT_TRUE(sample);
        EXPECT_EQ(sample->gap, row.gap);
        EXPECT_FALSE(sample->bucket);
        if (!row.u1) continue;
        EXPECT_EQ(sample->lowest.measured_hundredths[0], *row.u1);
        EXPECT_EQ(sample->highest.alarm, row.alarm);
    }
}

TEST(HistoryView, AlarmBandsAndGapsFollowTheBitsAndTheirCauses) {
    struct Step {
        std::uint8_t alarm;
        enum { frame, silence, hand_over } before = frame;
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;  // one frame each, 200 ms apart unless after a gap (5 s)
        std::vector<AlarmBand> bands;  // in frame numbers
        std::vector<GapSpan> gaps;     // in frame numbers
    };
    const Row rows[] = {
        {"no alarm", {{0}, {0}, {0}}, {}, {}},
        {"on and off: from the first lit to the first off", {{0}, {0x04}, {0x04}, {0}}, {{2, 1, 3}}, {}},
        {"a single frame lit", {{0}, {0x10}, {0}}, {{4, 1, 2}}, {}},
        {"lit to the latest", {{0}, {0x80}, {0x80}}, {{6, 1, 2}}, {}},
        {"two lamps, by lamp", {{0x09}, {0x01}, {0}}, {{0, 0, 2}, {3, 0, 1}}, {}},
        {"a silence ends a band at its last lit frame",
         {{0x01}, {0x01}, {0x01, Step::silence}, {0}},
         {{0, 0, 1}, {0, 2, 3}},
         {{HistoryGap::silence, 1, 2}}},
        {"a hand-over is a gap of its own", {{0}, {0, Step::hand_over}}, {}, {{HistoryGap::hand_over, 0, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Feed feed;
        std::vector<double> axis;
        for (const Step& step : row.steps) {
            if (step.before == Step::silence) feed.tick(true);
            if (step.before == Step::hand_over) feed.history.handed_over(feed.now);
            feed.frame(step.alarm, 2400, step.before == Step::frame ? 200ms : 5000ms);
            axis.push_back(feed.history.points().back().axis);
        }
        std::vector<AlarmBand> expected_bands;
        for (const AlarmBand& band : row.bands) {
            expected_bands.push_back({band.lamp, axis[static_cast<std::size_t>(band.from)], axis[static_cast<std::size_t>(band.to)]});
        }
        std::vector<GapSpan> expected_gaps;
        for (const GapSpan& gap : row.gaps) {
            expected_gaps.push_back({gap.cause, axis[static_cast<std::size_t>(gap.from)], axis[static_cast<std::size_t>(gap.to)]});
        }
        EXPECT_EQ(alarm_bands(feed.history, axis.front(), axis.back()), expected_bands);
        EXPECT_EQ(gap_spans(feed.history, axis.front(), axis.back()), expected_gaps);
    }
}

TEST(HistoryView, ValueAxesScaleToTheValuesShownAndMarkThresholdsOutside) {
    struct Row {
        const char* name;
        std::optional<ValueRange> shown;
        std::vector<double> thresholds;
        bool with_thresholds;
        double top_share;
        double mark_share;
        ValueRange range;
        std::vector<std::size_t> above;
        std::vector<std::size_t> below;
    };
    const Row rows[] = {
        {"2 A under thresholds of 5 and 20 A: marked above", ValueRange{1.8, 2.2}, {5, 20, 0.5}, false, 0, 0,
         {1.7, 2.3}, {0, 1}, {2}},
        {"the thresholds brought into view", ValueRange{1.8, 2.2}, {5, 20, 0.5}, true, 0, 0,
         {0.5 - 0.975, 20 + 0.975}, {}, {}},
        {"a threshold inside stays as it is", ValueRange{19, 25}, {20.4}, false, 0, 0, {18.7, 25.3}, {}, {}},
        {"nothing shown: the empty range", std::nullopt, {}, false, 0, 0, {-0.25, 5.25}, {}, {}},
        // 0,6 A of values and margins take three quarters of the height.
        {"a quarter kept free at the top: a threshold there is inside", ValueRange{1.8, 2.2}, {2.45, 2.6}, false, 0.25, 0,
         {1.7, 2.5}, {1}, {}},
        // 0,6 A of values and margins keep four fifths: the mark's fifth above them.
        {"a mark above gets its room above the values", ValueRange{1.8, 2.2}, {5}, false, 0, 0.2, {1.7, 2.45}, {0}, {}},
        // Lanes 0,2 and a mark 0,2 above, the other mark 0,2 below: 0,6 A keep 0,4 of 1,5 A.
        {"marks at both edges, under the lanes", ValueRange{1.8, 2.2}, {5, 0.5}, false, 0.2, 0.2, {1.4, 2.9}, {0}, {1}},
        {"no threshold outside: no room for marks", ValueRange{19, 25}, {20.4}, false, 0, 0.2, {18.7, 25.3}, {}, {}},
        {"thresholds brought into view: no marks, no room", ValueRange{1.8, 2.2}, {5, 20, 0.5}, true, 0, 0.2,
         {0.5 - 0.975, 20 + 0.975}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ValueScale scale = value_scale(row.shown, row.thresholds, row.with_thresholds, {0, 5}, 0.1, row.top_share,
                                             row.mark_share);
        EXPECT_NEAR(scale.range.lower, row.range.lower, 1e-9);
        EXPECT_NEAR(scale.range.upper, row.range.upper, 1e-9);
        EXPECT_EQ(scale.above, row.above);
        EXPECT_EQ(scale.below, row.below);
    }
}

}  // namespace
}  // namespace zelk20
