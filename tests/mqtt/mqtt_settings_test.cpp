// What monitor --mqtt makes of its options and publishes, without a broker.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "mqtt/mqtt_publisher.h"
#include "mqtt/mqtt_settings.h"
#include "cli/options.h"
#include "cli/settings_file.h"
#include "mqtt/state_json.h"
#include "link/status_frame.h"
#include "tests/support/test_frames.h"

namespace zelk20::cli {
namespace {

using nlohmann::json;

TEST(BrokerUrl, TakesMqttAndMqttsWithUserAndPortAndRefusesTheRest) {
    struct Case {
        const char* url;
        std::optional<mqtt::BrokerAddress> address;
    };
    const Case cases[] = {
        {"mqtt://broker.plant.example", mqtt::BrokerAddress{false, "", "broker.plant.example", 1883}},
        {"mqtts://broker.plant.example", mqtt::BrokerAddress{true, "", "broker.plant.example", 8883}},
        {"mqtt://zelk20@10.1.2.3:1884", mqtt::BrokerAddress{false, "zelk20", "10.1.2.3", 1884}},
        {"mqtts://cab@broker:65535", mqtt::BrokerAddress{true, "cab", "broker", 65535}},
        {"mqtt://[::1]:1883", mqtt::BrokerAddress{false, "", "::1", 1883}},
        {"mqtt://[fe80::1]", mqtt::BrokerAddress{false, "", "fe80::1", 1883}},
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
    for (const Case& c : cases) EXPECT_EQ(mqtt::parse_broker_url(c.url), c.address) << c.url;
    EXPECT_EQ(mqtt::broker_place(*mqtt::parse_broker_url("mqtts://user@[::1]")), "mqtts://[::1]:8883");
    EXPECT_EQ(mqtt::broker_place(*mqtt::parse_broker_url("mqtt://user@broker")), "mqtt://broker:1883");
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
        {"C1 NEL \xC2\x85", false, false},
        {"overlong \xC0\xAF", false, false},
        {"plant/\xC3", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mqtt::topic_level_allowed(c.name), c.level) << c.name;
        EXPECT_EQ(mqtt::topic_prefix_allowed(c.name), c.prefix) << c.name;
    }
}

TEST(TopicNames, DefaultNameIsTheHostAndThePortsOwnName) {
    EXPECT_EQ(mqtt::default_monitor_name("cabinet7", "COM1"), "cabinet7-COM1");
    EXPECT_EQ(mqtt::default_monitor_name("cabinet7", "/dev/ttyUSB0"), "cabinet7-ttyUSB0");
    EXPECT_EQ(mqtt::default_monitor_name("cabinet7", "/dev/serial/by-id/usb-FTDI_A1B2-if00-port0"),
              "cabinet7-usb-FTDI_A1B2-if00-port0");
    EXPECT_EQ(mqtt::default_monitor_name("odd+host#", "COM2"), "odd_host_-COM2");
    // A device path's bytes need not be UTF-8; the name must.
    EXPECT_EQ(mqtt::default_monitor_name("cabinet7", "/dev/serial/by-id/usb-\xC0\xAF-S\xC3\xBC\xC2\x85"),
              "cabinet7-usb-__-S\xC3\xBC__");
    EXPECT_TRUE(mqtt::topic_level_allowed(mqtt::default_monitor_name("", "COM3")));
    const mqtt::MonitorTopics topics = mqtt::monitor_topics("cabinet7-COM1");
    EXPECT_EQ(topics.state, "zelk20/cabinet7-COM1/state");
    EXPECT_EQ(topics.availability, "zelk20/cabinet7-COM1/availability");
    EXPECT_EQ(topics.event, "zelk20/cabinet7-COM1/event");
}

TEST(MqttText, TakesWellFormedUtf8WithoutControlCharactersUpToMqttsLength) {
    struct Case {
        const char* name;
        std::string text;
        mqtt::MqttTextFault fault;
    };
    const Case cases[] = {
        {"ASCII", "zelk20", mqtt::MqttTextFault::none},
        {"German umlauts", "Schaltschrank-S\xC3\xBC\x64 Gr\xC3\xB6\xC3\x9F\x65", mqtt::MqttTextFault::none},
        {"four bytes, U+1F50C", "plug \xF0\x9F\x94\x8C", mqtt::MqttTextFault::none},
        {"empty", "", mqtt::MqttTextFault::none},
        {"lone continuation byte 80", "ab\x80", mqtt::MqttTextFault::not_utf8},
        {"overlong C0 AF", "\xC0\xAF", mqtt::MqttTextFault::not_utf8},
        {"overlong E0 80 AF", "\xE0\x80\xAF", mqtt::MqttTextFault::not_utf8},
        {"surrogate ED A0 80", "\xED\xA0\x80", mqtt::MqttTextFault::not_utf8},
        {"truncated C3", "S\xC3", mqtt::MqttTextFault::not_utf8},
        {"truncated E2 82", "\xE2\x82", mqtt::MqttTextFault::not_utf8},
        {"above U+10FFFF, F4 90 80 80", "\xF4\x90\x80\x80", mqtt::MqttTextFault::not_utf8},
        {"FF", "\xFF", mqtt::MqttTextFault::not_utf8},
        {"noncharacter U+FFFF", "\xEF\xBF\xBF", mqtt::MqttTextFault::not_utf8},
        {"noncharacter U+FDD0", "\xEF\xB7\x90", mqtt::MqttTextFault::not_utf8},
        {"U+0000", std::string("a\0b", 3), mqtt::MqttTextFault::control_character},
        {"tab", "a\tb", mqtt::MqttTextFault::control_character},
        {"DEL", "a\x7F", mqtt::MqttTextFault::control_character},
        {"C1 U+0085", "a\xC2\x85", mqtt::MqttTextFault::control_character},
        {"65535 'a'", std::string(65535, 'a'), mqtt::MqttTextFault::none},
        {"65536 'a'", std::string(65536, 'a'), mqtt::MqttTextFault::too_long},
        {"70 000 'a'", std::string(70000, 'a'), mqtt::MqttTextFault::too_long},
        {"70 000 bytes, not UTF-8", std::string(70000, '\xC0'), mqtt::MqttTextFault::not_utf8},
    };
    for (const Case& c : cases) EXPECT_EQ(mqtt::mqtt_text_fault(c.text), c.fault) << c.name;
}

// The longest topic of a run, counted by hand: zelk20/NAME/availability, and
// with discovery PREFIX/binary_sensor/NODE/in1_undervoltage/config, NODE the
// discovery id of NAME (each '.' three bytes there).
TEST(MqttText, LongestTopicOfARunBoundsItsNameAndPrefix) {
    struct Case {
        std::string name;
        std::optional<std::string> prefix;
        std::size_t longest;
    };
    const std::string ha = "homeassistant";
    const Case cases[] = {
        {"cab7-COM1", std::nullopt, 9 + 20},
        {"cab7-COM1", ha, 13 + 15 + 9 + 1 + 16 + 7},
        {"cab.7", ha, 13 + 15 + 7 + 1 + 16 + 7},
        {std::string(65515, 'a'), std::nullopt, 65535},
        {std::string(65516, 'a'), std::nullopt, 65536},
        {std::string(65483, 'a'), ha, 65535},
        {std::string(65484, 'a'), ha, 65536},
        {std::string(21828, '.'), std::nullopt, 21848},
        {std::string(21828, '.'), ha, 65536},
        {"cab7", std::string(65535, 'h'), 65535 + 15 + 4 + 1 + 16 + 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mqtt::longest_topic_size(mqtt::published_topics(c.name, c.prefix)), c.longest)
            << c.name.size() << " bytes, " << c.prefix.value_or("no discovery").size();
    }
}

// Refused while the options are read, before the port is opened: the user
// name, the NAME and the prefix as MQTT takes them, the topics within its
// length, a CA only with TLS.
TEST(MqttOptions, RefuseWhatTheBrokerCannotTakeWithTheReason) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error;  // empty: accepted
    };
    const std::string name_65515(65515, 'a');
    const std::string dots(21828, '.');
    const Case cases[] = {
        {{"--mqtt", "mqtt://z\xC3\xBCrich@broker"}, ""},
        {{"--mqtt", "mqtt://\xC0\xAF@broker"}, "the user name in --mqtt is not valid UTF-8 for MQTT"},
        {{"--mqtt", "mqtt://a\xC2\x85@broker"}, "the user name in --mqtt contains a control character"},
        {{"--mqtt", "mqtt://" + std::string(70000, 'a') + "@broker"},
         "the user name in --mqtt has 70000 bytes; MQTT takes at most 65535"},
        {{"--mqtt", "mqtt://" + std::string(70000, 'a') + "@broker", "--lang", "de"},
         "der Benutzername in --mqtt hat 70000 Bytes; MQTT nimmt höchstens 65535"},
        {{"--mqtt", "mqtt://broker", "--name", "cab\xC3("}, "--name is not valid UTF-8 for MQTT"},
        {{"--mqtt", "mqtt://broker", "--name", "cab\xC2\x85"}, "--name cab\xC2\x85 cannot be an MQTT topic"},
        {{"--mqtt", "mqtt://broker", "--name", name_65515}, ""},
        {{"--mqtt", "mqtt://broker", "--name", name_65515 + "a"},
         "with this --name the topics would have up to 65536 bytes; MQTT takes at most 65535"},
        {{"--mqtt", "mqtt://broker", "--name", dots}, ""},
        {{"--mqtt", "mqtt://broker", "--name", dots, "--mqtt-discovery"},
         "with this --name and --mqtt-discovery the discovery topics would have up to 65536 bytes; MQTT takes at most 65535"},
        {{"--mqtt", "mqtt://broker", "--mqtt-discovery=plant/\xED\xA0\x80"}, "--mqtt-discovery is not valid UTF-8 for MQTT"},
        {{"--mqtt", "mqtt://broker", "--mqtt-discovery=" + std::string(65535, 'h')},
         "the discovery topics would have up to"},
        {{"--mqtt", "mqtt://broker", "--mqtt-ca", "/etc/ssl/plant.pem"},
         "--mqtt-ca goes with mqtts://; mqtt:// connects without TLS"},
        {{"--mqtt", "mqtts://broker", "--mqtt-ca", "/nonexistent/plant.pem"},
         "cannot read the CA file /nonexistent/plant.pem: No such file or directory"},
        {{"--mqtt", "mqtts://broker", "--mqtt-ca", "/", "--lang", "de"}, "CA-Datei / lässt sich nicht lesen: Is a directory"},
    };
    for (const Case& c : cases) {
        std::vector<std::string_view> arguments = {"monitor"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ParsedOptions parsed = parse_options(arguments);
        const std::string shown = c.arguments.back().substr(0, 60);
        if (std::string_view(c.error).empty()) {
            EXPECT_TRUE(parsed.options) << shown << ": " << parsed.error;
        } else {
            EXPECT_FALSE(parsed.options) << shown;
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << shown << ": " << parsed.error.substr(0, 200);
        }
    }
}

TEST(MqttOptions, RefuseAPasswordLongerThanMqttTakes) {
    const std::vector<std::string_view> arguments = {"monitor", "--mqtt", "mqtt://cab@broker"};
    struct Case {
        std::size_t size;
        bool taken;
    };
    for (const Case& c : {Case{65535, true}, Case{65536, false}}) {
        ::setenv("ZELK20_MQTT_PASSWORD", std::string(c.size, 'p').c_str(), 1);
        const ParsedOptions parsed = parse_options(arguments);
        EXPECT_EQ(parsed.options.has_value(), c.taken) << c.size;
        if (!c.taken) {
            EXPECT_EQ(parsed.error, "the password in ZELK20_MQTT_PASSWORD has 65536 bytes; MQTT takes at most 65535");
        }
    }
    ::unsetenv("ZELK20_MQTT_PASSWORD");
}

// Home Assistant's ids take letters, digits, '_' and '-'; names that differ
// keep ids that differ, and the default names keep theirs.
TEST(Discovery, IdsOfNamesThatDifferStayApart) {
    struct Case {
        const char* name;
        const char* id;
        const char* entity_part;  // of the entity ids offered
    };
    const Case cases[] = {
        {"host-COM1", "host-COM1", "host_com1"},
        {"cabinet7-ttyUSB0", "cabinet7-ttyUSB0", "cabinet7_ttyusb0"},
        {"cab.7", "cab_2e7", "cab_7"},
        {"cab_7", "cab_5f7", "cab_7"},
        {"cab-7", "cab-7", "cab_7"},
        {"Cab-7", "Cab-7", "cab_7"},
        {"cab 7", "cab_207", "cab_7"},
        {"cab_2e7", "cab_5f2e7", "cab_2e7"},
        {"S\xC3\xBC\x64", "S_c3_bcd", "s_d"},
        {"S\xC3\xBD\x64", "S_c3_bdd", "s_d"},
        {"..cab..7..", "_2e_2ecab_2e_2e7_2e_2e", "cab_7"},
        {"\xE6\x97\xA5", "_e6_97_a5", ""},
    };
    std::set<std::string> ids;
    for (const Case& c : cases) {
        const std::string id = mqtt::discovery_id(c.name);
        EXPECT_EQ(id, c.id) << c.name;
        EXPECT_EQ(mqtt::entity_id_part(c.name), c.entity_part) << c.name;
        EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char k) {
            return (k >= 'a' && k <= 'z') || (k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9') || k == '_' || k == '-';
        })) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), std::size(cases));
}

