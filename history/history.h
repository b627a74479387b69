#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/status_frame.h"

// What the history window shows and records, without the window: every
// accepted frame as a point, and the events the monitor sees (an alarm bit
// going on or off, the link falling silent and coming back, the hand-over to
// the parameter window and back) and what the parameter window did with the
// configuration. The main window feeds it from the start of the program,
// whether the history window is shown or not.
namespace zelk20 {

// Over an hour at the module's five frames a second; older points drop out.
inline constexpr std::size_t history_point_capacity = 20000;
inline constexpr std::size_t history_event_capacity = 10000;
// An alarm bit that changes a third time in a row within this of its change
// before is flickering: its changes are counted in its latest row instead of
// each adding one. The recording still writes every change.
inline constexpr std::chrono::seconds alarm_flicker_interval{2};
// No frame accepted for this long is a gap in the plot, whether the watchdog
// saw the link silent or noise kept it busy.
inline constexpr std::chrono::seconds history_gap_after{1};
// The wall clock set (by hand or by a time server) by more than this between
// two frames, against the monotonic clock: a gap too.
inline constexpr std::chrono::milliseconds wall_clock_jump{500};
// Points older than those kept at full rate are folded into buckets of this
// width, each with the lowest and highest of every value, so that a dip of one
// frame still shows in a day's view; buckets are kept for a day.
inline constexpr std::chrono::seconds history_bucket_width{10};
inline constexpr std::chrono::hours history_bucket_span{24};
// Events are kept as long as the plot shows values, a day, so that the day's
// view, its list and its report hold the alarms of the night. A flickering
// bit is folded into one row and must not push the rest out.
inline constexpr std::chrono::milliseconds history_event_span = history_bucket_span;

// When something happened: on the wall clock, for what the user reads and
// the files hold, and on the monotonic clock, which gives the order and the
// gaps whatever the computer's clock is set to meanwhile.
struct Moment {
    std::chrono::system_clock::time_point wall;
    std::chrono::steady_clock::time_point steady;

    static Moment now() { return {std::chrono::system_clock::now(), std::chrono::steady_clock::now()}; }
};

// Why the plot leaves a gap before a point instead of a line across: the
// link fell silent (or no frame came for a second), the port was handed over
// to the parameter window, or the wall clock was set.
enum class HistoryGap : std::uint8_t { none, silence, hand_over, clock_set };

struct HistoryPoint {
    std::chrono::system_clock::time_point time;
    StatusValues values;
    HistoryGap gap = HistoryGap::none;  // since the point before
    // Where the plot puts it: its arrival on the monotonic clock, in seconds
    // on the wall clock as it stood when the history began. Rising from
    // point to point, whatever the wall clock does.
    double axis = 0;
};

// The points of one bucket's width, folded: every measured value and
// threshold at its lowest and highest; the alarm bits lit in every point
// (lowest) and in any (highest).
struct HistoryBucket {
    double axis = 0;  // its start on the time axis, a multiple of its width
    std::chrono::system_clock::time_point time;  // of its first point
    StatusValues lowest;
    StatusValues highest;
    HistoryGap gap = HistoryGap::none;  // before its first point or between two of its points
};

// What the plot shows at a place on its time axis: a point, a bucket's range
// (lowest and highest), or a gap and its cause.
struct HistorySample {
    std::chrono::system_clock::time_point time;
    StatusValues lowest;
    StatusValues highest;  // equal to lowest for a point
    HistoryGap gap = HistoryGap::none;  // in a gap: why; the values are then not set
    bool bucket = false;
};

// `run`: a zelk20ctl monitor run beginning or ending, the seam between two
// runs in what the monitor writes and sends; the windows' history has none.
enum class HistorySubject : std::uint8_t { alarm, link, hand_over, configuration, run };

// What the parameter window did with the configuration.
enum class ConfigurationStep : std::uint8_t {
    loaded,       // read from the module; the detail holds its version and Fa number
    written,      // accepted by the module
    defaults,     // the maker's defaults filled in
    file_opened,  // the detail names the file
    file_saved,   // the detail names the file
    // What did not come about, so that the history tells what really happened.
    load_failed,     // the module did not answer a read after all attempts
    write_failed,    // nor a write
    file_refused,    // read, but refused: the detail names the file and its code (C1 to C7)
    file_not_saved,  // the detail names the file
};

struct HistoryEvent {
    std::chrono::system_clock::time_point time;
    HistorySubject subject = HistorySubject::alarm;
    std::size_t lamp = 0;  // an alarm's lamp, in the order of lamp_alarm_bits
    // An alarm bit set; the link silent; the port handed over to the parameter
    // window; a run begun.
    bool on = false;
    // Of an alarm set in a run's first frame: it came on before the run, at a
    // time not known, so that this is no `on` of its own.
    bool standing = false;
    ConfigurationStep step = ConfigurationStep::loaded;  // of a configuration event
    std::string detail{};  // of a configuration event, as the user reads it (UTF-8)
    // Of a flickering alarm's row: how many changes it stands for, `on` the latest.
    std::size_t changes = 1;
    std::chrono::steady_clock::time_point arrival{};  // on the monotonic clock, for its age

