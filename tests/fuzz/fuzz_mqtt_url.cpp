// Fuzzes what monitor --mqtt takes from the command line: the broker's URL,
// the monitor's name and the discovery prefix. Whatever is taken names one
// broker and one topic level, the way it is said again; a name gives Home
// Assistant ids it takes, apart for names apart.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mqtt/mqtt_settings.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelk20::mqtt;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const std::optional<BrokerAddress> broker = parse_broker_url(text)) {
        FUZZ_CHECK(!broker->host.empty() && broker->port != 0);
        FUZZ_CHECK(broker->user.find_first_of(":/@") == std::string::npos);
        // The place a message names reads back as the same broker, without the user.
        std::optional<BrokerAddress> again = parse_broker_url(broker_place(*broker));
        FUZZ_CHECK(again.has_value());
        again->user = broker->user;
        FUZZ_CHECK(*again == *broker);
    }

    if (topic_level_allowed(text)) {
        const MonitorTopics topics = monitor_topics(text);
        for (const std::string& topic : {topics.state, topics.availability, topics.event}) {
            FUZZ_CHECK(std::count(topic.begin(), topic.end(), '/') == 2);
            FUZZ_CHECK(topic.find_first_of("+#") == std::string::npos);
        }
    }
    if (topic_prefix_allowed(text)) FUZZ_CHECK(text.find_first_of("+#") == std::string_view::npos && !text.empty());

    // A host name and port made into a name are always one topic level.
    const std::size_t cut = text.size() / 2;
    const std::string name = default_monitor_name(text.substr(0, cut), text.substr(cut));
    FUZZ_CHECK(topic_level_allowed(name) || name.empty());

    // What MQTT takes as a string is the UTF-8 the broker checks for; a text
    // it takes is a topic level where nothing else forbids it.
    const MqttTextFault fault = mqtt_text_fault(text);
    if (topic_level_allowed(text)) FUZZ_CHECK(fault == MqttTextFault::none);
    if (fault == MqttTextFault::too_long) FUZZ_CHECK(text.size() > mqtt_longest_string);

    // Discovery ids: letters, digits, '_' and '-' only, and two names apart stay apart.
    const std::string one = discovery_id(text.substr(0, cut));
    const std::string two = discovery_id(text.substr(cut));
    for (const std::string& id : {one, two}) {
        FUZZ_CHECK(std::all_of(id.begin(), id.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        }));
    }
    FUZZ_CHECK((one == two) == (text.substr(0, cut) == text.substr(cut)));
    // The part of the entity ids offered: what Home Assistant takes in an
    // entity id (lower-case letters, digits, '_'), no '_' at an end, no "__".
    const std::string part = entity_id_part(text);
    FUZZ_CHECK(std::all_of(part.begin(), part.end(),
                           [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }));
    FUZZ_CHECK(part.empty() || (part.front() != '_' && part.back() != '_'));
    FUZZ_CHECK(part.find("__") == std::string::npos);
    return 0;
}
