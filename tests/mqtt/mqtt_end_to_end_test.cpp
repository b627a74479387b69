// zelk20ctl monitor --mqtt as a control room sees it: the program on a
// pseudo-terminal, a real broker and a real subscriber.
#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <set>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "mqtt/mqtt_publisher.h"
#include "sim/pseudo_terminal.h"
#include "tests/support/child_program.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/switched_module.h"
#include "tests/support/test_frames.h"

namespace zelk20::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class MqttMonitor : public ::testing::Test {
protected:
    void SetUp() override {
        line = sim::PseudoTerminal::open();
        ASSERT_TRUE(line) << "no pseudo-terminal";
        module = std::make_unique<SwitchedModule>(*line, false);
    }
    void TearDown() override {
        module.reset();
        ::unsetenv("ZELK20_MQTT_PASSWORD");
    }

    std::unique_ptr<ChildProgram> monitor(const std::string& url, std::vector<std::string> more = {}) {
        std::vector<std::string> arguments = {"monitor", "--port", line->slave_path(), "--mqtt", url, "--name", "cab7-COM1"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        fs::create_directories(temp.path() / "monitor");
        return std::make_unique<ChildProgram>(ZELK20CTL_PATH, arguments, temp.path() / "monitor");
    }
    std::string monitor_err() const { return file_text(temp.path() / "monitor" / "stderr"); }

    static json event_of(const std::string& payload) { return json::parse(payload); }
    // The events received, as "event state".
    static std::vector<std::string> event_words(const Subscriber& subscriber) {
        std::vector<std::string> words;
        for (const std::string& payload : subscriber.payloads("zelk20/cab7-COM1/event")) {
            const json event = json::parse(payload);
            words.push_back(event.at("event").get<std::string>() + " " + event.at("state").get<std::string>());
        }
        return words;
    }
    // Those of a subscriber's session continued after the broker came back:
    // the run's beginning, received before the broker went away, comes again
    // when the broker went before the subscriber's acknowledgement reached
    // it, as QoS 1 has it.
    static std::vector<std::string> events_after_the_gap(const Subscriber& subscriber) {
        std::vector<std::string> words = event_words(subscriber);
        if (!words.empty() && words.front() == "run began") words.erase(words.begin());
        return words;
    }

    TempFolder temp;
    std::optional<sim::PseudoTerminal> line;
    std::unique_ptr<SwitchedModule> module;
};

const std::string state_topic = "zelk20/cab7-COM1/state";
const std::string availability_topic = "zelk20/cab7-COM1/availability";

TEST_F(MqttMonitor, StateCarriesWhatTheModuleSentAndAvailabilityFollowsTheLinkToTheLastWill) {
    MqttBroker broker(temp.path() / "broker");
    Subscriber subscriber(broker, temp.path() / "subscriber", "zelk20/#");
    ASSERT_TRUE(subscriber.wait_subscribed(broker));  // the run's beginning is not retained
    auto run = monitor(broker.url());
    auto availability = [&] { return subscriber.payloads(availability_topic); };
    auto last_availability = [&] {
        const auto all = availability();
        return all.empty() ? std::string() : all.back();
    };
    ASSERT_TRUE(wait_until([&] { return subscriber.payloads(state_topic).size() >= 3; }, 10000ms)) << monitor_err();

    const json state = json::parse(subscriber.payloads(state_topic).back());
    const char* channels[] = {"in1", "in2", "out"};
    for (std::size_t c = 0; c < 3; ++c) {
        const json& channel = state.at(channels[c]);
        EXPECT_DOUBLE_EQ(channel.at("voltage").get<double>(), sent_values[c] / 100.0) << channels[c];
        EXPECT_DOUBLE_EQ(channel.at("current").get<double>(), sent_values[3 + c] / 100.0) << channels[c];
        EXPECT_DOUBLE_EQ(channel.at("min_voltage").get<double>(), sent_values[6 + c] / 100.0) << channels[c];
        EXPECT_DOUBLE_EQ(channel.at("max_current").get<double>(), sent_values[9 + c] / 100.0) << channels[c];
        EXPECT_DOUBLE_EQ(channel.at("voltage_threshold").get<double>(), sent_thresholds[c] / 10.0) << channels[c];
        EXPECT_DOUBLE_EQ(channel.at("current_threshold").get<double>(), sent_thresholds[3 + c] / 10.0) << channels[c];
    }
    EXPECT_EQ(state.at("alarms").size(), 7u);
    for (const auto& [alarm, lit] : state.at("alarms").items()) EXPECT_FALSE(lit.get<bool>()) << alarm;
    EXPECT_EQ(last_availability(), "online");

    // A silent second, then frames again with the output's and the hardware's alarms.
    module->set_silent(true);
    ASSERT_TRUE(wait_until([&] { return last_availability() == "offline"; }, 5000ms)) << monitor_err();
    module->set_alarm(0x84);
    module->set_silent(false);
    ASSERT_TRUE(wait_until([&] { return last_availability() == "online"; }, 5000ms)) << monitor_err();
    ASSERT_TRUE(wait_until([&] { return event_words(subscriber).size() >= 5; }, 5000ms));
    EXPECT_EQ(event_words(subscriber), (std::vector<std::string>{"run began", "link silent", "link back",
                                                                  "out_undervoltage on", "hardware_fault on"}));
    const json alarmed = json::parse(subscriber.payloads(state_topic).back());
    EXPECT_TRUE(alarmed.at("alarms").at("out_undervoltage").get<bool>());
    EXPECT_TRUE(alarmed.at("alarms").at("hardware_fault").get<bool>());
    EXPECT_FALSE(alarmed.at("alarms").at("in1_undervoltage").get<bool>());

    // A dead program: the broker says offline for it, as its last will.
    run->signal(SIGKILL);
    EXPECT_TRUE(wait_until([&] { return last_availability() == "offline"; }, 10000ms));
    const auto said = availability();
    EXPECT_EQ(std::count(said.begin(), said.end(), "online"), 2) << testing::PrintToString(said);
}

// Two runs while an alarm stands: each is told from its beginning to its
// end, and the alarm, set before each began, is standing, never a new on.
TEST_F(MqttMonitor, EachRunIsToldFromItsBeginningToItsEndAndAnAlarmSetBeforeItIsStanding) {
    // A line of its own, without the fixture's frames of no alarm waiting in it.
    module.reset();
    line = sim::PseudoTerminal::open();
    ASSERT_TRUE(line) << "no pseudo-terminal";
    module = std::make_unique<SwitchedModule>(*line, true);
    module->set_alarm(0x01);
    module->set_silent(false);
    MqttBroker broker(temp.path() / "broker");
    Subscriber subscriber(broker, temp.path() / "subscriber", "zelk20/#");
    ASSERT_TRUE(subscriber.wait_subscribed(broker));  // the run's beginning is not retained
    for (std::size_t run = 0; run < 2; ++run) {
        auto monitor_run = monitor(broker.url());
        ASSERT_TRUE(wait_until([&] { return event_words(subscriber).size() >= 3 * run + 2; }, 10000ms))
            << monitor_err() << testing::PrintToString(event_words(subscriber));
        monitor_run->signal(SIGTERM);
        const ProgramRun ended = monitor_run->wait(30000ms);
        EXPECT_EQ(ended.exit_code, 0) << ended.err;
        ASSERT_TRUE(wait_until([&] { return event_words(subscriber).size() >= 3 * run + 3; }, 10000ms));
    }
    const std::vector<std::string> one_run = {"run began", "in1_undervoltage standing", "run ended"};
    std::vector<std::string> expected = one_run;
    expected.insert(expected.end(), one_run.begin(), one_run.end());
    EXPECT_EQ(event_words(subscriber), expected);
}

TEST_F(MqttMonitor, GoesOnReadingWhileTheBrokerIsAwayAndSendsTheGapsEventsInOrderAfter) {
    MqttBroker broker(temp.path() / "broker");
    auto subscriber = std::make_unique<Subscriber>(broker, temp.path() / "subscriber1", "zelk20/#");
    ASSERT_TRUE(subscriber->wait_subscribed(broker));  // the run's beginning is not retained
    const fs::path csv = temp.path() / "log.csv";
    auto run = monitor(broker.url(), {"--csv", csv.string()});
    // The subscriber's session is in place before the broker goes away, and the run's beginning is through.
    ASSERT_TRUE(wait_until([&] { return !subscriber->payloads(state_topic).empty(); }, 10000ms)) << monitor_err();
    ASSERT_TRUE(wait_until([&] { return event_words(*subscriber) == std::vector<std::string>{"run began"}; }, 10000ms));

    broker.stop();
    subscriber.reset();
    const auto rows_before = lines_of(file_text(csv)).size();
    for (std::uint8_t alarm : {0x01, 0x03, 0x02, 0x00}) {
        module->set_alarm(alarm);
        std::this_thread::sleep_for(300ms);
    }
    ASSERT_TRUE(wait_until([&] { return contains(monitor_err(), "MQTT: lost the connection to " + broker.url()); }));
    // The serial side went on: rows kept coming while the broker was away.
    EXPECT_GE(lines_of(file_text(csv)).size(), rows_before + 20);

    ASSERT_TRUE(broker.start());
    Subscriber back(broker, temp.path() / "subscriber2", "zelk20/#");
    ASSERT_TRUE(wait_until([&] { return events_after_the_gap(back).size() >= 4; }, 40000ms)) << monitor_err();
    EXPECT_EQ(events_after_the_gap(back), (std::vector<std::string>{"in1_undervoltage on", "in2_undervoltage on",
                                                            "in1_undervoltage off", "in2_undervoltage off"}));
    // The present state again, and retained for whoever subscribes later.
    ASSERT_TRUE(wait_until([&] { return !back.payloads(state_topic).empty(); }, 5000ms));
    Subscriber late(broker, temp.path() / "subscriber3", "zelk20/cab7-COM1/+", "zelk20-test-late");
    ASSERT_TRUE(wait_until([&] { return !late.payloads(state_topic).empty() && !late.payloads(availability_topic).empty(); }));
    EXPECT_EQ(late.payloads(availability_topic).front(), "online");
    EXPECT_TRUE(late.payloads("zelk20/cab7-COM1/event").empty());  // events are not retained
    const std::string told = monitor_err();
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 3) << told;  // connected, lost, connected

