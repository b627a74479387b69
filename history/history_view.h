#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "history/history.h"

// What the history plot draws besides its lines, worked out without drawing:
// the spans of the alarms lit, the gaps and their causes, and the range of a
// value axis. Places are on the plot's time axis (HistoryPoint::axis).
namespace zelk20 {

// A lamp lit from `from` to `to`: from its first point lit to its first
// point off, or to its last point lit before a gap; in older data, whole
// buckets in which it was lit at all.
struct AlarmBand {
    std::size_t lamp = 0;  // in the order of lamp_alarm_bits
    double from = 0;
    double to = 0;
    friend bool operator==(const AlarmBand&, const AlarmBand&) = default;
};

// No line between `from` (the last point before) and `to` (the first after).
struct GapSpan {
    HistoryGap cause = HistoryGap::silence;
    double from = 0;
    double to = 0;
    friend bool operator==(const GapSpan&, const GapSpan&) = default;
};

// The bands and gaps that reach into [from, to], by lamp and then in time
// order (bands), in time order (gaps).
std::vector<AlarmBand> alarm_bands(const History& history, double from, double to);
std::vector<GapSpan> gap_spans(const History& history, double from, double to);

// A value axis: the values shown with a margin, or `empty` when none are
// shown, and above them `top_share` of its height kept free (the lanes where
// the alarm bands run); the thresholds in it as they are, those outside
// listed (by their index in `thresholds`) to be marked at its edge. With
// `with_thresholds` the range takes them in too. Where a threshold is marked,
// `mark_share` of the height is kept free at that edge (at the top under the
// lanes) for the mark, so that it never covers a value.
struct ValueRange {
    double lower = 0;
    double upper = 0;
};
struct ValueScale {
    ValueRange range;
    std::vector<std::size_t> above;  // over the upper edge
    std::vector<std::size_t> below;  // under the lower edge
};
ValueScale value_scale(std::optional<ValueRange> shown, std::span<const double> thresholds, bool with_thresholds,
                       ValueRange empty, double least_margin, double top_share, double mark_share = 0);

}  // namespace zelk20
