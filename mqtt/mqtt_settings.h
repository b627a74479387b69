#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Where zelk20ctl monitor --mqtt publishes, and under which topics: pure
// functions of what the command line and the settings file say.
namespace zelk20::mqtt {

inline constexpr std::uint16_t mqtt_default_port = 1883;
inline constexpr std::uint16_t mqtts_default_port = 8883;

// mqtt://[user@]host[:port] or mqtts://[user@]host[:port] (TLS).
struct BrokerAddress {
    bool tls = false;
    std::string user;  // empty: no login
    std::string host;
    std::uint16_t port = mqtt_default_port;

    friend bool operator==(const BrokerAddress&, const BrokerAddress&) = default;
};

// The broker's address, or nothing when `url` is not of the form above: a
// scheme other than mqtt or mqtts, no host, a port that is not 1 to 65535, a
// path, a password in the URL (it would show in ps) or anything after the port.
// An IPv6 address goes in brackets: mqtt://[::1]:1883.
std::optional<BrokerAddress> parse_broker_url(std::string_view url);

// The broker as messages name it: "mqtt://broker.example:1883", without the user.
std::string broker_place(const BrokerAddress& broker);

// MQTT's strings (a user name, a topic) and its password carry a two-byte
// length: this many bytes at most.
inline constexpr std::size_t mqtt_longest_string = 65535;

// Why a text cannot be one of MQTT's UTF-8 strings, if it cannot. MQTT wants
// well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF) without U+0000; brokers and libmosquitto also refuse the control
// characters (U+0001 to U+001F, U+007F to U+009F) and the noncharacters
// (U+FDD0 to U+FDEF, U+xxFFFE and U+xxFFFF), so they are refused here before
// a connection is made.
enum class MqttTextFault : std::uint8_t { none, not_utf8, control_character, too_long };
MqttTextFault mqtt_text_fault(std::string_view text);

// Whether `name` can be one topic level under zelk20/: not empty, well-formed
// UTF-8, and none of the characters MQTT gives a meaning in topics (+ # /)
// nor control characters. Its length is judged with the whole topics
// (longest_topic_size).
bool topic_level_allowed(std::string_view name);
// Whether `prefix` can stand before the discovery topics: one or more levels
// separated by '/', each allowed as above.
bool topic_prefix_allowed(std::string_view prefix);

// The size in bytes of the longest of `topics`; a run whose topics are longer
// than mqtt_longest_string cannot publish.
std::size_t longest_topic_size(std::span<const std::string> topics);

// The name a monitor publishes under when none is given: "<host>-<port>",
// the port by its own name (COM1) or a device path's last part (ttyUSB0);
// characters a topic level cannot carry become '_', each byte of them.
std::string default_monitor_name(std::string_view host, std::string_view port);

// Home Assistant's id of a monitor's name, in its discovery topic, its
// device identifier and its entities' unique ids: letters, digits and '-'
// stay, every other byte becomes '_' and its two hex digits ('.' is "_2e",
// '_' itself "_5f", 'ü' "_c3_bc"), so that names that differ, if only in
// punctuation, case or a non-ASCII letter, keep ids that differ (each '_'
// is followed by two hex digits, so the id reads back as the name), and the
// id holds only the letters, digits, '_' and '-' Home Assistant takes.
std::string discovery_id(std::string_view name);

// The monitor's name as part of the entity ids Home Assistant is offered
// (sensor.zelk20_<this>_in1_voltage): ASCII letters in lower case and digits
// stay, every run of other bytes becomes one '_', none at either end;
// empty when nothing stays. Entity ids take only these and are suggestions:
// two names that give the same part (cab.7, cab_7) get entities that Home
// Assistant numbers apart, while their unique ids (discovery_id) differ.
std::string entity_id_part(std::string_view name);

// The topics of one monitor, under zelk20/NAME.
struct MonitorTopics {
    std::string state;         // retained, one JSON object per accepted frame
    std::string availability;  // retained: online, offline (also the last will)
    std::string event;         // the history's events, in order
};
MonitorTopics monitor_topics(std::string_view name);

// How long to wait before connection attempt `attempt` after a failure (the
// first after the failure is attempt 1): 1 s, doubling, at most 30 s.
inline constexpr std::chrono::seconds reconnect_first_pause{1};
inline constexpr std::chrono::seconds reconnect_longest_pause{30};
std::chrono::seconds reconnect_pause(unsigned attempt);

}  // namespace zelk20::mqtt