    run->signal(SIGTERM);
    const ProgramRun ended = run->wait(90000ms);
    EXPECT_EQ(ended.exit_code, 0) << ended.err;
    EXPECT_TRUE(contains(ended.err, "MQTT: 0 events dropped")) << ended.err;
    // Ended cleanly: it said offline itself.
    EXPECT_TRUE(wait_until([&] { return late.payloads(availability_topic).back() == "offline"; }));
}

// More events than the queue holds while the broker is away: the oldest go,
// the rest arrive in order, and the summary counts what went.
TEST_F(MqttMonitor, EventsBeyondTheQueuesBoundDropTheOldestAndAreCounted) {
    // The broker keeps more than its default 1000 messages for a subscriber
    // away, so that only the monitor's bound can drop any.
    MqttBroker broker(temp.path() / "broker", {"allow_anonymous true", "max_queued_messages 5000"});
    auto subscriber = std::make_unique<Subscriber>(broker, temp.path() / "subscriber1", "zelk20/#");
    ASSERT_TRUE(subscriber->wait_subscribed(broker));  // the run's beginning is not retained
    auto run = monitor(broker.url());
    ASSERT_TRUE(wait_until([&] { return !subscriber->payloads(state_topic).empty(); }, 10000ms)) << monitor_err();
    // The run's beginning is through before the broker goes away: only the toggles wait.
    ASSERT_TRUE(wait_until([&] { return event_words(*subscriber) == std::vector<std::string>{"run began"}; }, 10000ms));
    broker.stop();
    subscriber.reset();

    // The test's own frames, every lamp's bit (0xBF) on and off 200 times:
    // 1400 events. The module is quiet meanwhile, never for a second.
    module->set_silent(true);
    std::this_thread::sleep_for(100ms);
    constexpr int toggles = 200;
    for (int k = 0; k < toggles; ++k) {
        line->write(status_frame(k % 2 == 0 ? 0xBF : 0x00, sent_values, sent_thresholds));
        std::this_thread::sleep_for(10ms);
    }
    module->set_silent(false);
    const std::vector<std::string> lamps = {"in1_undervoltage", "in2_undervoltage", "out_undervoltage", "in1_overcurrent",
                                            "in2_overcurrent",  "out_overcurrent",  "hardware_fault"};
    std::vector<std::string> sent;
    for (int k = 0; k < toggles; ++k) {
        for (const std::string& lamp : lamps) sent.push_back(lamp + (k % 2 == 0 ? " on" : " off"));
    }
    const std::size_t dropped = sent.size() - mqtt::mqtt_event_queue_capacity;
    auto hardware_fault_lines = [&] {
        const std::string out = file_text(temp.path() / "monitor" / "stdout");
        std::size_t count = 0;
        for (const std::string& shown : lines_of(out)) count += contains(shown, "hardware fault") ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(wait_until([&] { return hardware_fault_lines() >= toggles / 2; }, 10000ms)) << monitor_err();

    ASSERT_TRUE(broker.start());
    Subscriber back(broker, temp.path() / "subscriber2", "zelk20/#");
    ASSERT_TRUE(wait_until([&] { return events_after_the_gap(back).size() >= mqtt::mqtt_event_queue_capacity; }, 40000ms))
        << event_words(back).size() << " events\n" << monitor_err();
    std::this_thread::sleep_for(300ms);  // none more may come
    EXPECT_EQ(events_after_the_gap(back), std::vector<std::string>(sent.begin() + static_cast<long>(dropped), sent.end()));

    run->signal(SIGTERM);
    const ProgramRun ended = run->wait(30000ms);
    EXPECT_EQ(ended.exit_code, 0) << ended.err;
    EXPECT_TRUE(contains(ended.err, "MQTT: " + std::to_string(dropped) + " events dropped while the broker was away"))
        << ended.err;
}

TEST_F(MqttMonitor, RefusedLoginIsToldOnceAndTriedAgainUntilThePasswordFits) {
    const fs::path passwords = temp.path() / "passwords";
    ASSERT_EQ(std::system(("mosquitto_passwd -b -c " + passwords.string() + " cabinet right-one").c_str()), 0);
    MqttBroker broker(temp.path() / "broker", {"allow_anonymous false", "password_file " + passwords.string()});
    ::setenv("ZELK20_MQTT_PASSWORD", "wrong-one", 1);
    const std::string url = "mqtt://cabinet@127.0.0.1:" + std::to_string(broker.port());
    auto run = monitor(url, {"--lang", "de"});
    // Attempts after 1, 2 and 4 s: three refusals within about eight seconds.
    auto refusals = [&] {
        const std::string log = broker.log();
        std::size_t count = 0;
        for (std::size_t at = log.find("not authorised"); at != std::string::npos; at = log.find("not authorised", at + 1)) ++count;
        return count;
    };
    EXPECT_TRUE(wait_until([&] { return refusals() >= 3; }, 15000ms)) << broker.log();
    run->signal(SIGINT);
    const ProgramRun refused = run->wait(40000ms);
    EXPECT_EQ(refused.exit_code, 0) << refused.err;  // the module was read all the while
    const std::string told = "MQTT: mqtt://127.0.0.1:" + std::to_string(broker.port()) + " lehnt die Anmeldung ab (";
    std::size_t times = 0;
    for (const std::string& line : lines_of(refused.err)) times += contains(line, told) ? 1 : 0;
    EXPECT_EQ(times, 1u) << refused.err;
    EXPECT_FALSE(contains(refused.err, "verbunden")) << refused.err;

    ::setenv("ZELK20_MQTT_PASSWORD", "right-one", 1);
    auto right = monitor(url, {"--frames", "5"});
    const ProgramRun fitted = right->wait(15000ms);
    EXPECT_EQ(fitted.exit_code, 0) << fitted.err;
    EXPECT_TRUE(contains(fitted.err, "MQTT: connected to mqtt://127.0.0.1:" + std::to_string(broker.port()))) << fitted.err;
}

// The password as the service passes it, from a file: its first line
// logs in (the CR LF and the line after it stay out); the service's empty
// default beside the old variable leaves the variable to log in. Either way
// the password is in no environment: not in the monitor's (as far as this
// user may read it; root reads it all) and not in its event command's.
TEST_F(MqttMonitor, APasswordFileLogsInAndThePasswordIsInNoEnvironment) {
    const fs::path passwords = temp.path() / "passwords";
    ASSERT_EQ(std::system(("mosquitto_passwd -b -c " + passwords.string() + " cabinet right-one").c_str()), 0);
    MqttBroker broker(temp.path() / "broker", {"allow_anonymous false", "password_file " + passwords.string()});
    const std::string url = "mqtt://cabinet@127.0.0.1:" + std::to_string(broker.port());
    const fs::path script = temp.path() / "environment.sh";
    std::ofstream(script) << "#!/bin/sh\nenv > \"$1\"\n";
    fs::permissions(script, fs::perms::owner_all);
    struct Case {
        const char* name;
        std::string file;
        std::string variable = {};  // ZELK20_MQTT_PASSWORD, unset when empty
    };
    const Case cases[] = {
        {"the file's first line", "right-one\r\nnot-this-line\n", ""},
        {"an empty file's line beside the variable", "\n", "right-one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = temp.path() / "mqtt-password";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.file;
        const fs::path record = temp.path() / "command-environment";
        fs::remove(record);
        if (!c.variable.empty()) ::setenv("ZELK20_MQTT_PASSWORD", c.variable.c_str(), 1);
        auto run = monitor(url, {"--mqtt-password-file", file.string(), "--on-event", script.string() + " " + record.string()});
        ::unsetenv("ZELK20_MQTT_PASSWORD");
        EXPECT_TRUE(wait_until([&] { return contains(monitor_err(), "MQTT: connected to"); }, 10000ms)) << monitor_err();
        EXPECT_FALSE(contains(file_text("/proc/" + std::to_string(run->pid()) + "/environ"), "right-one"));
        // Frames first, so that the alarm comes on in the run (not standing at its start).
        EXPECT_TRUE(wait_until([&] { return !file_text(temp.path() / "monitor" / "stdout").empty(); }, 10000ms));
        module->set_alarm(0x04);
        EXPECT_TRUE(wait_until([&] { return contains(file_text(record), "ZELK20_STATE=on"); }, 10000ms));
        module->set_alarm(0x00);
        run->signal(SIGINT);
        const ProgramRun ended = run->wait(30000ms);
        EXPECT_EQ(ended.exit_code, 0) << ended.err;
        EXPECT_FALSE(contains(ended.err, "refused the login")) << ended.err;
        EXPECT_FALSE(contains(file_text(record), "right-one")) << file_text(record);
    }
    EXPECT_FALSE(contains(broker.log(), "not authorised")) << broker.log();
}

// A CA of the test's own and a certificate it signed for 127.0.0.1, made
// with openssl in `folder`; and a second CA that signed nothing of the
// broker's. False when openssl failed.
bool make_certificates(const fs::path& folder) {
    fs::create_directories(folder);
    const std::string in = "cd '" + folder.string() + "' && ";
    const std::string quiet = " >>openssl.log 2>&1";
    const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    std::ofstream(folder / "server.ext") << "subjectAltName=IP:127.0.0.1\n";
    const std::string commands[] = {
        "openssl req -x509" + key + " -days 2 -subj '/CN=zelk20 test CA' -keyout ca.key -out ca.crt",
        "openssl req -x509" + key + " -days 2 -subj '/CN=another CA' -keyout other-ca.key -out other-ca.crt",
        "openssl req" + key + " -subj '/CN=127.0.0.1' -keyout server.key -out server.csr",
        "openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext "
        "-out server.crt",
    };
    for (const std::string& command : commands) {
        if (std::system((in + command + quiet).c_str()) != 0) return false;
    }
    return true;
}

// mqtts:// against the broker's TLS listener: the test's CA given with
// --mqtt-ca connects; a CA that did not sign the broker's certificate is a
// TLS failure, told once in words and tried again like an absent broker.
TEST_F(MqttMonitor, TlsConnectsWithTheGivenCaAndAWrongCaIsToldOnceAndTriedAgain) {
    const fs::path certificates = temp.path() / "certificates";
    ASSERT_TRUE(make_certificates(certificates)) << file_text(certificates / "openssl.log");
    // A plain listener for the subscriber, and the TLS one for the monitor.
    const int tls_port = free_local_port();
    MqttBroker broker(temp.path() / "broker",
                      {"allow_anonymous true", "listener " + std::to_string(tls_port) + " 127.0.0.1",
                       "certfile " + (certificates / "server.crt").string(),
                       "keyfile " + (certificates / "server.key").string()});
    Subscriber subscriber(broker, temp.path() / "subscriber", "zelk20/#");
    const std::string url = "mqtts://127.0.0.1:" + std::to_string(tls_port);

    auto wrong = monitor(url, {"--mqtt-ca", (certificates / "other-ca.crt").string()});
    // The first attempt at once, the next after 1 and 2 s: three handshakes refused within seconds.
    auto handshakes_failed = [&] {
        const std::string log = broker.log();
        std::size_t count = 0;
        for (const std::string& line : lines_of(log)) count += contains(line, "OpenSSL Error") ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(wait_until([&] { return handshakes_failed() >= 3; }, 15000ms)) << broker.log();
    wrong->signal(SIGTERM);
    const ProgramRun refused = wrong->wait(30000ms);
    EXPECT_EQ(refused.exit_code, 0) << refused.err;  // the module was read all the while
    const std::string why = "MQTT: TLS with " + url + " failed (certificate verify failed)";
    std::size_t told = 0;
    for (const std::string& line : lines_of(refused.err)) told += contains(line, why) ? 1 : 0;
    EXPECT_EQ(told, 1u) << refused.err;
    EXPECT_FALSE(contains(refused.err, "connected")) << refused.err;
    EXPECT_TRUE(subscriber.payloads(state_topic).empty());

    auto right = monitor(url, {"--mqtt-ca", (certificates / "ca.crt").string(), "--frames", "5"});
    const ProgramRun connected = right->wait(15000ms);
    EXPECT_EQ(connected.exit_code, 0) << connected.err;
    EXPECT_TRUE(contains(connected.err, "MQTT: connected to " + url)) << connected.err;
    ASSERT_TRUE(wait_until([&] { return !subscriber.payloads(state_topic).empty(); }, 5000ms)) << broker.log();
    EXPECT_EQ(json::parse(subscriber.payloads(state_topic).back()).at("in1").at("voltage").get<double>(),
              sent_values[0] / 100.0);
}

// The per-entity config topics the version before published for cab7-COM1
// under plant/ha, written out by hand.
std::vector<std::string> earlier_config_topics() {
    std::vector<std::string> topics;
    for (const char* channel : {"in1", "in2", "out"}) {
        for (const char* value :
             {"voltage", "current", "min_voltage", "max_current", "voltage_threshold", "current_threshold"}) {
            topics.push_back(std::string("plant/ha/sensor/cab7-COM1/") + channel + "_" + value + "/config");
        }
    }
    for (const char* alarm : {"in1_undervoltage", "in2_undervoltage", "out_undervoltage", "in1_overcurrent",
                              "in2_overcurrent", "out_overcurrent", "hardware_fault"}) {
        topics.push_back(std::string("plant/ha/binary_sensor/cab7-COM1/") + alarm + "/config");
    }
    return topics;
}

// mosquitto_sub -v shows an empty message as "(null)".
bool cleared(const std::string& payload) { return payload.empty() || payload == "(null)"; }

const std::string device_config_topic = "plant/ha/device/cab7-COM1/config";
const std::string hand_over = R"({"migrate_discovery":true})";

// An upgrade: the version before left a retained config of one entity each
// (one topic holds a hand-over a run left behind). The run hands each config
// over to the device config, which follows, then clears them: afterwards the
// broker holds the device config and, of this module, nothing else; another
// module's config stays.
TEST_F(MqttMonitor, DiscoveryIsOneDeviceConfigAndTheEarlierPerEntityConfigsAreHandedOverAndCleared) {
    MqttBroker broker(temp.path() / "broker");
    const std::vector<std::string> earlier = earlier_config_topics();
    const std::string other_module = "plant/ha/sensor/cab7-COM2/in1_voltage/config";
    for (std::size_t k = 0; k < earlier.size(); ++k) {
        const std::string payload = k == 3 ? hand_over
                                           : R"({"name":"old","object_id":"zelk20_cab7-COM1_)" + std::to_string(k) +
                                                 R"(","state_topic":"zelk20/cab7-COM1/state"})";
        ASSERT_TRUE(publish_with_mosquitto_pub(broker, temp.path() / "pub", earlier[k], payload, true));
    }
    ASSERT_TRUE(publish_with_mosquitto_pub(broker, temp.path() / "pub", other_module, R"({"name":"other"})", true));
    Subscriber live(broker, temp.path() / "live", "plant/ha/#", "zelk20-test-live");
    ASSERT_TRUE(wait_until([&] { return live.messages().size() >= earlier.size() + 1; }, 5000ms));
    const std::size_t before = live.messages().size();

    // Long enough to connect: the frames sent meanwhile wait on the line.
    auto run = monitor(broker.url(), {"--mqtt-discovery=plant/ha", "--seconds", "2"});
    EXPECT_EQ(run->wait(15000ms).exit_code, 0) << monitor_err();
    auto clearings = [&] {
        const std::vector<Message> all = live.messages();
        return std::count_if(all.begin(), all.end(), [](const Message& m) { return cleared(m.payload); });
    };
    ASSERT_TRUE(wait_until([&] { return clearings() >= static_cast<long>(earlier.size()); }, 5000ms))
        << broker.log();
    std::this_thread::sleep_for(300ms);  // anything more the run sent
    std::vector<Message> heard = live.messages();
    heard.erase(heard.begin(), heard.begin() + static_cast<long>(before));
    // In the order Home Assistant wants: the hand-overs, the device config, the clearings.
    std::size_t device_at = heard.size();
    std::size_t device_configs = 0;
    for (std::size_t k = 0; k < heard.size(); ++k) {
        if (heard[k].topic != device_config_topic) continue;
        device_at = std::min(device_at, k);
        ++device_configs;
    }
    ASSERT_EQ(device_configs, 1u) << broker.log();
    for (std::size_t k = 0; k < earlier.size(); ++k) {
        std::vector<std::pair<std::size_t, std::string>> said;  // where, what
        for (std::size_t at = 0; at < heard.size(); ++at) {
            if (heard[at].topic == earlier[k]) said.emplace_back(at, heard[at].payload);
        }
        // The hand-over a run left behind needs no other.
        const std::size_t hand_overs = k == 3 ? 0 : 1;
        ASSERT_EQ(said.size(), hand_overs + 1) << earlier[k];
        if (hand_overs == 1) {
            EXPECT_EQ(said[0].second, hand_over) << earlier[k];
            EXPECT_LT(said[0].first, device_at) << earlier[k];
        }
        EXPECT_TRUE(cleared(said.back().second)) << earlier[k] << ": " << said.back().second;
        EXPECT_GT(said.back().first, device_at) << earlier[k];
    }
    for (const Message& message : heard) EXPECT_NE(message.topic, other_module);

    // What a Home Assistant that starts now finds retained.
    Subscriber late(broker, temp.path() / "late", "plant/ha/#", "zelk20-test-ha");
    ASSERT_TRUE(wait_until([&] { return late.messages().size() >= 2; }, 5000ms));
    std::this_thread::sleep_for(300ms);
    const std::vector<Message> retained = late.messages();
    ASSERT_EQ(retained.size(), 2u) << testing::PrintToString(retained.size());
    const auto device = std::find_if(retained.begin(), retained.end(),
                                     [](const Message& m) { return m.topic == device_config_topic; });
    ASSERT_NE(device, retained.end());
    EXPECT_TRUE(std::any_of(retained.begin(), retained.end(), [&](const Message& m) { return m.topic == other_module; }));
    const json config = json::parse(device->payload);  // throws, and fails the test, when not JSON
    EXPECT_EQ(config.at("dev").at("identifiers"), json::array({"zelk20_cab7-COM1"}));
    EXPECT_EQ(config.at("o").at("sw_version"), ZELK20_PROJECT_VERSION);
    EXPECT_EQ(config.at("state_topic"), state_topic);
    EXPECT_EQ(config.at("availability_topic"), availability_topic);
    ASSERT_EQ(config.at("cmps").size(), 25u);
    for (const auto& [key, component] : config.at("cmps").items()) {
        EXPECT_EQ(component.at("unique_id"), "zelk20_cab7-COM1_" + key);
        EXPECT_EQ(component.at("default_entity_id"), component.at("p").get<std::string>() + ".zelk20_cab7_com1_" + key);
        EXPECT_FALSE(component.contains("object_id")) << key;
    }
}