    friend bool operator==(const HistoryEvent&, const HistoryEvent&) = default;
};

// The events that frames and watchdog ticks bring, told as they happen and
// kept nowhere: what the history adds to its list, and all that a program
// needs which only passes the events on (zelk20ctl monitor --mqtt).
class EventTracker {
public:
    // The link back after a silence, then each lamp whose alarm bit differs
    // from the frame before (from all lamps off at the start). A silence or a
    // hand-over does not count as the alarms going off: the next frame is
    // compared with the last one before it.
    std::vector<HistoryEvent> frame(Moment at, const StatusValues& values);
    // The link silent, once until a frame comes again; none while the port is
    // handed over and at the first tick after it comes back, since that
    // silence is the hand-over's.
    std::optional<HistoryEvent> watchdog(Moment at, bool silent);
    HistoryEvent handed_over(Moment at);
    HistoryEvent handed_back(Moment at);
    // A monitor run begins: from the start again, and the alarms set in the
    // first frame that follows are told as standing, not as coming on, since
    // they came on before it. Its end, when it ends cleanly. A run killed has
    // no end: the next one's beginning is the seam.
    HistoryEvent run_began(Moment at);
    HistoryEvent run_ended(Moment at);
    // The alarm byte of the last frame.
    std::uint8_t last_alarm() const { return last_alarm_; }

private:
    std::uint8_t last_alarm_ = 0;
    bool run_begun_ = false;  // no frame yet since the run began
    bool silent_ = false;
    bool handed_over_ = false;
    bool back_since_last_tick_ = false;
};

class History {
public:
    using Time = std::chrono::system_clock::time_point;
    using Steady = std::chrono::steady_clock::time_point;

    // The time axis begins at `origin`: its wall-clock time against the
    // monotonic one, fixed from here on.
    explicit History(Moment origin = Moment::now()) : origin_(origin) {}

    // An accepted frame: adds its point and returns the events it brings:
    // the link back after a silence, then each lamp whose alarm bit differs
    // from the frame before (from all lamps off at the start). A silence or a
    // hand-over does not count as the alarms going off: the next frame is
    // compared with the last one before it.
    // A gap before it as said at HistoryPoint.
    std::vector<HistoryEvent> frame(Moment at, const StatusValues& values);
    // A watchdog tick, `silent` when no byte came in the second before: the
    // link falls silent once, until a frame comes again. While the port is
    // handed over, and at the first tick after it comes back, the silence is
    // the hand-over's and no event of its own.
    std::optional<HistoryEvent> watchdog(Moment at, bool silent);
    // The port handed to the parameter window, and given back.
    HistoryEvent handed_over(Moment at);
    HistoryEvent handed_back(Moment at);
    // A step of the parameter window; it neither makes a gap nor touches the alarms.
    HistoryEvent configuration(Moment at, ConfigurationStep step, std::string detail = {});
    // The lamps lit by the last frame, each as an alarm coming on at `time`,
    // in lamp order, for a recording that begins while they stand. They are
    // not added to the events: those already hold when each came on.
    std::vector<HistoryEvent> standing_alarms(Time time) const;

    // Oldest first, at most history_point_capacity and history_event_capacity,
    // events no older than history_event_span.
    const std::deque<HistoryPoint>& points() const { return points_; }
    // The points older than those, folded; oldest first, each complete (the
    // one still being filled is not among them).
    const std::deque<HistoryBucket>& buckets() const { return buckets_; }
    // The bucket the points leaving the full rate go into now, until it is complete.
    const std::optional<HistoryBucket>& filling() const { return filling_; }
    const std::deque<HistoryEvent>& events() const { return events_; }
    // How many events have dropped out since the start, and how many changes
    // were folded into a flickering alarm's row: a list shown from events()
    // follows by these.
    std::uint64_t events_dropped() const { return events_dropped_; }
    std::uint64_t changes_folded() const { return changes_folded_; }

    // The plot's time axis: where the moment `steady` sits on it, and the
    // wall-clock time to label a place on it with, from the point nearest
    // before it (or the first), so that times before a change of the
    // computer's clock are labelled as they were then.
    double axis_seconds(Steady steady) const;
    Time wall_time_at(double axis) const;
    // What the plot shows at `axis`: the nearest point within `reach`
    // seconds, the bucket there, or the gap it lies in; nothing before the
    // oldest, after the latest or between buckets.
    std::optional<HistorySample> sample_at(double axis, double reach) const;

private:
    HistoryEvent add(HistoryEvent event);
    // The alarm change as a row of its own, or counted in the lamp's latest row.
    HistoryEvent add_alarm(const HistoryEvent& event);
    void drop_old(Steady now);
    // A point leaving the full rate goes into its bucket.
    void fold(const HistoryPoint& point);

    std::deque<HistoryPoint> points_;
    std::deque<HistoryBucket> buckets_;
    std::optional<HistoryBucket> filling_;
    std::deque<HistoryEvent> events_;
    EventTracker tracker_;
    HistoryGap gap_pending_ = HistoryGap::none;
    // The wall clock against the monotonic one when the history began.
    Moment origin_;
    Steady last_arrival_{};
    std::uint64_t events_dropped_ = 0;
    std::uint64_t changes_folded_ = 0;
    // Each lamp's last two changes, for telling a flicker.
    std::array<std::array<std::optional<Steady>, 2>, lamp_count> changed_{};
};

}  // namespace zelk20