// What a component of the device config says, every key of it.
std::set<std::string> keys_of(const json& object) {
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.insert(key);
    return keys;
}

// Whether `text` is an entity id as Home Assistant takes one: DOMAIN.OBJECT,
// each of lower-case letters, digits and '_', without '_' at either end or "__".
bool valid_entity_id(const std::string& text) {
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos) return false;
    for (const std::string& part : {text.substr(0, dot), text.substr(dot + 1)}) {
        if (part.empty() || part.front() == '_' || part.back() == '_' || part.find("__") != std::string::npos) return false;
        if (!std::all_of(part.begin(), part.end(),
                         [](char k) { return (k >= 'a' && k <= 'z') || (k >= '0' && k <= '9') || k == '_'; })) {
            return false;
        }
    }
    return true;
}

// Whether `key` stands anywhere in `value`, however deep.
bool holds_key(const json& value, const std::string& key) {
    if (value.is_object() && value.contains(key)) return true;
    if (value.is_structured()) {
        for (const json& inner : value) {
            if (holds_key(inner, key)) return true;
        }
    }
    return false;
}

// Modules whose names differ only in punctuation, case or a non-ASCII letter
// share no discovery topic, device, unique id or earlier topic in Home
// Assistant; the entity ids offered are valid ones, and nowhere is an object_id.
TEST(Discovery, ModulesOfNearNamesShareNoIdAndEveryEntityIdIsValid) {
    std::set<std::string> seen;
    const char* names[] = {"cab.7", "cab_7", "cab-7", "Cab-7", "cab 7", "cab_2e7", "S\xC3\xBC\x64", "S\xC3\xBD\x64",
                           "\xE6\x97\xA5"};
    for (const char* name : names) {
        const mqtt::DeviceDiscovery discovery = mqtt::device_discovery(name, "homeassistant", Language::english, "1");
        EXPECT_TRUE(seen.insert(discovery.config.topic).second) << discovery.config.topic;
        const json config = json::parse(discovery.config.payload);
        EXPECT_FALSE(holds_key(config, "object_id")) << name;
        for (const json& identifier : config.at("dev").at("identifiers")) {
            EXPECT_TRUE(seen.insert(identifier.get<std::string>()).second) << identifier;
        }
        for (const auto& [key, component] : config.at("cmps").items()) {
            EXPECT_TRUE(seen.insert(component.at("unique_id").get<std::string>()).second) << component.at("unique_id");
            const std::string entity = component.at("default_entity_id");
            EXPECT_TRUE(valid_entity_id(entity)) << entity;
            EXPECT_TRUE(entity.starts_with(component.at("p").get<std::string>() + ".zelk20_")) << entity;
            EXPECT_TRUE(entity.ends_with("_" + key)) << entity;
            // The unique id zelk20_ID_KEY reads back as ID and KEY only while
            // no KEY begins with two hex digits (ID's escapes are '_' and two).
            EXPECT_FALSE(std::isxdigit(static_cast<unsigned char>(key[0])) &&
                         std::isxdigit(static_cast<unsigned char>(key[1])))
                << key;
        }
        for (const std::string& topic : discovery.earlier_topics) EXPECT_TRUE(seen.insert(topic).second) << topic;
    }
}

