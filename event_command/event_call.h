#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "history/history.h"
#include "link/status_frame.h"

// What a command run on an event is told: the event in its environment and
// as one JSON line on its standard input, so that a script reads variables
// and `curl --data-binary @- URL` posts the line as it stands.
namespace zelk20 {

// The monitor the events come from, as its other outputs name it.
struct EventSource {
    std::string name;  // as the broker's topics name the monitor
    std::string port;  // COM1, or the device path given
};

struct EventCall {
    // Added to the monitor's own environment, each replacing one of the same name:
    //   ZELK20_EVENT   the alarm's key (in1_undervoltage ...), "link" or "run", as the broker's events name it
    //   ZELK20_STATE   "on" when the trouble begins (the alarm set, the link silent),
    //                  "off" when it ends (the alarm cleared, the link back),
    //                  "standing" for an alarm set before the run began (in its first frame),
    //                  "began" and "ended" for the run
    //   ZELK20_NAME, ZELK20_PORT, ZELK20_TIME (local, ISO 8601 with milliseconds and offset)
    //   ZELK20_IN1_VOLTAGE ... ZELK20_OUT_CURRENT_THRESHOLD  the last frame's values in V and A
    //   ZELK20_ALARMS  the keys of the alarms the last frame has set, separated by spaces
    // The values and alarms are not there before the first frame.
    std::vector<std::pair<std::string, std::string>> environment;
    // The broker's event JSON ("time", "event", "state": "on"/"off"/"standing",
    // "silent"/"back" for the link, "began"/"ended" for the run), then "name", "port" and, from the
    // last frame, "in1", "in2", "out" and "alarms" as in the broker's state;
    // one line, ended by a line feed.
    std::string input;
    std::string event;  // the event's words, for the log: "in1_undervoltage on", "link silent"
};

EventCall event_call(const HistoryEvent& event, const std::optional<StatusValues>& values, const EventSource& source);

}  // namespace zelk20
