/*
 * Keeps the plot's points, their folded buckets and the event list, fed in arrival order by frame,
 * watchdog, hand-over and configuration calls. EventTracker decides which events a frame or tick
 * brings. History files them, folding a flickering alarm's changes into its latest row, and sets a
 * gap cause on the next point. Points over capacity fold into fixed-width buckets, and events drop
 * out by count and by age. axis_seconds, wall_time_at and sample_at map monotonic arrivals onto
 * the plot's axis and back.
 */
#include "history/history.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace zelk20 {

namespace {

// Compares how far the wall clock moved since the last point with how far the monotonic clock did,
// as an absolute difference. With 200 ms steady but 1.2 s on the wall, the difference is 1 s, over
// wall_clock_jump, so the clock was set.
bool wall_clock_set(const HistoryPoint& last, std::chrono::system_clock::time_point wall, std::chrono::steady_clock::duration since) {
    const auto wall_since = wall - last.time;
    const auto difference = wall_since > since ? wall_since - since : since - wall_since;
    return difference > wall_clock_jump;
}

// A gap's cause, when several come before one point: the hand-over says most,
// a silence more than a clock set meanwhile.
HistoryGap stronger(HistoryGap a, HistoryGap b) {
    const auto rank = [](HistoryGap gap) {
        switch (gap) {
        case HistoryGap::none: return 0;
        case HistoryGap::clock_set: return 1;
        case HistoryGap::silence: return 2;
        case HistoryGap::hand_over: return 3;
        }
        return 0;
    };
    // On equal rank `a` is kept.
    return rank(a) >= rank(b) ? a : b;
}

constexpr double bucket_seconds = std::chrono::duration<double>(history_bucket_width).count();

// The lowest alarm byte is ANDed and the highest ORed, so a bit stays in lowest only if lit in
// every folded point.
void widen(HistoryBucket& bucket, const StatusValues& values) {
    for (std::size_t k = 0; k < values.measured_hundredths.size(); ++k) {
        bucket.lowest.measured_hundredths[k] = std::min(bucket.lowest.measured_hundredths[k], values.measured_hundredths[k]);
        bucket.highest.measured_hundredths[k] = std::max(bucket.highest.measured_hundredths[k], values.measured_hundredths[k]);
    }
    for (std::size_t k = 0; k < values.threshold_tenths.size(); ++k) {
        bucket.lowest.threshold_tenths[k] = std::min(bucket.lowest.threshold_tenths[k], values.threshold_tenths[k]);
        bucket.highest.threshold_tenths[k] = std::max(bucket.highest.threshold_tenths[k], values.threshold_tenths[k]);
    }
    bucket.lowest.alarm &= values.alarm;
    bucket.highest.alarm |= values.alarm;
}

}  // namespace

double History::axis_seconds(Steady steady) const {
    // The origin's wall seconds since the epoch plus the monotonic time since the origin. With an
    // origin at 1000 s, a frame 3.5 s later sits at 1003.5, whatever the wall clock does
    // meanwhile.
    return std::chrono::duration<double>(origin_.wall.time_since_epoch() + (steady - origin_.steady)).count();
}

History::Time History::wall_time_at(double axis) const {
    const auto seconds = [](double s) {
        return std::chrono::duration_cast<Time::duration>(std::chrono::duration<double>(s));
    };
    // With no points the axis is read as seconds since the epoch.
    if (points_.empty()) return Time{} + seconds(axis);
    // The last point at or before `axis`, or the first.
    auto after = std::upper_bound(points_.begin(), points_.end(), axis,
                                  [](double a, const HistoryPoint& point) { return a < point.axis; });
    // A place before the first point is labelled by extrapolating back from it.
    const HistoryPoint& near = after == points_.begin() ? points_.front() : *(after - 1);
    return near.time + seconds(axis - near.axis);
}

std::vector<HistoryEvent> EventTracker::frame(Moment at, const StatusValues& values) {
    std::vector<HistoryEvent> brought;
    // The link-back event comes before any alarm change of the same frame.
    if (silent_) {
        brought.push_back({.time = at.wall, .subject = HistorySubject::link, .on = false, .arrival = at.steady});
        silent_ = false;
    }
    for (std::size_t lamp = 0; lamp < lamp_count; ++lamp) {
        const bool was = (last_alarm_ & lamp_alarm_bits[lamp]) != 0;
        const bool is = (values.alarm & lamp_alarm_bits[lamp]) != 0;
        if (was != is) {
            brought.push_back({.time = at.wall,
                               .subject = HistorySubject::alarm,
                               .lamp = lamp,
                               .on = is,
                               .standing = run_begun_,
                               .arrival = at.steady});
        }
    }
    // Kept across silences and hand-overs, so the next frame compares with the last one before
    // them.
    last_alarm_ = values.alarm;
    // Only the first frame after run_began marks its changes standing.
    run_begun_ = false;
    return brought;
}

