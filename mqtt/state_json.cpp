#include "mqtt/state_json.h"

#include <nlohmann/json.hpp>

#include "mqtt/mqtt_texts.h"
#include "mqtt/mqtt_settings.h"
#include "history/event_names.h"
#include "records/local_time.h"
#include "records/state_names.h"
#include "records/status_log.h"

namespace zelk20::mqtt {

namespace {

// Keys in the order a reader expects them: time first, the channels, then the alarms.
using json = nlohmann::ordered_json;

constexpr auto& channel_keys = state_channel_keys;
constexpr std::array<std::string_view, 3> channel_names = {"In1", "In2", "Out"};

// The channel's values, from the frame's groups of three (value label order).
struct ChannelValue {
    std::string_view key;
    const Message* entity;
    bool volts;
    bool threshold;
};
constexpr std::array<ChannelValue, 6> channel_values = {{
    {state_value_keys[0], &texts::entity_voltage, true, false},
    {state_value_keys[1], &texts::entity_current, false, false},
    {state_value_keys[2], &texts::entity_min_voltage, true, false},
    {state_value_keys[3], &texts::entity_max_current, false, false},
    {state_value_keys[4], &texts::entity_voltage_threshold, true, true},
    {state_value_keys[5], &texts::entity_current_threshold, false, true},
}};

}  // namespace

std::string state_json(std::chrono::system_clock::time_point time, const StatusValues& values) {
    json state = {{"time", iso8601_local(time)}};
    for (std::size_t channel = 0; channel < channel_keys.size(); ++channel) {
        json& object = state[std::string(channel_keys[channel])];
        for (std::size_t group = 0; group < channel_values.size(); ++group) {
            object[std::string(channel_values[group].key)] = state_value(values, group, channel).in_volts_or_amperes();
        }
    }
    json& alarms = state["alarms"];
    for (std::size_t lamp = 0; lamp < lamp_count; ++lamp) {
        alarms[std::string(alarm_names_of_lamp(lamp).key)] = (values.alarm & lamp_alarm_bits[lamp]) != 0;
    }
    return state.dump();
}

std::string event_json(const HistoryEvent& event) {
    const EventWords words = event_words(event, EventReader::broker);
    json object = {{"time", iso8601_local(event.time)}, {"event", words.event}, {"state", words.state}};
    // The module's texts may hold any byte; a subscriber gets valid JSON all the same.
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

DeviceDiscovery device_discovery(std::string_view name, std::string_view prefix, Language language,
                                 std::string_view version) {
    const MonitorTopics topics = monitor_topics(name);
    const std::string id = discovery_id(name);
    const std::string part = entity_id_part(name);
    // zelk20_PART_KEY; a name of which nothing stays gives zelk20_KEY, never a "__".
    const std::string entity_stem = part.empty() ? "zelk20_" : "zelk20_" + part + "_";
    const std::string base(prefix);
    DeviceDiscovery discovery;
    discovery.status_topic = base + "/status";
    json components = json::object();
    // Each unique id is zelk20_ID_KEY: no KEY begins with two hex digits, so
    // the '_' before it is never taken for one of ID's escapes, and names
    // that differ give unique ids that differ.
    auto add = [&](std::string_view platform, const std::string& key, json component) {
        component["p"] = platform;
        component["unique_id"] = "zelk20_" + id + "_" + key;
        component["default_entity_id"] = std::string(platform) + "." + entity_stem + key;
        components[key] = std::move(component);
        discovery.earlier_topics.push_back(base + "/" + std::string(platform) + "/" + id + "/" + key + "/config");
    };
    for (std::size_t group = 0; group < channel_values.size(); ++group) {
        const ChannelValue& value = channel_values[group];
        for (std::size_t channel = 0; channel < channel_keys.size(); ++channel) {
            const std::string key = std::string(channel_keys[channel]) + "_" + std::string(value.key);
            json component = {
                {"name", fill(value.entity->in(language), {channel_names[channel]})},
                {"device_class", value.volts ? "voltage" : "current"},
                {"unit_of_measurement", value.volts ? "V" : "A"},
                {"value_template", "{{ value_json." + std::string(channel_keys[channel]) + "." +
                                       std::string(value.key) + " }}"},
            };
            if (value.threshold) {
                component["entity_category"] = "diagnostic";
            } else {
                component["state_class"] = "measurement";
            }
            add("sensor", key, std::move(component));
        }
    }
    for (std::size_t lamp = 0; lamp < lamp_count; ++lamp) {
        const std::string alarm(alarm_names_of_lamp(lamp).key);
        add("binary_sensor", alarm,
            {{"name", text_of(lamp_captions[lamp], language)},
             {"device_class", "problem"},
             {"value_template", "{{ 'ON' if value_json.alarms." + alarm + " else 'OFF' }}"}});
    }
    const json config = {
        {"dev",
         {{"identifiers", json::array({"zelk20_" + id})},
          {"name", "ZELK20 " + std::string(name)},
          {"manufacturer", module_maker},
          {"model", module_model}}},
        {"o", {{"name", "zelk20ctl"}, {"sw_version", version}}},
        {"state_topic", topics.state},
        {"availability_topic", topics.availability},
        {"cmps", std::move(components)},
    };
    discovery.config = {base + "/device/" + id + "/config",
                        config.dump(-1, ' ', false, json::error_handler_t::replace)};
    return discovery;
}

}  // namespace zelk20::mqtt
