#include "history/history_view.h"

#include <algorithm>
#include <array>

namespace zelk20 {

namespace {

constexpr double bucket_seconds = std::chrono::duration<double>(history_bucket_width).count();

// Buckets and points alike: where each begins and ends on the time axis,
// its alarm bits (a bucket's: lit at any time in it) and the gap before it.
struct Stretch {
    double from;
    double to;
    std::uint8_t alarm;
    HistoryGap gap;
};

// The stretches that reach into [from, to], with one on either side so that
// a band or gap crossing an edge is whole.
template <typename Visit>
void each_stretch(const History& history, double from, double to, Visit visit) {
    const auto& buckets = history.buckets();
    auto first_bucket = std::lower_bound(buckets.begin(), buckets.end(), from - bucket_seconds,
                                         [](const HistoryBucket& b, double a) { return b.axis < a; });
    if (first_bucket != buckets.begin()) --first_bucket;
    for (auto b = first_bucket; b != buckets.end() && b->axis <= to; ++b) {
        visit(Stretch{b->axis, b->axis + bucket_seconds, b->highest.alarm, b->gap});
    }
    const auto& points = history.points();
    auto first_point = std::lower_bound(points.begin(), points.end(), from,
                                        [](const HistoryPoint& p, double a) { return p.axis < a; });
    if (first_point != points.begin()) --first_point;
    for (auto p = first_point; p != points.end(); ++p) {
        visit(Stretch{p->axis, p->axis, p->values.alarm, p->gap});
        if (p->axis > to) break;
    }
}

}  // namespace

std::vector<AlarmBand> alarm_bands(const History& history, double from, double to) {
    std::array<std::optional<AlarmBand>, lamp_count> open{};
    std::vector<AlarmBand> bands;
    std::optional<Stretch> last;
    each_stretch(history, from, to, [&](const Stretch& here) {
        for (std::size_t lamp = 0; lamp < lamp_count; ++lamp) {
            std::optional<AlarmBand>& band = open[lamp];
            const bool lit = (here.alarm & lamp_alarm_bits[lamp]) != 0;
            if (band && (here.gap != HistoryGap::none || !lit)) {
                // Off: up to this point. Across a gap nothing is known: up to the last one lit.
                band->to = here.gap != HistoryGap::none ? last->to : here.from;
                bands.push_back(*band);
                band.reset();
            }
            if (lit && !band) band = AlarmBand{lamp, here.from, here.to};
            if (band) band->to = here.to;
        }
        last = here;
    });
    for (const std::optional<AlarmBand>& band : open) {
        if (band) bands.push_back(*band);
    }
    std::erase_if(bands, [&](const AlarmBand& band) { return band.to < from || band.from > to; });
    std::stable_sort(bands.begin(), bands.end(), [](const AlarmBand& a, const AlarmBand& b) { return a.lamp < b.lamp; });
    return bands;
}

std::vector<GapSpan> gap_spans(const History& history, double from, double to) {
    std::vector<GapSpan> gaps;
    std::optional<Stretch> last;
    each_stretch(history, from, to, [&](const Stretch& here) {
        if (last && here.gap != HistoryGap::none && here.from >= from && last->to <= to) {
            gaps.push_back({here.gap, last->to, here.from});
        }
        last = here;
    });
    return gaps;
}

ValueScale value_scale(std::optional<ValueRange> shown, std::span<const double> thresholds, bool with_thresholds,
                       ValueRange empty, double least_margin, double top_share, double mark_share) {
    ValueRange values = shown.value_or(empty);
    if (with_thresholds) {
        for (double threshold : thresholds) {
            values.lower = std::min(values.lower, threshold);
            values.upper = std::max(values.upper, threshold);
        }
    }
    const double margin = std::max(0.05 * (values.upper - values.lower), least_margin);
    ValueScale scale{{values.lower - margin, values.upper + margin}, {}, {}};
    if (top_share > 0 && top_share < 1) {
        scale.range.upper += (scale.range.upper - scale.range.lower) * top_share / (1 - top_share);
    }
    for (std::size_t k = 0; k < thresholds.size(); ++k) {
        if (thresholds[k] > scale.range.upper) scale.above.push_back(k);
        if (thresholds[k] < scale.range.lower) scale.below.push_back(k);
    }
    // Room for the marks: the values and their margins keep what is left.
    // A marked threshold that then falls into its mark's room is covered by
    // the mark that names it, never a value.
    const double top = std::max(top_share, 0.0) + (scale.above.empty() ? 0 : mark_share);
    const double bottom = scale.below.empty() ? 0 : mark_share;
    if (mark_share > 0 && (top > top_share || bottom > 0) && top + bottom < 1) {
        const double values_span = (values.upper - values.lower) + 2 * margin;
        const double whole = values_span / (1 - top - bottom);
        scale.range = {values.lower - margin - whole * bottom, values.upper + margin + whole * top};
    }
    return scale;
}

}  // namespace zelk20