std::optional<HistoryEvent> EventTracker::watchdog(Moment at, bool silent) {
    // The first tick after the hand-back speaks of a second the port spent
    // mostly handed over: the module has not had the time to send a frame.
    const bool back_since_last_tick = std::exchange(back_since_last_tick_, false);
    // The exchange clears the flag on every tick, silent or not, so only the first tick after a
    // hand-back is skipped. silent_ makes the silence reported once.
    if (!silent || silent_ || handed_over_ || back_since_last_tick) return std::nullopt;
    silent_ = true;
    return HistoryEvent{.time = at.wall, .subject = HistorySubject::link, .on = true, .arrival = at.steady};
}

HistoryEvent EventTracker::handed_over(Moment at) {
    handed_over_ = true;
    return {.time = at.wall, .subject = HistorySubject::hand_over, .on = true, .arrival = at.steady};
}

HistoryEvent EventTracker::handed_back(Moment at) {
    handed_over_ = false;
    back_since_last_tick_ = true;
    return {.time = at.wall, .subject = HistorySubject::hand_over, .on = false, .arrival = at.steady};
}

HistoryEvent EventTracker::run_began(Moment at) {
    *this = EventTracker();
    run_begun_ = true;
    return {.time = at.wall, .subject = HistorySubject::run, .on = true, .arrival = at.steady};
}

HistoryEvent EventTracker::run_ended(Moment at) {
    return {.time = at.wall, .subject = HistorySubject::run, .on = false, .arrival = at.steady};
}

std::vector<HistoryEvent> History::frame(Moment at, const StatusValues& values) {
    const Time time = at.wall;
    const double axis = axis_seconds(at.steady);
    // The first point gets no silence or clock gap, though one pending from a hand-over or
    // watchdog tick before it still applies.
    if (!points_.empty()) {
        const auto since = at.steady - last_arrival_;
        // The interval runs from the previous frame's arrival, so frames 1.3 s apart put a silence
        // on this point.
        if (since >= history_gap_after) gap_pending_ = stronger(gap_pending_, HistoryGap::silence);
        if (wall_clock_set(points_.back(), time, since)) gap_pending_ = stronger(gap_pending_, HistoryGap::clock_set);
    }
    last_arrival_ = at.steady;
    std::vector<HistoryEvent> brought = tracker_.frame(at, values);
    for (const HistoryEvent& event : brought) {
        if (event.subject == HistorySubject::alarm) {
            add_alarm(event);
        } else {
            add(event);
        }
    }
    // The point carries every gap cause gathered since the last point, the strongest winning, and
    // the pending cause is then cleared.
    points_.push_back({.time = time, .values = values, .gap = gap_pending_, .axis = axis});
    gap_pending_ = HistoryGap::none;
    if (points_.size() > history_point_capacity) {
        // Only the oldest point leaves, so points_ stays at history_point_capacity while buckets
        // take the older ones.
        fold(points_.front());
        points_.pop_front();
    }
    drop_old(at.steady);
    return brought;
}

std::optional<HistoryEvent> History::watchdog(Moment at, bool silent) {
    // Run on every tick as well, so events age out even while no frames come.
    drop_old(at.steady);
    const std::optional<HistoryEvent> event = tracker_.watchdog(at, silent);
    if (!event) return std::nullopt;
    // The silence waits for the next point to show as its gap.
    gap_pending_ = stronger(gap_pending_, HistoryGap::silence);
    return add(*event);
}

HistoryEvent History::handed_over(Moment at) {
    gap_pending_ = HistoryGap::hand_over;
    return add(tracker_.handed_over(at));
}

// The pending hand-over gap stays until the next frame takes it.
HistoryEvent History::handed_back(Moment at) { return add(tracker_.handed_back(at)); }

HistoryEvent History::configuration(Moment at, ConfigurationStep step, std::string detail) {
    return add({.time = at.wall,
                .subject = HistorySubject::configuration,
                .step = step,
                .detail = std::move(detail),
                .arrival = at.steady});
}

std::vector<HistoryEvent> History::standing_alarms(Time time) const {
    std::vector<HistoryEvent> standing;
    for (std::size_t lamp = 0; lamp < lamp_count; ++lamp) {
        if ((tracker_.last_alarm() & lamp_alarm_bits[lamp]) != 0) {
            // No arrival is set: these are never added, so they do not age.
            standing.push_back({.time = time, .subject = HistorySubject::alarm, .lamp = lamp, .on = true});
        }
    }
    return standing;
}

