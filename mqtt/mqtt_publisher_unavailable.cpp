// Where this build has no MQTT client library (Windows, for now): monitor
// refuses --mqtt before a publisher is made, so this one only stands in.
#include "mqtt/mqtt_publisher.h"

namespace zelk20::mqtt {

class MqttPublisher::Connection {};

bool mqtt_available() { return false; }
std::string this_host_name() { return {}; }
std::vector<std::string> published_topics(std::string_view, const std::optional<std::string>&) { return {}; }

MqttPublisher::MqttPublisher(MqttSettings) {}
MqttPublisher::~MqttPublisher() = default;
void MqttPublisher::frame(std::chrono::system_clock::time_point, const StatusValues&) {}
void MqttPublisher::silent() {}
void MqttPublisher::begin_closing() {}
void MqttPublisher::event(const HistoryEvent&) {}
std::vector<MqttReport> MqttPublisher::take_reports() { return {}; }
std::uint64_t MqttPublisher::events_dropped() const { return 0; }
std::vector<MqttPublishFailures> MqttPublisher::publish_failures() const { return {}; }

}  // namespace zelk20::mqtt
