// The history's events and points, step by step as the main window feeds it.
#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/history.h"
#include "history/event_names.h"

namespace zelk20 {
namespace {

using namespace std::chrono_literals;

// One thing the windows tell the history: a frame with its alarm byte, a
// watchdog tick (silent or not), the hand-over or the hand-back, or a
// configuration loaded by the parameter window.
struct Step {
    enum Kind { frame, tick, over, back, loaded } kind;
    std::uint8_t alarm_or_silent = 0;
};
constexpr Step frame(std::uint8_t alarm) { return {Step::frame, alarm}; }
constexpr Step silent_tick{Step::tick, 1};
constexpr Step busy_tick{Step::tick, 0};
constexpr Step over{Step::over};
constexpr Step back{Step::back};
constexpr Step loaded{Step::loaded};

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> events;  // "event,state" as the recording writes them, oldest first
    std::vector<bool> gaps;           // after_gap of each point
};

// Both clocks, moved on together by +=; the wall clock alone can be set.
struct Clocks {
    Moment now{std::chrono::system_clock::time_point{} + 1000h, std::chrono::steady_clock::time_point{} + 5h};
    Moment operator+=(std::chrono::milliseconds step) {
        now.wall += step;
        now.steady += step;
        return now;
    }
};

// The event and its state, as the events file's row has them after the time.
std::string without_time(const HistoryEvent& event) {
    const EventWords words = event_words(event, EventReader::log_file);
    return std::string(words.event) + "," + std::string(words.state);
}

TEST(History, EventsAndGapsFollowAlarmBitsSilenceAndHandOver) {
    const Case cases[] = {
        {"no alarm, no event", {frame(0x00), frame(0x00)}, {}, {false, false}},
        {"lamps lit in the first frame come on",
         {frame(0x81)},
         {"alarm_pgood_in1,on", "alarm_hardware_fault,on"},
         {false}},
        {"an alarm bit on and off gives two rows",
         {frame(0x00), frame(0x04), frame(0x04), frame(0x00)},
         {"alarm_pgood_out,on", "alarm_pgood_out,off"},
         {false, false, false, false}},
        {"one bit off and another on in one frame, in lamp order",
         {frame(0x08), frame(0x30)},
         {"alarm_overcurrent_in1,on", "alarm_overcurrent_in1,off", "alarm_overcurrent_in2,on",
          "alarm_overcurrent_out,on"},
         {false, false}},
        {"bit 0x40 has no lamp and no event", {frame(0x40), frame(0x00)}, {}, {false, false}},
        {"a silent second: the link row once, back with the next frame, a gap",
         {frame(0x00), silent_tick, silent_tick, silent_tick, frame(0x00), frame(0x00)},
         {"link,silent", "link,back"},
         {false, true, false}},
        {"bytes without frames are no silence", {frame(0x00), busy_tick, busy_tick, frame(0x00)}, {}, {false, false}},
        {"an alarm standing across a silence is not repeated",
         {frame(0x02), silent_tick, frame(0x02), frame(0x00)},
         {"alarm_pgood_in2,on", "link,silent", "link,back", "alarm_pgood_in2,off"},
         {false, true, false}},
        {"an alarm that went while silent goes off after the link row",
         {frame(0x80), silent_tick, frame(0x00)},
         {"alarm_hardware_fault,on", "link,silent", "link,back", "alarm_hardware_fault,off"},
         {false, true}},
        {"the hand-over and back: its two rows and a gap, the silence meanwhile is the hand-over's",
         {frame(0x00), over, silent_tick, silent_tick, back, frame(0x00)},
         {"hand_over,handed_over", "hand_over,back"},
         {false, true}},
        {"a hand-over and back with no silence still leaves a gap",
         {frame(0x00), over, back, frame(0x00)},
         {"hand_over,handed_over", "hand_over,back"},
         {false, true}},
        {"silent before the hand-over: back only with a frame",
         {frame(0x00), silent_tick, over, back, frame(0x00)},
         {"link,silent", "hand_over,handed_over", "hand_over,back", "link,back"},
         {false, true}},
        {"the first tick after the hand-back, before the module's first frame, is the hand-over's",
         {frame(0x00), over, silent_tick, back, silent_tick, frame(0x00)},
         {"hand_over,handed_over", "hand_over,back"},
         {false, true}},
        {"silent a whole second after the hand-back: the module gone meanwhile",
         {frame(0x00), over, silent_tick, back, silent_tick, silent_tick},
         {"hand_over,handed_over", "hand_over,back", "link,silent"},
         {false}},
        {"a configuration loaded while handed over: a row of its own, the alarm standing is not repeated",
         {frame(0x01), over, loaded, back, frame(0x01)},
         {"alarm_pgood_in1,on", "hand_over,handed_over", "configuration_loaded,V1.3", "hand_over,back"},
         {false, true}},
        {"a configuration step makes no gap", {frame(0x00), loaded, frame(0x00)}, {"configuration_loaded,V1.3"},
         {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clocks clocks;
        History history(clocks.now);
        // Fed the same: what zelk20ctl monitor publishes, without a history.
        EventTracker tracker;
        std::vector<std::string> returned;
        std::vector<std::string> tracked;
        for (const Step& step : c.steps) {
            const Moment time = clocks += 200ms;
            switch (step.kind) {
            case Step::frame: {
                StatusValues values;
                values.alarm = step.alarm_or_silent;
                for (const HistoryEvent& event : history.frame(time, values)) returned.push_back(without_time(event));
                for (const HistoryEvent& event : tracker.frame(time, values)) tracked.push_back(without_time(event));
                break;
            }
            case Step::tick:
                if (auto event = history.watchdog(time, step.alarm_or_silent != 0)) {
                    returned.push_back(without_time(*event));
                }
                if (auto event = tracker.watchdog(time, step.alarm_or_silent != 0)) {
                    tracked.push_back(without_time(*event));
                }
                break;
            case Step::over:
                returned.push_back(without_time(history.handed_over(time)));
                tracked.push_back(without_time(tracker.handed_over(time)));
                break;
            case Step::back:
                returned.push_back(without_time(history.handed_back(time)));
                tracked.push_back(without_time(tracker.handed_back(time)));
                break;
            case Step::loaded:
                returned.push_back(without_time(history.configuration(time, ConfigurationStep::loaded, "V1.3")));
                break;
            }
        }
        std::vector<std::string> kept;
        for (const HistoryEvent& event : history.events()) kept.push_back(without_time(event));
        EXPECT_EQ(returned, c.events);
        EXPECT_EQ(kept, c.events);
        std::vector<std::string> link_and_alarms;  // the configuration steps are the parameter window's
        std::copy_if(c.events.begin(), c.events.end(), std::back_inserter(link_and_alarms),
                     [](const std::string& row) { return !row.starts_with("configuration_"); });
        EXPECT_EQ(tracked, link_and_alarms);
        std::vector<bool> gaps;
        for (const HistoryPoint& point : history.points()) gaps.push_back((point.gap != HistoryGap::none));
        EXPECT_EQ(gaps, c.gaps);
    }
}

// A monitor run's first frame finds alarms that came on before it: they
// stand, they do not come on. Later frames, and a silence, are compared as
// ever; the next run begins from nothing again.
TEST(EventTracker, AlarmsSetInARunsFirstFrameAreStanding) {
    Clocks clocks;
    EventTracker tracker;
    std::vector<std::string> told;
    const auto frame = [&](std::uint8_t alarm) {
        StatusValues values;
        values.alarm = alarm;
        for (const HistoryEvent& event : tracker.frame(clocks += 200ms, values)) told.push_back(without_time(event));
    };
    told.push_back(without_time(tracker.run_began(clocks += 200ms)));
    frame(0x81);
    frame(0x81);
    frame(0x01);
    frame(0x03);
    told.push_back(without_time(tracker.run_ended(clocks += 200ms)));
    told.push_back(without_time(tracker.run_began(clocks += 200ms)));
    if (const auto silent = tracker.watchdog(clocks += 1000ms, true)) told.push_back(without_time(*silent));
    frame(0x02);
    EXPECT_EQ(told, (std::vector<std::string>{"run,began", "alarm_pgood_in1,standing", "alarm_hardware_fault,standing",
                                              "alarm_hardware_fault,off", "alarm_pgood_in2,on", "run,ended", "run,began",
                                              "link,silent", "link,back", "alarm_pgood_in2,standing"}));
}

// The computer's clock set while frames come: the points keep their order
// and their place on the plot's axis by the monotonic clock, a gap marks the
// change, and the axis is labelled with the wall-clock times the points had.
TEST(History, OrderAndGapsFollowTheMonotonicClockWhateverTheWallClockDoes) {
    struct Frame {
        std::chrono::milliseconds steady;  // since the frame before
        std::chrono::milliseconds wall;
    };
    struct Row {
        const char* name;
        std::vector<Frame> frames;  // after a first frame
        std::vector<bool> gaps;     // of the frames after the first
    };
    const Row rows[] = {
        {"five a second, no gap", {{200ms, 200ms}, {200ms, 200ms}}, {false, false}},
        {"a time server's small correction is no gap", {{200ms, 300ms}, {200ms, 0ms}}, {false, false}},
        {"set back by less than the view shown", {{200ms, 200ms}, {200ms, -10min}, {200ms, 200ms}},
         {false, true, false}},
        {"set back by more than the hour kept", {{200ms, -2h}, {200ms, 200ms}}, {true, false}},
        {"set forward: a gap, no line across", {{200ms, 200ms}, {200ms, 1h}}, {false, true}},
        {"no frame for a second while noise kept the watchdog busy", {{1200ms, 1200ms}, {200ms, 200ms}},
         {true, false}},
        {"set while no frame came", {{3s, 3s + 1h}, {200ms, 200ms}}, {true, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Clocks clocks;
        History history(clocks.now);
        std::vector<Moment> fed = {clocks.now};
        history.frame(clocks.now, {});
        for (const Frame& frame : row.frames) {
            clocks.now.wall += frame.wall;
            clocks.now.steady += frame.steady;
            fed.push_back(clocks.now);
            history.frame(clocks.now, {});
        }
        ASSERT_EQ(history.points().size(), fed.size());  // none dropped as older than the oldest
        std::vector<bool> gaps;
        for (std::size_t k = 0; k < fed.size(); ++k) {
            const HistoryPoint& point = history.points()[k];
            EXPECT_EQ(point.time, fed[k].wall);
            if (k == 0) continue;
            gaps.push_back((point.gap != HistoryGap::none));
            const HistoryPoint& before = history.points()[k - 1];
            EXPECT_NEAR(point.axis - before.axis, std::chrono::duration<double>(fed[k].steady - fed[k - 1].steady).count(),
                        1e-6);
            // Labels: each point's own time, and half-way on from the one before.
            EXPECT_EQ(std::chrono::round<std::chrono::milliseconds>(history.wall_time_at(point.axis)), fed[k].wall);
            EXPECT_EQ(std::chrono::round<std::chrono::milliseconds>(
                          history.wall_time_at((point.axis + before.axis) / 2)),
                      fed[k - 1].wall + std::chrono::round<std::chrono::milliseconds>((fed[k].steady - fed[k - 1].steady) / 2));
        }
        EXPECT_EQ(gaps, row.gaps);
    }
}

// A recording that begins while alarms stand starts its events file with them.
TEST(History, StandingAlarmsAreTheLampsTheLastFrameLit) {
    struct Row {
        const char* name;
        std::vector<std::uint8_t> alarms;  // of the frames fed
        std::vector<std::string> standing;
    };
    const Row rows[] = {
        {"before any frame, nothing stands", {}, {}},
        {"all off", {0x81, 0x00}, {}},
        {"lit now, in lamp order, bit 0x40 without a lamp left out",
         {0x00, 0xC4},
         {"alarm_pgood_out,on", "alarm_hardware_fault,on"}},
        {"a bit that went off is not standing", {0x03, 0x02}, {"alarm_pgood_in2,on"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Clocks clocks;
        History history(clocks.now);
        for (std::uint8_t alarm : row.alarms) {
            StatusValues values;
            values.alarm = alarm;
            history.frame(clocks += 200ms, values);
        }
        const std::size_t events_before = history.events().size();
        std::vector<std::string> standing;
        const auto time = clocks.now.wall;
        for (const HistoryEvent& event : history.standing_alarms(time + 1s)) {
            EXPECT_EQ(event.time, time + 1s);
            standing.push_back(without_time(event));
        }
        EXPECT_EQ(standing, row.standing);
        EXPECT_EQ(history.events().size(), events_before);
    }
}

TEST(History, KeepsTheLatestHourAndMoreAndDropsTheOldest) {
    static_assert(history_point_capacity >= 60 * 60 * 5, "an hour at five frames a second");
    const auto start = std::chrono::system_clock::time_point{} + 1000h;
    History history({start, std::chrono::steady_clock::time_point{}});
    StatusValues values;
    for (std::size_t k = 0; k < history_point_capacity + 10; ++k) {
        values.measured_hundredths[0] = static_cast<std::uint16_t>(k);
        const Moment at{start + k * 200ms, std::chrono::steady_clock::time_point{} + k * 200ms};
        history.frame(at, values);
        history.configuration(at, ConfigurationStep::file_saved, std::to_string(k));  // an event every frame
    }
    ASSERT_EQ(history.points().size(), history_point_capacity);
    EXPECT_EQ(history.points().front().values.measured_hundredths[0], 10);
    EXPECT_EQ(history.points().front().time, start + 10 * 200ms);
    EXPECT_EQ(history.points().back().values.measured_hundredths[0], history_point_capacity + 9);
    ASSERT_EQ(history.events().size(), history_event_capacity);
    EXPECT_EQ(history.events().back().detail, std::to_string(history_point_capacity + 9));
    EXPECT_EQ(history.events_dropped(), history_point_capacity + 10 - history_event_capacity);
}

// A bit that flickers fills one row with a count instead of the list; the
// recording still gets every change, and events older than the points kept drop out.
TEST(History, FlickeringAlarmsFoldIntoOneRowAndOldEventsDropOut) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::chrono::milliseconds, std::uint8_t>> frames;  // after the one before, and its alarm
        std::vector<std::string> rows;  // "event,state" and the count where more than one
        std::size_t changes;            // returned for the recording
    };
    const auto flicker = [](std::size_t count, std::chrono::milliseconds every) {
        std::vector<std::pair<std::chrono::milliseconds, std::uint8_t>> frames;
        for (std::size_t k = 0; k < count; ++k) frames.emplace_back(every, k % 2 == 0 ? 0x01 : 0x00);
        return frames;
    };
    const Row rows[] = {
        {"on and off once: two rows", {{200ms, 0x01}, {200ms, 0x00}}, {"alarm_pgood_in1,on", "alarm_pgood_in1,off"}, 2},
        {"twenty changes five a second: its first two rows, the rest counted in the second",
         flicker(20, 200ms),
         {"alarm_pgood_in1,on", "alarm_pgood_in1,off x19"},
         20},
        {"slower than the flicker rate: a row each", flicker(4, 2500ms),
         {"alarm_pgood_in1,on", "alarm_pgood_in1,off", "alarm_pgood_in1,on", "alarm_pgood_in1,off"}, 4},
        {"another lamp between: still counted in the flickering lamp's row",
         {{200ms, 0x01}, {200ms, 0x00}, {200ms, 0x01}, {200ms, 0x81}, {200ms, 0x80}},
         {"alarm_pgood_in1,on", "alarm_pgood_in1,off x3", "alarm_hardware_fault,on"},
         5},
        {"a rest longer than the rate begins a row again",
         {{200ms, 0x01}, {200ms, 0x00}, {200ms, 0x01}, {5s, 0x00}, {200ms, 0x01}},
         {"alarm_pgood_in1,on", "alarm_pgood_in1,on x2", "alarm_pgood_in1,off", "alarm_pgood_in1,on"},
         5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Clocks clocks;
        History history(clocks.now);
        std::size_t changes = 0;
        for (const auto& [after, alarm] : row.frames) {
            StatusValues values;
            values.alarm = alarm;
            changes += history.frame(clocks += after, values).size();
        }
        std::vector<std::string> kept;
        for (const HistoryEvent& event : history.events()) {
            kept.push_back(without_time(event) + (event.changes > 1 ? " x" + std::to_string(event.changes) : ""));
        }
        EXPECT_EQ(kept, row.rows);
        EXPECT_EQ(changes, row.changes);
        EXPECT_EQ(history.changes_folded(), row.changes - row.rows.size());
    }

    Clocks clocks;
    History history(clocks.now);
    history.configuration(clocks.now, ConfigurationStep::written);
    clocks += history_event_span;
    history.watchdog(clocks.now, false);
    EXPECT_EQ(history.events().size(), 1u) << "as old as the points kept: still there";
    history.frame(clocks += 1ms, {});
    EXPECT_TRUE(history.events().empty()) << "older: gone with the next frame";
    EXPECT_EQ(history.events_dropped(), 1u);
}

}  // namespace
}  // namespace zelk20
