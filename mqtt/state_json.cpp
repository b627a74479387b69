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

std::vector<RetainedMessage> discovery_messages(std::string_view name, std::string_view prefix, Language language,
                                                std::string_view version) {
    const MonitorTopics topics = monitor_topics(name);
    const std::string node = discovery_id(name);
    const json device = {{"identifiers", json::array({"zelk20_" + node})},
                         {"name", "ZELK20 " + std::string(name)},
                         {"manufacturer", module_maker},
                         {"model", module_model}};
    const json origin = {{"name", "zelk20ctl"}, {"sw_version", version}};
    std::vector<RetainedMessage> messages;
    auto add = [&](std::string_view component, const std::string& object, json config) {
        config["unique_id"] = "zelk20_" + node + "_" + object;
        config["object_id"] = "zelk20_" + node + "_" + object;
        config["state_topic"] = topics.state;
        config["availability_topic"] = topics.availability;
        config["device"] = device;
        config["origin"] = origin;
        messages.push_back({std::string(prefix) + "/" + std::string(component) + "/" + node + "/" + object + "/config",
                            config.dump(-1, ' ', false, json::error_handler_t::replace)});
    };
    for (std::size_t group = 0; group < channel_values.size(); ++group) {
        const ChannelValue& value = channel_values[group];
        for (std::size_t channel = 0; channel < channel_keys.size(); ++channel) {
            const std::string key = std::string(channel_keys[channel]) + "_" + std::string(value.key);
            json config = {
                {"name", fill(value.entity->in(language), {channel_names[channel]})},
                {"device_class", value.volts ? "voltage" : "current"},
                {"unit_of_measurement", value.volts ? "V" : "A"},
                {"value_template", "{{ value_json." + std::string(channel_keys[channel]) + "." +
                                       std::string(value.key) + " }}"},
            };
            if (value.threshold) {
                config["entity_category"] = "diagnostic";
            } else {
                config["state_class"] = "measurement";
            }
            add("sensor", key, std::move(config));
        }
    }
    for (std::size_t lamp = 0; lamp < lamp_count; ++lamp) {
        const std::string alarm(alarm_names_of_lamp(lamp).key);
        add("binary_sensor", alarm,
            {{"name", text_of(lamp_captions[lamp], language)},
             {"device_class", "problem"},
             {"value_template", "{{ 'ON' if value_json.alarms." + alarm + " else 'OFF' }}"}});
    }
    return messages;
}

}  // namespace zelk20::mqtt