// Home Assistant announcing itself on PREFIX/status gets the device config
// again; its going offline, or another prefix's status, does not.
TEST_F(MqttMonitor, DiscoveryIsSentAgainWhenHomeAssistantSaysItIsOnline) {
    MqttBroker broker(temp.path() / "broker");
    Subscriber subscriber(broker, temp.path() / "subscriber", device_config_topic, "zelk20-test-ha");
    auto run = monitor(broker.url(), {"--mqtt-discovery=plant/ha"});
    auto configs = [&] { return subscriber.payloads(device_config_topic).size(); };
    ASSERT_TRUE(wait_until([&] { return configs() >= 1; }, 10000ms)) << monitor_err();
    ASSERT_TRUE(publish_with_mosquitto_pub(broker, temp.path() / "pub", "plant/ha/status", "offline", false));
    ASSERT_TRUE(publish_with_mosquitto_pub(broker, temp.path() / "pub", "homeassistant/status", "online", false));
    ASSERT_TRUE(publish_with_mosquitto_pub(broker, temp.path() / "pub", "plant/ha/status", "online", false));
    ASSERT_TRUE(wait_until([&] { return configs() >= 2; }, 5000ms)) << broker.log();
    // Whatever the two before had asked for would have come first.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(configs(), 2u);
    EXPECT_EQ(subscriber.payloads(device_config_topic).back(), subscriber.payloads(device_config_topic).front());
}

