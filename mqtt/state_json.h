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
// key (history/event_names.h), "on" or "off", or "standing" when a run's
// first frame found it set; "link", "silent" or "back"; "run", "began" or
// "ended".
std::string event_json(const HistoryEvent& event);

struct RetainedMessage {
    std::string topic;
    std::string payload;
};

// The maker and the model of the module, as a plant's dashboard names the device.
using zelk20::module_maker;
using zelk20::module_model;

// Home Assistant's device-based discovery of the monitor `name` under
// `prefix`: what the publisher sends and listens to.
struct DeviceDiscovery {
    // PREFIX/device/ID/config (ID: discovery_id of NAME), retained: the
    // device (`dev`), zelk20ctl as its origin (`o`), the state and
    // availability topics all components share, and the components (`cmps`):
    // the twelve measured values, the six thresholds (diagnostic) and the
    // seven alarms (binary sensors, problem), each with its platform (`p`),
    // its unique id zelk20_ID_KEY and the entity id it suggests
    // (sensor.zelk20_PART_KEY, PART: entity_id_part of NAME), named in
    // `language` without the device's name. `version` is zelk20ctl's.
    RetainedMessage config;
    // PREFIX/status: Home Assistant says "online" there when it starts, and
    // wants the configs again.
    std::string status_topic;
    // PREFIX/sensor/ID/KEY/config and PREFIX/binary_sensor/ID/KEY/config: the
    // configs of one entity each that zelk20ctl published before the device
    // config, whose retained copies an upgrade clears.
    std::vector<std::string> earlier_topics;
};
DeviceDiscovery device_discovery(std::string_view name, std::string_view prefix, Language language,
                                 std::string_view version);

// Home Assistant's word on the status topic for a start.
inline constexpr std::string_view home_assistant_online = "online";
// Sent on an earlier per-entity config topic before the device config: Home
// Assistant then keeps the entity (its id, name and history) for the device
// config's component of the same unique id instead of removing it when the
// topic is cleared.
inline constexpr std::string_view discovery_migration_payload = R"({"migrate_discovery":true})";

}  // namespace zelk20::mqtt
