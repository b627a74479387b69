#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mqtt/mqtt_settings.h"
#include "history/history.h"
#include "link/status_frame.h"
#include "texts/text_sets.h"

// zelk20ctl monitor --mqtt: the module's state, availability and events sent
// to an MQTT broker by a thread of the publisher's own, so that a slow,
// absent or unreachable broker never delays the serial reading. One file per
// platform holds the connection: libmosquitto where it is, a stand-in that
// says MQTT is not available elsewhere (Windows, for now).
namespace zelk20::mqtt {

// True where this build can publish.
bool mqtt_available();

// The computer's name, for the default monitor name.
std::string this_host_name();

// Every topic a run under `name` publishes to, with discovery under
// `discovery_prefix` when given; none where this build cannot publish.
std::vector<std::string> published_topics(std::string_view name, const std::optional<std::string>& discovery_prefix);

// Events that wait while the broker is away, at most; the oldest go first.
inline constexpr std::size_t mqtt_event_queue_capacity = 1000;
// MQTT's keep-alive: a broker that has gone without a word (a pulled cable)
// is noticed within twice it (a ping after it passed without a word from
// the broker, then as long again for the answer); the broker notices a gone
// monitor within one and a half of it.
inline constexpr std::chrono::seconds mqtt_keep_alive{20};
// At the end of a run: how long the offline message and the events still
// queued may take to reach a connected broker.
inline constexpr std::chrono::milliseconds mqtt_closing_time{2000};

struct MqttSettings {
    BrokerAddress broker;
    std::string password;  // from ZELK20_MQTT_PASSWORD; empty: none
    std::string name;      // the level under zelk20/
    std::optional<std::string> discovery_prefix;
    std::optional<std::string> ca_file;  // TLS: the system's CA store when not given
    Language language = Language::english;
    std::string version;  // zelk20ctl's, for the discovery configs
    std::chrono::seconds keep_alive = mqtt_keep_alive;  // libmosquitto takes 5 s and more
};

// What the connection has to tell the user, once each time it happens.
enum class MqttNotice : std::uint8_t {
    connected,
    unreachable,    // no connection came about (told once until one does)
    lost,           // a connection ended
    login_refused,  // the broker refused the user or password
    tls_failed,     // the TLS handshake or the broker's certificate failed
    not_set_up,     // the library refused a setting of the connection: no attempt made
    publish_refused,  // the library refused a message (told once for each reason)
};
struct MqttReport {
    MqttNotice notice;
    std::string reason;  // the library's or the broker's words
};

// Messages the library refused to publish, for one reason.
struct MqttPublishFailures {
    std::string reason;
    std::uint64_t messages = 0;
};

class MqttPublisher {
public:
    // Starts the publisher's thread; it connects, and reconnects after a
    // failure with a growing pause (reconnect_pause), until destroyed.
    explicit MqttPublisher(MqttSettings settings);
    // Publishes availability offline, sends the events still queued within
    // mqtt_closing_time, and disconnects.
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // An accepted frame: the state (the latest wins while the broker is away)
    // and availability online. Returns at once, whatever the broker does.
    void frame(std::chrono::system_clock::time_point time, const StatusValues& values);
    // The module silent for a second: availability offline.
    void silent();
    // An event of the history core; queued in order, the oldest dropped when full.
    void event(const HistoryEvent& event);

    // The run's end: what the destructor does begins now on the publisher's
    // thread, and the destructor waits for it to end. Nothing is published
    // after it but the goodbye.
    void begin_closing();

    // What happened to the connection since the last call, in order.
    std::vector<MqttReport> take_reports();
    // Events the queue's bound has dropped since the start.
    std::uint64_t events_dropped() const;
    // Messages the library refused since the start, by reason, in the order first refused.
    std::vector<MqttPublishFailures> publish_failures() const;

private:
    class Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace zelk20::mqtt