// Another client on the broker floods the monitor with what it answers:
// thousands of Home Assistant onlines, of retained configs on an earlier
// per-entity topic and of offlines on its availability topic. Each kind is
// answered at most once per mqtt_answer_interval, not once per message; the
// state goes on, the earlier topic ends cleared, the availability online, and
// a real Home Assistant restart after the flood still gets the config.
TEST_F(MqttMonitor, AFloodFromAnotherClientIsAnsweredAtMostOncePerIntervalAndARestartStillGetsTheConfig) {
    // The broker drops nothing of the flood for a reader that falls behind:
    // the monitor hears all of it.
    MqttBroker broker(temp.path() / "broker", {"allow_anonymous true", "max_queued_messages 0"});
    const std::string earlier = earlier_config_topics().front();
    Subscriber configs_heard(broker, temp.path() / "configs", device_config_topic, "zelk20-test-configs");
    Subscriber earlier_heard(broker, temp.path() / "earlier", earlier, "zelk20-test-earlier");
    Subscriber availability_heard(broker, temp.path() / "availability", availability_topic, "zelk20-test-availability");
    Subscriber states_heard(broker, temp.path() / "states", state_topic, "zelk20-test-states");
    auto run = monitor(broker.url(), {"--mqtt-discovery=plant/ha"});
    auto configs = [&] { return configs_heard.payloads(device_config_topic).size(); };
    auto states = [&] { return states_heard.payloads(state_topic).size(); };
    auto said = [&](const Subscriber& subscriber, const std::string& topic, const std::string& word) {
        const std::vector<std::string> all = subscriber.payloads(topic);
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), word));
    };
    ASSERT_TRUE(wait_until([&] { return configs() >= 1 && said(availability_heard, availability_topic, "online") >= 1; },
                           10000ms))
        << monitor_err();

    constexpr std::size_t flood = 5000;
    const std::string old_config = R"({"name":"old","state_topic":"zelk20/cab7-COM1/state"})";
    std::vector<std::unique_ptr<ChildProgram>> floods;
    floods.push_back(start_flood_with_mosquitto_pub(broker, temp.path() / "flood-status", "plant/ha/status", "online",
                                                    flood, false));
    floods.push_back(start_flood_with_mosquitto_pub(broker, temp.path() / "flood-earlier", earlier, old_config, flood, true));
    floods.push_back(start_flood_with_mosquitto_pub(broker, temp.path() / "flood-availability", availability_topic,
                                                    "offline", flood, false));
    for (auto& flooding : floods) ASSERT_EQ(flooding->wait(30000ms).exit_code, 0);
    ASSERT_TRUE(wait_until([&] { return said(availability_heard, availability_topic, "offline") >= flood; }, 10000ms));

    // The flood's answers: the config, once the interval since the first has
    // passed; a third only should the monitor still be hearing the flood one
    // interval later on a busy machine.
    ASSERT_TRUE(wait_until([&] { return configs() >= 2; }, mqtt::mqtt_answer_interval + 10s)) << monitor_err();
    std::this_thread::sleep_for(mqtt::mqtt_answer_interval + 1s);
    const std::size_t answered = configs();
    EXPECT_LE(answered, 3u);
    // Each answer hands the earlier topic over and clears it: never more often than the config went.
    const std::vector<std::string> on_earlier = earlier_heard.payloads(earlier);
    const auto clearings = static_cast<std::size_t>(std::count_if(on_earlier.begin(), on_earlier.end(), cleared));
    EXPECT_GE(clearings, 1u);
    EXPECT_LE(clearings, answered - 1);
    EXPECT_EQ(said(earlier_heard, earlier, hand_over), clearings);
    // Online before the flood, put right at once, once more an interval
    // later, and a fourth time only on a machine as busy as above.
    EXPECT_LE(said(availability_heard, availability_topic, "online"), 4u);
    const std::size_t states_after_flood = states();
    EXPECT_TRUE(wait_until([&] { return states() >= states_after_flood + 3; }, 5000ms)) << "the state stopped";

    // Home Assistant restarting now, an interval after the last config: its one online gets the config.
    ASSERT_TRUE(publish_with_mosquitto_pub(broker, temp.path() / "pub", "plant/ha/status", "online", false));
    EXPECT_TRUE(wait_until([&] { return configs() >= answered + 1; }, 5000ms)) << monitor_err();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(configs(), answered + 1);
    EXPECT_EQ(configs_heard.payloads(device_config_topic).back(), configs_heard.payloads(device_config_topic).front());

    // What is retained in the end: the earlier topic cleared, the monitor online.
    Subscriber late(broker, temp.path() / "late", availability_topic, "zelk20-test-late");
    Subscriber late_earlier(broker, temp.path() / "late-earlier", earlier, "zelk20-test-late-earlier");
    ASSERT_TRUE(wait_until([&] { return !late.payloads(availability_topic).empty(); }));
    EXPECT_EQ(late.payloads(availability_topic).back(), "online");
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(late_earlier.messages().empty()) << late_earlier.messages().front().payload;
}