TEST(Reconnect, PauseDoublesFromOneSecondToThirty) {
    const std::vector<long> expected = {1, 2, 4, 8, 16, 30, 30, 30};
    for (unsigned attempt = 1; attempt <= expected.size(); ++attempt) {
        EXPECT_EQ(mqtt::reconnect_pause(attempt).count(), expected[attempt - 1]) << attempt;
    }
    EXPECT_EQ(mqtt::reconnect_pause(1000000).count(), 30);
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
    const std::string text = mqtt::state_json(std::chrono::system_clock::time_point{}, values);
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
        {{.time = {}, .subject = HistorySubject::alarm, .lamp = 2, .on = true, .standing = true}, "out_undervoltage",
         "standing"},
        {{.time = {}, .subject = HistorySubject::run, .on = true}, "run", "began"},
        {{.time = {}, .subject = HistorySubject::run, .on = false}, "run", "ended"},
    };
    for (const Case& c : cases) {
        const json event = json::parse(mqtt::event_json(c.event));
        EXPECT_EQ(event.size(), 3u);
        EXPECT_EQ(event.at("event"), c.name);
        EXPECT_EQ(event.at("state"), c.state);
        EXPECT_TRUE(event.at("time").is_string());
    }
}

// One retained config for the module: the device, zelk20ctl as origin
// (without a URL: it has none), the topics every component reads, and 25
// components: 12 measured values, 6 thresholds (diagnostic), 7 alarms
// (problem), each named in the language asked for, never with the device's name.
TEST(Discovery, OneDeviceConfigHoldsTheValuesThresholdsAndAlarmsInTheLanguageAskedFor) {
    const auto english = mqtt::device_discovery("Halle 3.Schrank", "homeassistant", Language::english, "1.1.0");
    const auto german = mqtt::device_discovery("Halle 3.Schrank", "homeassistant", Language::german, "1.1.0");
    EXPECT_EQ(english.config.topic, "homeassistant/device/Halle_203_2eSchrank/config");
    EXPECT_EQ(english.status_topic, "homeassistant/status");
    const json config = json::parse(english.config.payload);
    EXPECT_EQ(keys_of(config), (std::set<std::string>{"dev", "o", "state_topic", "availability_topic", "cmps"}));
    EXPECT_EQ(config.at("dev"), json::parse(R"({"identifiers": ["zelk20_Halle_203_2eSchrank"],
        "name": "ZELK20 Halle 3.Schrank", "manufacturer": "KORVA Elektronik GmbH",
        "model": "Tessaro ZELK20 Redundancy Module"})"));
    EXPECT_EQ(config.at("o"), json::parse(R"({"name": "zelk20ctl", "sw_version": "1.1.0"})"));
    EXPECT_EQ(config.at("state_topic"), "zelk20/Halle 3.Schrank/state");
    EXPECT_EQ(config.at("availability_topic"), "zelk20/Halle 3.Schrank/availability");

    const json& components = config.at("cmps");
    ASSERT_EQ(components.size(), 25u);
    std::size_t measurements = 0, diagnostics = 0, problems = 0;
    for (const auto& [key, component] : components.items()) {
        const std::string platform = component.at("p");
        EXPECT_EQ(component.at("unique_id"), "zelk20_Halle_203_2eSchrank_" + key);
        EXPECT_EQ(component.at("default_entity_id"), platform + ".zelk20_halle_3_schrank_" + key);
        const std::string name = component.at("name");
        EXPECT_EQ(name.find("Halle"), std::string::npos) << name;
        EXPECT_EQ(name.find("ZELK20"), std::string::npos) << name;
        EXPECT_TRUE(component.at("value_template").get<std::string>().starts_with("{{ ")) << key;
        if (platform == "binary_sensor") {
            EXPECT_EQ(keys_of(component), (std::set<std::string>{"p", "unique_id", "default_entity_id", "name",
                                                                 "device_class", "value_template"}));
            problems += component.at("device_class") == "problem";
            continue;
        }
        ASSERT_EQ(platform, "sensor") << key;
        const std::string unit = component.at("unit_of_measurement");
        EXPECT_EQ(component.at("device_class"), unit == "V" ? "voltage" : "current") << key;
        EXPECT_TRUE(unit == "V" || unit == "A") << key;
        // A threshold is a setting of the module, not a measurement.
        const bool threshold = key.ends_with("_threshold");
        EXPECT_EQ(component.value("entity_category", ""), threshold ? "diagnostic" : "") << key;
        EXPECT_EQ(component.value("state_class", ""), threshold ? "" : "measurement") << key;
        measurements += !threshold;
        diagnostics += threshold;
    }
    EXPECT_EQ(measurements, 12u);
    EXPECT_EQ(diagnostics, 6u);
    EXPECT_EQ(problems, 7u);

    const json& in1_voltage = components.at("in1_voltage");
    EXPECT_EQ(in1_voltage.at("value_template"), "{{ value_json.in1.voltage }}");
    EXPECT_EQ(in1_voltage.at("name"), "In1 voltage");
    EXPECT_EQ(json::parse(german.config.payload).at("cmps").at("in1_voltage").at("name"), "In1 Spannung");
    EXPECT_EQ(components.at("in1_undervoltage").at("name"), "Uin1<Power Good");
    EXPECT_EQ(json::parse(german.config.payload).at("cmps").at("in1_overcurrent").at("name"), "Überstrom I1");
    EXPECT_EQ(components.at("hardware_fault").at("value_template"),
              "{{ 'ON' if value_json.alarms.hardware_fault else 'OFF' }}");
    EXPECT_EQ(components.at("out_current_threshold").at("unit_of_measurement"), "A");

    // The topics of the configs of one entity each, as the version before published them.
    ASSERT_EQ(english.earlier_topics.size(), 25u);
    EXPECT_EQ(english.earlier_topics.front(), "homeassistant/sensor/Halle_203_2eSchrank/in1_voltage/config");
    EXPECT_EQ(english.earlier_topics.back(), "homeassistant/binary_sensor/Halle_203_2eSchrank/hardware_fault/config");
    EXPECT_EQ(std::set<std::string>(english.earlier_topics.begin(), english.earlier_topics.end()).size(), 25u);
}

}  // namespace
}  // namespace zelk20::cli
