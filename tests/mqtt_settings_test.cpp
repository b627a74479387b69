// What monitor --mqtt makes of its options and publishes, without a broker.
#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/mqtt_settings.h"
#include "cli/settings_file.h"
#include "cli/state_json.h"
#include "link/status_frame.h"
#include "tests/test_frames.h"

namespace zelk20::cli {
namespace {

using nlohmann::json;

TEST(BrokerUrl, TakesMqttAndMqttsWithUserAndPortAndRefusesTheRest) {
    struct Case {
        const char* url;
        std::optional<BrokerAddress> address;
    };
    const Case cases[] = {
        {"mqtt://broker.plant.example", BrokerAddress{false, "", "broker.plant.example", 1883}},
        {"mqtts://broker.plant.example", BrokerAddress{true, "", "broker.plant.example", 8883}},
        {"mqtt://zelk20@10.1.2.3:1884", BrokerAddress{false, "zelk20", "10.1.2.3", 1884}},
        {"mqtts://cab@broker:65535", BrokerAddress{true, "cab", "broker", 65535}},
        {"mqtt://[::1]:1883", BrokerAddress{false, "", "::1", 1883}},
        {"mqtt://[fe80::1]", BrokerAddress{false, "", "fe80::1", 1883}},
        {"tcp://broker", std::nullopt},
        {"broker:1883", std::nullopt},
        {"mqtt://", std::nullopt},
        {"mqtt://broker:", std::nullopt},
        {"mqtt://broker:0", std::nullopt},
        {"mqtt://broker:65536", std::nullopt},
        {"mqtt://broker:18x3", std::nullopt},
        {"mqtt://broker/topic", std::nullopt},
        {"mqtt://user:secret@broker", std::nullopt},  // the password would show in ps
        {"mqtt://@broker", std::nullopt},
        {"mqtt://[::1", std::nullopt},
        {"mqtt://[::1]x", std::nullopt},
        {"mqtt://bro ker", std::nullopt},
        {"MQTT://broker", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_broker_url(c.url), c.address) << c.url;
    EXPECT_EQ(broker_place(*parse_broker_url("mqtts://user@[::1]")), "mqtts://[::1]:8883");
    EXPECT_EQ(broker_place(*parse_broker_url("mqtt://user@broker")), "mqtt://broker:1883");
}

TEST(TopicNames, RefuseWildcardsSeparatorsAndControlCharacters) {
    struct Case {
        const char* name;
        bool level;   // as --name
        bool prefix;  // as --mqtt-discovery=
    };
    const Case cases[] = {
        {"cabinet7-COM1", true, true},
        {"Halle 3 Schrank 7", true, true},
        {"Schaltschrank-Süd", true, true},
        {"homeassistant", true, true},
        {"plant/ha", false, true},
        {"", false, false},
        {"a+b", false, false},
        {"a#", false, false},
        {"/ha", false, false},
        {"ha/", false, false},
        {"plant//ha", false, false},
        {"tab\there", false, false},
        {"del\x7F", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(topic_level_allowed(c.name), c.level) << c.name;
        EXPECT_EQ(topic_prefix_allowed(c.name), c.prefix) << c.name;
    }
}

TEST(TopicNames, DefaultNameIsTheHostAndThePortsOwnName) {
    EXPECT_EQ(default_monitor_name("cabinet7", "COM1"), "cabinet7-COM1");
    EXPECT_EQ(default_monitor_name("cabinet7", "/dev/ttyUSB0"), "cabinet7-ttyUSB0");
    EXPECT_EQ(default_monitor_name("cabinet7", "/dev/serial/by-id/usb-FTDI_A1B2-if00-port0"),
              "cabinet7-usb-FTDI_A1B2-if00-port0");
    EXPECT_EQ(default_monitor_name("odd+host#", "COM2"), "odd_host_-COM2");
    EXPECT_TRUE(topic_level_allowed(default_monitor_name("", "COM3")));
    const MonitorTopics topics = monitor_topics("cabinet7-COM1");
    EXPECT_EQ(topics.state, "zelk20/cabinet7-COM1/state");
    EXPECT_EQ(topics.availability, "zelk20/cabinet7-COM1/availability");
    EXPECT_EQ(topics.event, "zelk20/cabinet7-COM1/event");
}

// Home Assistant's ids take letters, digits, '_' and '-'; names that differ
// keep ids that differ, and the default names keep theirs.
TEST(Discovery, IdsOfNamesThatDifferStayApart) {
    struct Case {
        const char* name;
        const char* id;
    };
    const Case cases[] = {
        {"host-COM1", "host-COM1"},
        {"cabinet7-ttyUSB0", "cabinet7-ttyUSB0"},
        {"cab.7", "cab_2e7"},
        {"cab_7", "cab_5f7"},
        {"cab-7", "cab-7"},
        {"cab 7", "cab_207"},
        {"cab_2e7", "cab_5f2e7"},
        {"S\xC3\xBC\x64", "S_c3_bcd"},
    };
    std::set<std::string> ids;
    for (const Case& c : cases) {
        const std::string id = discovery_id(c.name);
        EXPECT_EQ(id, c.id) << c.name;
        EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char k) {
            return (k >= 'a' && k <= 'z') || (k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9') || k == '_' || k == '-';
        })) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), std::size(cases));
    // Two modules' entities stay apart in Home Assistant: no topic or unique id in common.
    std::set<std::string> seen;
    for (const char* name : {"cab.7", "cab_7", "cab-7"}) {
        for (const RetainedMessage& message : discovery_messages(name, "homeassistant", Language::english, "1")) {
            EXPECT_TRUE(seen.insert(message.topic).second) << message.topic;
            EXPECT_TRUE(seen.insert(json::parse(message.payload).at("unique_id").get<std::string>()).second);
        }
    }
}

TEST(Reconnect, PauseDoublesFromOneSecondToThirty) {
    const std::vector<long> expected = {1, 2, 4, 8, 16, 30, 30, 30};
    for (unsigned attempt = 1; attempt <= expected.size(); ++attempt) {
        EXPECT_EQ(reconnect_pause(attempt).count(), expected[attempt - 1]) << attempt;
    }
    EXPECT_EQ(reconnect_pause(1000000).count(), 30);
}

TEST(SettingsFile, LinesBecomeTheMonitorsOptions) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> arguments;
        std::size_t faulty_line;
    };
    const Case cases[] = {
        {"all keys, comments, blanks and CR LF",
         "# zelk20-monitor@COM1\r\n\r\nmqtt = mqtt://cab@broker\r\nname=cabinet7-COM1\r\n  mqtt-discovery\r\n"
         "mqtt-ca = /etc/ssl/plant.pem\ncsv = /var/lib/zelk20-monitor/COM 1.csv\ncsv-format = excel-de\nlang = de",
         {"--mqtt", "mqtt://cab@broker", "--name", "cabinet7-COM1", "--mqtt-discovery", "--mqtt-ca",
          "/etc/ssl/plant.pem", "--csv", "/var/lib/zelk20-monitor/COM 1.csv", "--csv-format", "excel-de", "--lang", "de"},
         0},
        {"discovery with its prefix", "mqtt-discovery = plant/ha\n", {"--mqtt-discovery=plant/ha"}, 0},
        {"empty", "", {}, 0},
        {"unknown key", "mqtt = mqtt://broker\nport = COM2\n", {"--mqtt", "mqtt://broker"}, 2},
        {"key without value", "\n\ncsv =\n", {}, 3},
        {"no key", "= value\n", {}, 1},
        {"password is not a setting", "password = secret\n", {}, 1},
    };
    for (const Case& c : cases) {
        const SettingsFileRead read = settings_file_arguments(c.text);
        EXPECT_EQ(read.faulty_line, c.faulty_line) << c.name;
        EXPECT_EQ(read.arguments, c.arguments) << c.name;
    }
}