// zelk20ctl with its output into a pipe whose reader goes after `lines`
// lines, as `| head -3` does; its error output into `folder`/stderr. Waits
// up to `limit` after the reader went for the program's end, then kills it
// (exit_code -1).
ProgramRun run_into_head(const std::vector<std::string>& arguments, const fs::path& folder, std::size_t lines,
                         std::chrono::milliseconds limit) {
    ProgramRun run;
    fs::create_directories(folder);
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return run;
    std::vector<std::string> all = {ZELK20CTL_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string err_path = (folder / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, ZELK20CTL_PATH, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    const auto reading_ends = std::chrono::steady_clock::now() + 20s;
    while (started && std::count(run.out.begin(), run.out.end(), '\n') < static_cast<long>(lines) &&
           std::chrono::steady_clock::now() < reading_ends) {
        pollfd ready = {.fd = pipe_fds[0], .events = POLLIN, .revents = 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        char bytes[256];
        const ssize_t got = ::read(pipe_fds[0], bytes, sizeof bytes);
        if (got <= 0) break;
        run.out.append(bytes, static_cast<std::size_t>(got));
    }
    ::close(pipe_fds[0]);
    const auto gone = std::chrono::steady_clock::now();
    int status = 0;
    while (started && ::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - gone >= limit) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    if (started && status != -1 && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    run.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - gone);
    run.err = file_text(folder / "stderr");
    return run;
}

// `monitor --seconds 30 ... | head -3`: once the reader is gone the run ends
// on SIGPIPE with its summary, with --mqtt as without it (libmosquitto sets
// SIGPIPE to be ignored for the process; the monitor puts its own back).
TEST_F(MqttMonitor, OutputIntoAPipeWhoseReaderGoesEndsTheRunWithMqttAsWithout) {
    MqttBroker broker(temp.path() / "broker");
    struct Case {
        const char* name;
        std::vector<std::string> more;
    };
    const Case cases[] = {{"plain", {}}, {"mqtt", {"--mqtt", broker.url(), "--name", "cab7-COM1"}}};
    std::vector<int> exit_codes;
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"monitor", "--port", line->slave_path(), "--seconds", "30"};
        arguments.insert(arguments.end(), c.more.begin(), c.more.end());
        const ProgramRun run = run_into_head(arguments, temp.path() / c.name, 3, 10000ms);
        EXPECT_GE(lines_of(run.out).size(), 3u) << c.name << "\n" << run.err;
        EXPECT_NE(run.exit_code, -1) << c.name << ": still running 10 s after its reader went\n" << run.err;
        EXPECT_TRUE(contains(run.err, " frames shown, ")) << c.name << "\n" << run.err;
        exit_codes.push_back(run.exit_code);
    }
    EXPECT_EQ(exit_codes[1], exit_codes[0]);
}

// Refused before the port is opened or the broker asked: exit 2 with the
// reason, in --lang's language, and no client at the broker. A password
// file that cannot serve is refused so also without --mqtt, since the
// service names one whatever its settings say.
TEST_F(MqttMonitor, WhatTheBrokerCannotTakeIsRefusedAtTheStartAndNothingConnects) {
    MqttBroker broker(temp.path() / "broker");
    const std::string place = "127.0.0.1:" + std::to_string(broker.port());
    const std::string missing_ca = (temp.path() / "missing.pem").string();
    const fs::path folder = temp.path() / "a-folder";
    fs::create_directories(folder);
    const fs::path settings = temp.path() / "monitor.conf";
    std::ofstream(settings) << "mqtt = mqtts://" << place << "\nmqtt-ca = " << missing_ca << "\n";
    const std::string missing = (temp.path() / "missing").string();
    const fs::path fifo = temp.path() / "a-fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto file_of = [&](const std::string& name, const std::string& content) {
        const fs::path path = temp.path() / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    };
    const std::string too_large = file_of("too-large", std::string(64 * 1024 + 1, 'p'));
    const std::string long_line = file_of("long-line", std::string(65536, 'p'));
    const std::string with_nul = file_of("with-nul", std::string("right\0one\n", 10));
    const std::string sound = file_of("sound", "right-one\n");
    const std::string password_settings =
        file_of("password.conf", "mqtt = mqtt://cab@" + place + "\nmqtt-password-file = " + missing + "\n");
    fs::create_directories(temp.path() / "run");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string said;
        std::size_t password = 0;  // bytes in ZELK20_MQTT_PASSWORD, none when 0
    };
    const Case cases[] = {
        {"user not UTF-8", {"--mqtt", "mqtt://\xC0\xAF@" + place}, "the user name in --mqtt is not valid UTF-8 for MQTT"},
        {"user not UTF-8, German", {"--mqtt", "mqtt://\xC0\xAF@" + place, "--lang", "de"},
         "der Benutzername in --mqtt ist kein gültiges UTF-8 für MQTT"},
        {"user of 70 000", {"--mqtt", "mqtt://" + std::string(70000, 'u') + "@" + place},
         "the user name in --mqtt has 70000 bytes; MQTT takes at most 65535"},
        {"password of 70 000", {"--mqtt", "mqtt://cab@" + place},
         "the password in ZELK20_MQTT_PASSWORD has 70000 bytes; MQTT takes at most 65535", 70000},
        {"NAME not UTF-8", {"--mqtt", "mqtt://" + place, "--name", "cab\xC3("}, "--name is not valid UTF-8 for MQTT"},
        {"NAME of 70 000", {"--mqtt", "mqtt://" + place, "--name", std::string(70000, 'n')},
         "with this --name the topics would have up to 70020 bytes; MQTT takes at most 65535"},
        {"CA with mqtt://", {"--mqtt", "mqtt://" + place, "--mqtt-ca", missing_ca},
         "--mqtt-ca goes with mqtts://; mqtt:// connects without TLS"},
        {"CA missing", {"--mqtt", "mqtts://" + place, "--mqtt-ca", missing_ca},
         "cannot read the CA file " + missing_ca + ": No such file or directory"},
        {"CA a folder", {"--mqtt", "mqtts://" + place, "--mqtt-ca", folder.string()},
         "cannot read the CA file " + folder.string() + ": Is a directory"},
        // Named by the settings file's line that gave it.
        {"CA missing, from the settings file", {"--settings", settings.string()},
         settings.string() + " line 2: cannot read the CA file " + missing_ca + ": No such file or directory"},
        {"password file missing", {"--mqtt", "mqtt://cab@" + place, "--mqtt-password-file", missing},
         "cannot read the password file " + missing + ": No such file or directory"},
        {"password file a folder", {"--mqtt", "mqtt://cab@" + place, "--mqtt-password-file", folder.string()},
         "cannot read the password file " + folder.string() + ": Is a directory"},
        {"password file a device", {"--mqtt", "mqtt://cab@" + place, "--mqtt-password-file", "/dev/null"},
         "cannot read the password file /dev/null: not a regular file but a device"},
        {"password file a FIFO, German", {"--mqtt", "mqtt://cab@" + place, "--mqtt-password-file", fifo.string(), "--lang", "de"},
         "Passwortdatei " + fifo.string() + " lässt sich nicht lesen: keine gewöhnliche Datei, sondern eine benannte Pipe (FIFO)"},
        {"password file over 64 KiB", {"--mqtt", "mqtt://cab@" + place, "--mqtt-password-file", too_large},
         "cannot read the password file " + too_large + ": larger than 65536 bytes; a password file holds one line"},
        {"password file's line longer than MQTT takes", {"--mqtt", "mqtt://cab@" + place, "--mqtt-password-file", long_line},
         "cannot read the password file " + long_line + ": its first line has 65536 bytes; MQTT takes at most 65535"},
        {"password file with a NUL byte", {"--mqtt", "mqtt://cab@" + place, "--mqtt-password-file", with_nul},
         "cannot read the password file " + with_nul + ": its first line holds a NUL byte"},
        {"password file without a name", {"--mqtt", "mqtt://cab@" + place, "--mqtt-password-file", ""},
         "--mqtt-password-file needs a file name"},
        {"password file and ZELK20_MQTT_PASSWORD", {"--mqtt", "mqtt://cab@" + place, "--mqtt-password-file", sound},
         "the password comes from ZELK20_MQTT_PASSWORD or from --mqtt-password-file, not both", 9},
        {"password file missing, without --mqtt", {"--mqtt-password-file", missing},
         "cannot read the password file " + missing + ": No such file or directory"},
        {"password file missing, from the settings file", {"--settings", password_settings},
         password_settings + " line 2: cannot read the password file " + missing + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        if (c.password != 0) ::setenv("ZELK20_MQTT_PASSWORD", std::string(c.password, 'p').c_str(), 1);
        std::vector<std::string> arguments = {"monitor", "--port", line->slave_path(), "--frames", "3"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProgramRun run = run_program(ZELK20CTL_PATH, arguments, temp.path() / "run");
        ::unsetenv("ZELK20_MQTT_PASSWORD");
        EXPECT_EQ(run.exit_code, 2) << c.name << "\n" << run.err.substr(0, 300);
        EXPECT_TRUE(contains(run.err, "zelk20ctl: " + c.said)) << c.name << "\n" << run.err.substr(0, 300);
        EXPECT_TRUE(run.out.empty()) << c.name << ": the port was read\n" << run.out;
    }
    // The broker has been up throughout; its log names every client that came.
    EXPECT_FALSE(contains(broker.log(), "New client connected")) << broker.log();
}

// The broker's log line "New client connected from 127.0.0.1:PORT as ID
// (p2, c1, k20).": the client id that came from PORT, empty when none did.
std::string client_id_from(const std::string& log, int port) {
    const std::string from = "New client connected from 127.0.0.1:" + std::to_string(port) + " as ";
    const std::size_t at = log.find(from);
    if (at == std::string::npos) return {};
    const std::size_t start = at + from.size();
    return log.substr(start, log.find(' ', start) - start);
}

// A connection the broker still believes alive (its client's side cut, its
// broker's side open) is taken over by the reconnect, which uses the run's
// one client id; the old connection's will (offline) then cannot land after
// the new connection's online, even when the old one's socket ends later.
TEST_F(MqttMonitor, AReconnectTakesTheOldConnectionOverAndNoStaleWillFollowsItsOnline) {
    MqttBroker broker(temp.path() / "broker");
    BrokerRelay relay(broker.port());
    Subscriber subscriber(broker, temp.path() / "subscriber", "zelk20/#");
    auto run = monitor(relay.url());
    auto onlines = [&] {
        const auto said = subscriber.payloads(availability_topic);
        return std::count(said.begin(), said.end(), "online");
    };
    ASSERT_TRUE(wait_until([&] { return onlines() >= 1; }, 10000ms)) << monitor_err();

    relay.cut_clients();
    ASSERT_TRUE(wait_until([&] { return relay.connections() >= 2 && onlines() >= 2; }, 15000ms))
        << monitor_err() << broker.log();
    relay.close_cut_broker_sides();
    const std::string first = client_id_from(broker.log(), relay.broker_side_port(0));
    const std::string second = client_id_from(broker.log(), relay.broker_side_port(1));
    ASSERT_FALSE(first.empty()) << broker.log();
    // The broker is done with the first connection: taken over by the
    // second, or ended now with the relay's close (its will sent then).
    ASSERT_TRUE(wait_until([&] {
        const std::string log = broker.log();
        return contains(log, "Client " + first + " already connected, closing old connection.") ||
               contains(log, "Client " + first + " closed its connection.") ||
               contains(log, "Socket error on client " + first + ", disconnecting.");
    }, 10000ms)) << broker.log();

    Subscriber late(broker, temp.path() / "late", availability_topic, "zelk20-test-late");
    ASSERT_TRUE(wait_until([&] { return !late.payloads(availability_topic).empty(); })) << broker.log();
    EXPECT_EQ(late.payloads(availability_topic).front(), "online")
        << testing::PrintToString(subscriber.payloads(availability_topic)) << "\n" << broker.log();
    EXPECT_EQ(second, first);
    // 23 bytes at most of [0-9a-zA-Z]: what every MQTT 3.1.1 broker must take.
    EXPECT_LE(first.size(), 23u) << first;
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        << first;
}

// A stale offline (the will of a connection of an earlier run that the broker
// let go only after a quick restart of the computer) lands while frames come:
// the monitor puts its availability right at once.
TEST_F(MqttMonitor, AStaleOfflineWhileFramesComeIsPutRight) {
    MqttBroker broker(temp.path() / "broker");
    auto run = monitor(broker.url());
    Subscriber subscriber(broker, temp.path() / "subscriber", availability_topic);
    ASSERT_TRUE(wait_until([&] { return !subscriber.payloads(availability_topic).empty(); }, 10000ms)) << monitor_err();
    {
        // An earlier run's last word, as a will would say it.
        mqtt::MqttPublisher earlier({.broker = {.tls = false, .user = "", .host = "127.0.0.1",
                                               .port = static_cast<std::uint16_t>(broker.port())},
                                    .password = "",
                                    .name = "cab7-COM1",
                                    .discovery_prefix = std::nullopt,
                                    .ca_file = std::nullopt,
                                    .language = Language::english,
                                    .version = "test",
                                    .keep_alive = mqtt::mqtt_keep_alive});
        earlier.frame(std::chrono::system_clock::now(), accepted_status_values(typical_frame(0x00)).value());
        earlier.silent();
        ASSERT_TRUE(wait_until([&] {
            const auto said = subscriber.payloads(availability_topic);
            return std::count(said.begin(), said.end(), "offline") >= 1;
        }, 10000ms));
    }
    ASSERT_TRUE(wait_until([&] {
        const auto said = subscriber.payloads(availability_topic);
        return !said.empty() && said.back() == "online";
    }, 10000ms)) << testing::PrintToString(subscriber.payloads(availability_topic));
    Subscriber late(broker, temp.path() / "late", availability_topic, "zelk20-test-late");
    ASSERT_TRUE(wait_until([&] { return !late.payloads(availability_topic).empty(); })) << broker.log();
    EXPECT_EQ(late.payloads(availability_topic).back(), "online");
}

// The publisher in this process, so that its keep-alive can be short: through
// a relay to a real broker.
class MqttConnection : public ::testing::Test {
protected:
    mqtt::MqttSettings settings(const BrokerRelay& relay, const std::string& name, Language language) const {
        return {.broker = {.tls = false, .user = "", .host = "127.0.0.1", .port = static_cast<std::uint16_t>(relay.port())},
                .password = "",
                .name = name,
                .discovery_prefix = std::nullopt,
                .ca_file = std::nullopt,
                .language = language,
                .version = "test",
                .keep_alive = mqtt::mqtt_keep_alive};
    }
    // Waits until the publisher has told `notice`; every report so far in `told`.
    static bool told(mqtt::MqttPublisher& publisher, std::vector<mqtt::MqttReport>& told, mqtt::MqttNotice notice,
                     std::chrono::milliseconds limit) {
        auto seen = [&] {
            for (const mqtt::MqttReport& report : publisher.take_reports()) told.push_back(report);
            return std::any_of(told.begin(), told.end(), [&](const mqtt::MqttReport& r) { return r.notice == notice; });
        };
        return wait_until(seen, limit);
    }
    static std::string reason_of(const std::vector<mqtt::MqttReport>& told, mqtt::MqttNotice notice) {
        for (const mqtt::MqttReport& report : told) {
            if (report.notice == notice) return report.reason;
        }
        return {};
    }

    TempFolder temp;
};

// A broker that goes silent without closing (the relay forwards nothing
// more): the connection ends with the keep-alive, said in words.
TEST_F(MqttConnection, ABrokerGoneSilentIsToldAsTheKeepAliveInOurWords) {
    MqttBroker broker(temp.path() / "broker");
    BrokerRelay relay(broker.port());
    struct Case {
        Language language;
        const char* reason;
    };
    const Case cases[] = {{Language::english, "no answer from the broker within the keep-alive (5 s)"},
                          {Language::german, "keine Antwort vom Broker innerhalb der Keep-Alive-Zeit (5 s)"}};
    std::vector<std::unique_ptr<mqtt::MqttPublisher>> publishers;
    std::vector<std::vector<mqtt::MqttReport>> reports(std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        mqtt::MqttSettings made = settings(relay, "keep-alive-" + std::to_string(k), cases[k].language);
        made.keep_alive = 5s;  // the least libmosquitto takes
        publishers.push_back(std::make_unique<mqtt::MqttPublisher>(made));
    }
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        ASSERT_TRUE(told(*publishers[k], reports[k], mqtt::MqttNotice::connected, 10000ms)) << broker.log();
    }
    relay.freeze();
    // A ping after 5 s without a word from the broker, given up 5 s later.
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        ASSERT_TRUE(told(*publishers[k], reports[k], mqtt::MqttNotice::lost, 30000ms)) << k;
        EXPECT_EQ(reason_of(reports[k], mqtt::MqttNotice::lost), cases[k].reason);
    }
}