HistoryEvent History::add(HistoryEvent event) {
    events_.push_back(event);
    if (events_.size() > history_event_capacity) {
        events_.pop_front();
        ++events_dropped_;
    }
    return event;
}

HistoryEvent History::add_alarm(const HistoryEvent& event) {
    // Holds the lamp's last two change arrivals. Changes at 0, 1.5 and 3.0 s make the third
    // flickering, both spacings being under alarm_flicker_interval; the pair still slides when a
    // change is folded.
    auto& [last, before] = changed_[event.lamp];
    const bool flickering = last && before && event.arrival - *last < alarm_flicker_interval &&
                            *last - *before < alarm_flicker_interval;
    before = last;
    last = event.arrival;
    if (flickering) {
        // The lamp's newest alarm row, searched from the end; if it has dropped out, the change
        // becomes a row again.
        const auto row = std::find_if(events_.rbegin(), events_.rend(), [&](const HistoryEvent& kept) {
            return kept.subject == HistorySubject::alarm && kept.lamp == event.lamp;
        });
        if (row != events_.rend()) {
            row->on = event.on;
            ++row->changes;
            ++changes_folded_;
            // Counted in the row, not added, so a flicker neither grows events_ nor pushes older
            // events out.
            return event;
        }
    }
    return add(event);
}

void History::fold(const HistoryPoint& point) {
    // The bucket's start rounds down to a multiple of the width: axis 1003.5 with 10 s buckets
    // gives 1000.
    const double start = std::floor(point.axis / bucket_seconds) * bucket_seconds;
    if (filling_ && filling_->axis == start) {
        widen(*filling_, point.values);
        filling_->gap = stronger(filling_->gap, point.gap);
        return;
    }
    // A point in a new bucket completes the filling one; the new bucket opens with that point's
    // values and gap.
    if (filling_) buckets_.push_back(*filling_);
    filling_ = HistoryBucket{.axis = start, .time = point.time, .lowest = point.values, .highest = point.values, .gap = point.gap};
    // Complete buckets starting more than history_bucket_span before the new one drop out.
    const double oldest = start - std::chrono::duration<double>(history_bucket_span).count();
    while (!buckets_.empty() && buckets_.front().axis < oldest) buckets_.pop_front();
}

std::optional<HistorySample> History::sample_at(double axis, double reach) const {
    // Points are looked at when the place lies no more than `reach` before the oldest point;
    // otherwise the complete buckets are.
    if (!points_.empty() && axis >= points_.front().axis - reach) {
        auto after = std::upper_bound(points_.begin(), points_.end(), axis,
                                      [](double a, const HistoryPoint& point) { return a < point.axis; });
        if (after == points_.end()) {
            const HistoryPoint& last = points_.back();
            // Past the latest point only within reach, else nothing.
            if (axis - last.axis > reach) return std::nullopt;
            return HistorySample{.time = last.time, .lowest = last.values, .highest = last.values};
        }
        if (after == points_.begin()) return HistorySample{.time = after->time, .lowest = after->values, .highest = after->values};
        const HistoryPoint& before = *(after - 1);
        const bool in_gap = after->gap != HistoryGap::none;
        // With points at 10 and 14 after a silence and reach 0.5, a place at 12 is over reach from
        // both and shows the gap, labelled by wall_time_at.
        if (in_gap && axis - before.axis > reach && after->axis - axis > reach) {
            return HistorySample{.time = wall_time_at(axis), .lowest = {}, .highest = {}, .gap = after->gap};
        }
        // Not across a gap's edge: the side the place is within reach of.
        const bool nearer_before = in_gap ? axis - before.axis <= reach : axis - before.axis <= after->axis - axis;
        const HistoryPoint& near = nearer_before ? before : *after;
        return HistorySample{.time = near.time, .lowest = near.values, .highest = near.values};
    }
    auto bucket = std::upper_bound(buckets_.begin(), buckets_.end(), axis,
                                   [](double a, const HistoryBucket& b) { return a < b.axis; });
    // The last complete bucket starting at or before the place; none before the first.
    if (bucket == buckets_.begin()) return std::nullopt;
    --bucket;
    // A place past that bucket's width lies between buckets and shows nothing.
    if (axis >= bucket->axis + bucket_seconds) return std::nullopt;
    return HistorySample{.time = bucket->time, .lowest = bucket->lowest, .highest = bucket->highest, .gap = HistoryGap::none,
                         .bucket = true};
}

void History::drop_old(Steady now) {
    // Relies on events_ being in arrival order, so the oldest are always at the front.
    while (!events_.empty() && now - events_.front().arrival > history_event_span) {
        events_.pop_front();
        ++events_dropped_;
    }
}

}  // namespace zelk20