TEST(StateJson, CarriesEveryValueInVoltsAndAmperesAndTheAlarmsByLamp) {
    const StatusValues values = accepted_status_values(test::status_frame(
        0x85, {2412, 2398, 2380, 235, 185, 5, 2390, 2375, 0, 250, 199, 65535}, {204, 255, 0, 200, 5, 35})).value();
    const std::string text = state_json(std::chrono::system_clock::time_point{}, values);
    EXPECT_TRUE(text.starts_with(R"({"time":")")) << text;  // read first
    const json state = json::parse(text);
    EXPECT_EQ(state.size(), 5u);
    EXPECT_EQ(state.at("time").get<std::string>().size(), std::string("2026-12-10T14:05:09.042+01:00").size());
    const json expected_channels = json::parse(R"({
        "in1": {"voltage": 24.12, "current": 2.35, "min_voltage": 23.9, "max_current": 2.5, "voltage_threshold": 20.4, "current_threshold": 20.0},
        "in2": {"voltage": 23.98, "current": 1.85, "min_voltage": 23.75, "max_current": 1.99, "voltage_threshold": 25.5, "current_threshold": 0.5},
        "out": {"voltage": 23.8, "current": 0.05, "min_voltage": 0, "max_current": 655.35, "voltage_threshold": 0, "current_threshold": 3.5}})");
    for (const char* channel : {"in1", "in2", "out"}) EXPECT_EQ(state.at(channel), expected_channels.at(channel)) << channel;
    EXPECT_EQ(state.at("alarms"), json::parse(R"({"in1_undervoltage": true, "in2_undervoltage": false,
        "out_undervoltage": true, "in1_overcurrent": false, "in2_overcurrent": false, "out_overcurrent": false,
        "hardware_fault": true})"));
}