// The most a TCP socket of this machine's may hold unsent: the system's
// bound for its growing send buffer (the third of tcp_wmem); 4 MiB, Linux's
// default, when it cannot be read.
std::size_t socket_send_buffer_limit() {
    std::ifstream file("/proc/sys/net/ipv4/tcp_wmem");
    std::size_t least = 0, first = 0, most = 0;
    return file >> least >> first >> most ? most : std::size_t{4} << 20;
}

// A broker that reads nothing for a while (the relay forwards nothing): the
// states handed over meanwhile fill the sockets between, then wait as one,
// the latest, instead of piling up in the client library. Once the broker
// reads again it gets what the sockets held and the latest state: more
// states than they can hold come out of the pause only when a library
// queue of them grew.
TEST_F(MqttConnection, WhileTheBrokerReadsNothingTheStatesWaitAsOneAndTheLatestArrives) {
    // The broker drops no state for a subscriber that falls behind.
    MqttBroker broker(temp.path() / "broker", {"allow_anonymous true", "max_queued_messages 0"});
    constexpr int relay_buffer = 8192;
    BrokerRelay relay(broker.port(), relay_buffer);
    const std::string topic = "zelk20/cab7-slow/state";
    Subscriber subscriber(broker, temp.path() / "subscriber", topic);
    mqtt::MqttSettings made = settings(relay, "cab7-slow", Language::english);
    made.keep_alive = 60s;  // the pause ends long before the keep-alive would
    mqtt::MqttPublisher publisher(made);
    std::vector<mqtt::MqttReport> reports;
    ASSERT_TRUE(told(publisher, reports, mqtt::MqttNotice::connected, 10000ms)) << broker.log();
    // Each state numbered by In1's current: 0.01 A a frame.
    auto frame = [&](std::uint16_t number) {
        std::array<std::uint16_t, 12> values = sent_values;
        values[3] = number;
        publisher.frame(std::chrono::system_clock::now(),
                        accepted_status_values(status_frame(0x00, values, sent_thresholds)).value());
    };
    auto numbers = [&] {
        std::vector<long> all;
        for (const std::string& payload : subscriber.payloads(topic)) {
            all.push_back(std::lround(json::parse(payload).at("in1").at("current").get<double>() * 100));
        }
        return all;
    };
    frame(1);
    ASSERT_TRUE(wait_until([&] { return !numbers().empty(); }, 5000ms)) << broker.log();
    // What the sockets between can hold, in states: the monitor's send
    // buffer at its largest and the relay's receive buffer (the system doubles it).
    const std::size_t state_bytes = topic.size() + subscriber.payloads(topic).front().size();
    const std::size_t held = (socket_send_buffer_limit() + 2 * relay_buffer) / state_bytes;

    relay.freeze();
    const auto paused = static_cast<std::uint16_t>(std::min<std::size_t>(4 * held, 60000));
    for (std::uint16_t number = 2; number <= paused; ++number) {
        frame(number);
        std::this_thread::sleep_for(50us);
    }
    std::this_thread::sleep_for(500ms);  // the publisher's thread has them all
    relay.thaw();
    ASSERT_TRUE(wait_until([&] { return !numbers().empty() && numbers().back() == paused; }, 20000ms))
        << numbers().size() << " states";
    std::this_thread::sleep_for(300ms);
    const std::vector<long> arrived = numbers();
    EXPECT_EQ(arrived.back(), paused);
    // The first, what the sockets held, one the library had in hand, the latest.
    EXPECT_LE(arrived.size(), held + 3) << "of " << paused << " handed over; the sockets hold " << held;
}

