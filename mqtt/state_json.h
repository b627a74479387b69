#pragma once

#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "history/history.h"
#include "link/module_identity.h"
#include "link/status_frame.h"
#include "texts/text_sets.h"

// What zelk20ctl monitor --mqtt publishes, as JSON: pure functions of what
// the module sent and what the history core made of it.
namespace zelk20::mqtt {

// One accepted frame: {"time": "2026-12-10T14:05:09.042+01:00", "in1": {...},
// "in2": {...}, "out": {...}, "alarms": {...}}. Each channel carries voltage,
// current, min_voltage, max_current, voltage_threshold and current_threshold
// in V and A, exactly as the module sent them.
std::string state_json(std::chrono::system_clock::time_point time, const StatusValues& values);

// One event of the history core: {"time", "event", "state"}: an alarm by its
// key (history/event_names.h), "on" or "off"; "link", "silent" or "back".
std::string event_json(const HistoryEvent& event);

struct RetainedMessage {
    std::string topic;
    std::string payload;
};

// The maker and the model of the module, as a plant's dashboard names the device.
using zelk20::module_maker;
using zelk20::module_model;

// Home Assistant's discovery configs for the monitor `name`, under `prefix`:
// one device, the twelve measured values, the six thresholds (diagnostic)
// and the seven alarms (problem), each reading its value from the state
// topic and its availability from the availability topic. The entities are
// named in `language`; `version` is zelk20ctl's.
std::vector<RetainedMessage> discovery_messages(std::string_view name, std::string_view prefix, Language language,
                                                std::string_view version);

}  // namespace zelk20::mqtt