TEST(StateJson, EventsNameTheAlarmOrTheLinkAndTheirState) {
    struct Case {
        HistoryEvent event;
        const char* name;
        const char* state;
    };
    const Case cases[] = {
        {{.time = {}, .subject = HistorySubject::alarm, .lamp = 0, .on = true}, "in1_undervoltage", "on"},
        {{.time = {}, .subject = HistorySubject::alarm, .lamp = 5, .on = false}, "out_overcurrent", "off"},
        {{.time = {}, .subject = HistorySubject::alarm, .lamp = 6, .on = true}, "hardware_fault", "on"},
        {{.time = {}, .subject = HistorySubject::link, .on = true}, "link", "silent"},
        {{.time = {}, .subject = HistorySubject::link, .on = false}, "link", "back"},
    };
    for (const Case& c : cases) {
        const json event = json::parse(event_json(c.event));
        EXPECT_EQ(event.size(), 3u);
        EXPECT_EQ(event.at("event"), c.name);
        EXPECT_EQ(event.at("state"), c.state);
        EXPECT_TRUE(event.at("time").is_string());
    }
}

TEST(Discovery, NamesTheEntitiesInTheLanguageAskedForUnderItsPrefix) {
    const auto english = discovery_messages("Halle 3.Schrank", "homeassistant", Language::english, "1.1.0");
    const auto german = discovery_messages("Halle 3.Schrank", "homeassistant", Language::german, "1.1.0");
    ASSERT_EQ(english.size(), 25u);
    ASSERT_EQ(german.size(), 25u);
    // Home Assistant's ids take letters, digits, '_' and '-' only.
    EXPECT_EQ(english[0].topic, "homeassistant/sensor/Halle_203_2eSchrank/in1_voltage/config");
    EXPECT_EQ(english.back().topic, "homeassistant/binary_sensor/Halle_203_2eSchrank/hardware_fault/config");
    auto name_of = [](const RetainedMessage& message) { return json::parse(message.payload).at("name").get<std::string>(); };
    EXPECT_EQ(name_of(english[0]), "In1 voltage");
    EXPECT_EQ(name_of(german[0]), "In1 Spannung");
    EXPECT_EQ(name_of(english[18]), "Uin1<Power Good");
    EXPECT_EQ(name_of(german[21]), "Überstrom I1");
    const json config = json::parse(english[0].payload);
    EXPECT_EQ(config.at("value_template"), "{{ value_json.in1.voltage }}");
    EXPECT_EQ(config.at("state_topic"), "zelk20/Halle 3.Schrank/state");
    EXPECT_EQ(config.at("device").at("name"), "ZELK20 Halle 3.Schrank");
    EXPECT_EQ(json::parse(english.back().payload).at("value_template"),
              "{{ 'ON' if value_json.alarms.hardware_fault else 'OFF' }}");
}

}  // namespace
}  // namespace zelk20::cli