// A login the library cannot set (a user name the options would have
// refused) makes no connection at all, anonymous or other: said once, and
// each attempt after fails the same way.
TEST_F(MqttConnection, ALoginTheLibraryCannotSetNeverConnectsAnonymously) {
    MqttBroker broker(temp.path() / "broker");
    BrokerRelay relay(broker.port());
    mqtt::MqttSettings made = settings(relay, "cab7-login", Language::english);
    made.broker.user = "\xC0\xAF";
    mqtt::MqttPublisher publisher(made);
    std::vector<mqtt::MqttReport> reports;
    ASSERT_TRUE(told(publisher, reports, mqtt::MqttNotice::not_set_up, 5000ms));
    EXPECT_EQ(reason_of(reports, mqtt::MqttNotice::not_set_up), "Malformed UTF-8");
    // Nothing to wait for but time: the attempts after 1 and 2 s.
    std::this_thread::sleep_for(3500ms);
    for (const mqtt::MqttReport& report : publisher.take_reports()) reports.push_back(report);
    EXPECT_EQ(reports.size(), 1u) << reports.back().reason;
    EXPECT_EQ(relay.connections(), 0u);
    EXPECT_FALSE(contains(broker.log(), "New client connected")) << broker.log();
}

// Messages the library refuses (here the device config and the discovery
// subscriptions under a prefix that is not UTF-8, which the options would
// have refused) are told once for their reason and counted, however often
// they come; the rest is published.
TEST_F(MqttConnection, MessagesTheLibraryRefusesAreToldOnceAndCounted) {
    MqttBroker broker(temp.path() / "broker");
    BrokerRelay relay(broker.port());
    Subscriber subscriber(broker, temp.path() / "subscriber", "zelk20/#");
    ASSERT_TRUE(subscriber.wait_subscribed(broker));  // the event is not retained
    mqtt::MqttSettings made = settings(relay, "cab7-refused", Language::english);
    made.discovery_prefix = "plant\xC0";
    mqtt::MqttPublisher publisher(made);
    std::vector<mqtt::MqttReport> reports;
    ASSERT_TRUE(told(publisher, reports, mqtt::MqttNotice::connected, 10000ms)) << broker.log();
    const StatusValues values = accepted_status_values(status_frame(0x00, sent_values, sent_thresholds)).value();
    publisher.frame(std::chrono::system_clock::now(), values);
    publisher.event({.time = std::chrono::system_clock::now(), .subject = HistorySubject::alarm, .lamp = 0, .on = true});
    ASSERT_TRUE(wait_until([&] { return !subscriber.payloads("zelk20/cab7-refused/event").empty(); })) << broker.log();
    EXPECT_FALSE(subscriber.payloads("zelk20/cab7-refused/state").empty());
    ASSERT_TRUE(told(publisher, reports, mqtt::MqttNotice::publish_refused, 5000ms));
    EXPECT_EQ(reason_of(reports, mqtt::MqttNotice::publish_refused), "Malformed UTF-8");

    // A second connection sends the device config again, and it is refused again.
    relay.cut_clients();
    reports.clear();
    ASSERT_TRUE(told(publisher, reports, mqtt::MqttNotice::connected, 15000ms)) << broker.log();
    std::vector<mqtt::MqttPublishFailures> failures;
    ASSERT_TRUE(wait_until([&] {
        failures = publisher.publish_failures();
        return !failures.empty() && failures.front().messages >= 6;
    }));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.front().reason, "Malformed UTF-8");
    // The device config and the two subscriptions of discovery, twice.
    EXPECT_EQ(failures.front().messages, 6u);
    EXPECT_EQ(publisher.events_dropped(), 0u);
    for (const mqtt::MqttReport& report : publisher.take_reports()) reports.push_back(report);
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                            [](const mqtt::MqttReport& r) { return r.notice == mqtt::MqttNotice::publish_refused; }),
              0)
        << "told again after the first connection";
}

// Refused before the port or the broker is touched.
TEST(MqttOptions, MalformedUrlOrNameExitsTwoWithTheReason) {
    TempFolder temp;
    struct Case {
        std::vector<std::string> arguments;
        const char* said;
    };
    const Case cases[] = {
        {{"--mqtt", "http://broker"}, "--mqtt needs mqtt://[user@]host[:port] or mqtts://[user@]host[:port], not http://broker"},
        {{"--mqtt", "mqtt://user:secret@broker"}, "not mqtt://user:secret@broker"},
        {{"--mqtt", "mqtt://broker", "--name", "hall/7"}, "--name hall/7 cannot be an MQTT topic"},
        {{"--mqtt", "mqtt://broker", "--name", "a+b", "--lang", "de"}, "--name a+b geht nicht als MQTT-Topic"},
        {{"--name", "cab7"}, "--name, --mqtt-discovery and --mqtt-ca go with --mqtt"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"monitor", "--port", "/dev/null/none"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProgramRun run = run_program(ZELK20CTL_PATH, arguments, temp.path());
        EXPECT_EQ(run.exit_code, 2) << c.said;
        EXPECT_TRUE(contains(run.err, c.said)) << run.err;
        EXPECT_TRUE(contains(run.err, "--help")) << run.err;
    }
}

}  // namespace
}  // namespace zelk20::test
