// zelk20ctl monitor --on-event against the simulated module on a
// pseudo-terminal: a recording script stands for the mail or the webhook.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include "event_command/event_command.h"
#include "tests/support/child_program.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_folder.h"

namespace zelk20::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class OnEventMonitor : public SimulatedModuleTest {
protected:
    sim::Options options() const override { return {.frame_period = 50ms}; }

    // Writes what the command was told, its environment and its input, one
    // event a line pair, into `record`.
    fs::path recording_script() {
        const fs::path script = temp.path() / "record.sh";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "echo \"$ZELK20_EVENT $ZELK20_STATE|$ZELK20_NAME|$ZELK20_PORT|$ZELK20_TIME|"
                                 "$ZELK20_OUT_VOLTAGE|$ZELK20_OUT_VOLTAGE_THRESHOLD|$ZELK20_ALARMS\" >> \"$1\"\n"
                                 "cat >> \"$1\"\n";
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }
    std::unique_ptr<ChildProgram> monitor(std::vector<std::string> more) {
        std::vector<std::string> arguments = {"monitor", "--port", module->port_path(), "--seconds", "60"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        fs::create_directories(temp.path() / "monitor");
        return std::make_unique<ChildProgram>(ZELK20CTL_PATH, arguments, temp.path() / "monitor");
    }
    std::size_t lines_recorded() const { return lines_of(file_text(record)).size(); }

    TempFolder temp;
    const fs::path record = temp.path() / "events";
};

TEST_F(OnEventMonitor, AlarmOnAndOffAndTheLinkSilentAndBackRunTheCommandInOrderWithTheEvent) {
    const fs::path script = recording_script();
    // In quotes, as a path with a blank would need; from the settings file, as the service gives it.
    const fs::path settings = temp.path() / "monitor.conf";
    std::ofstream(settings) << "on-event = '" << script.string() << "' " << record.string() << "\nname = cab7-COM1\n";
    auto ctl = monitor({"--settings", settings.string()});
    ASSERT_TRUE(wait_until([&] { return count_of(file_text(temp.path() / "monitor" / "stdout"), "\n") >= 3; }));
    ASSERT_TRUE(wait_until([&] { return lines_recorded() >= 2; }));  // the run began
    module->set_faults({.alarm = 0x04});
    ASSERT_TRUE(wait_until([&] { return lines_recorded() >= 4; }));
    module->set_faults({});
    ASSERT_TRUE(wait_until([&] { return lines_recorded() >= 6; }));
    module->set_faults({.silent = true});
    ASSERT_TRUE(wait_until([&] { return lines_recorded() >= 8; }));
    module->set_faults({});
    ASSERT_TRUE(wait_until([&] { return lines_recorded() >= 10; }));
    ctl->signal(SIGINT);
    const ProgramRun run = ctl->wait(20000ms);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(contains(run.err, "--on-event: 6 commands run, 0 of them failed, 0 not started, 0 events dropped"))
        << run.err;

    std::vector<std::string> lines = lines_of(file_text(record));
    ASSERT_EQ(lines.size(), 12u) << file_text(record);
    // The run's beginning, before any frame, and its end, after the last.
    const std::string port = module->port_path();
    EXPECT_TRUE(lines[0].starts_with("run began|cab7-COM1|" + port + "|")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("|||")) << lines[0];
    EXPECT_EQ(json::parse(lines[1]).at("state"), "began");
    EXPECT_FALSE(json::parse(lines[1]).contains("out"));
    EXPECT_TRUE(lines[10].starts_with("run ended|cab7-COM1|" + port + "|")) << lines[10];
    EXPECT_EQ(json::parse(lines[11]).at("state"), "ended");
    EXPECT_EQ(json::parse(lines[11]).at("out").at("voltage_threshold").get<double>(), 20.4);
    lines.erase(lines.begin(), lines.begin() + 2);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"out_undervoltage on", "on"}, {"out_undervoltage off", "off"}, {"link on", "silent"}, {"link off", "back"}};
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const std::string& told = lines[2 * k];
        const json input = json::parse(lines[2 * k + 1]);
        SCOPED_TRACE(told);
        EXPECT_TRUE(told.starts_with(expected[k].first + "|cab7-COM1|" + port + "|")) << told;
        EXPECT_EQ(input.at("event").get<std::string>() + " " + input.at("state").get<std::string>(),
                  told.substr(0, told.find(' ')) + " " + expected[k].second);
        EXPECT_EQ(input.at("name"), "cab7-COM1");
        EXPECT_EQ(input.at("port"), port);
        // The time in both, ISO 8601 with milliseconds and the offset.
        const std::string time = input.at("time").get<std::string>();
        EXPECT_EQ(time.size(), 29u) << time;
        EXPECT_TRUE(contains(told, "|" + time + "|")) << told;
        // The values of the last frame: the output's threshold is the simulated module's, 20.4 V.
        EXPECT_EQ(input.at("out").at("voltage_threshold").get<double>(), 20.4);
        EXPECT_TRUE(contains(told, "|20.4|")) << told;
        EXPECT_EQ(input.at("alarms").size(), 7u);
    }
    // The alarm's event comes with the frame that set it, its clearing with the one that cleared it.
    EXPECT_TRUE(lines[0].ends_with("|out_undervoltage")) << lines[0];
    EXPECT_TRUE(json::parse(lines[1]).at("alarms").at("out_undervoltage").get<bool>());
    EXPECT_TRUE(lines[2].ends_with("|")) << lines[2];
    EXPECT_FALSE(json::parse(lines[3]).at("alarms").at("out_undervoltage").get<bool>());
}

// An alarm set when the run begins came on before it: the command hears of
// it as standing, between the run's beginning and its end.
TEST_F(OnEventMonitor, AnAlarmSetWhenTheRunBeginsIsStanding) {
    module->set_faults({.alarm = 0x04});
    auto ctl = monitor({"--on-event", recording_script().string() + " " + record.string()});
    ASSERT_TRUE(wait_until([&] { return lines_recorded() >= 4; }));
    ctl->signal(SIGINT);
    const ProgramRun run = ctl->wait(20000ms);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // A machine busy enough to hold the first frame back for a second adds the link's silence; that is not asked here.
    std::vector<std::string> lines;
    const std::vector<std::string> recorded = lines_of(file_text(record));
    for (std::size_t k = 0; k + 1 < recorded.size(); k += 2) {
        if (recorded[k].starts_with("link ")) continue;
        lines.push_back(recorded[k]);
        lines.push_back(recorded[k + 1]);
    }
    ASSERT_EQ(lines.size(), 6u) << file_text(record);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"run began", "began"}, {"out_undervoltage standing", "standing"}, {"run ended", "ended"}};
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(lines[2 * k]);
        EXPECT_TRUE(lines[2 * k].starts_with(expected[k].first + "|")) << lines[2 * k];
        EXPECT_EQ(json::parse(lines[2 * k + 1]).at("state"), expected[k].second);
    }
    EXPECT_TRUE(lines[2].ends_with("|out_undervoltage")) << lines[2];
}

// Found at the start, then gone (a package removed under a running service).
TEST_F(OnEventMonitor, AProgramGoneAfterTheStartIsSaidOnceAndTheMonitorGoesOn) {
    const fs::path program = temp.path() / "zelk20-mail";
    std::ofstream(program) << "#!/bin/sh\necho \"$ZELK20_EVENT $ZELK20_STATE\" >> '" << record.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    auto ctl = monitor({"--on-event", program.string() + " technik@plant.example"});
    ASSERT_TRUE(wait_until([&] { return count_of(file_text(temp.path() / "monitor" / "stdout"), "\n") >= 3; }))
        << ctl->err_so_far();
    // The run's beginning is told while it is there.
    ASSERT_TRUE(wait_until([&] { return lines_recorded() >= 1; })) << ctl->err_so_far();
    fs::remove(program);
    for (std::uint8_t alarm : {0x01, 0x00, 0x01, 0x00}) {
        module->set_faults({.alarm = alarm});
        const std::size_t shown = count_of(file_text(temp.path() / "monitor" / "stdout"), "\n");
        ASSERT_TRUE(wait_until([&] { return count_of(file_text(temp.path() / "monitor" / "stdout"), "\n") >= shown + 3; }));
    }
    ctl->signal(SIGINT);
    const ProgramRun run = ctl->wait(20000ms);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(count_of(run.err, "cannot start " + program.string() + ": No such file or directory"), 1u) << run.err;
    // A machine busy enough to hold a frame back for a second adds the
    // link's silence and return, before the program went or after; they are
    // not asked here.
    const std::vector<std::string> recorded = lines_of(file_text(record));
    std::vector<std::string> alarms_and_runs;
    for (const std::string& line : recorded) {
        if (!line.starts_with("link ")) alarms_and_runs.push_back(line);
    }
    EXPECT_EQ(alarms_and_runs, std::vector<std::string>{"run began"});
    // The alarm on and off twice, and the run's end, at least, were not started.
    std::smatch counts;
    ASSERT_TRUE(std::regex_search(run.err, counts,
                                  std::regex(R"(--on-event: (\d+) commands run, 0 of them failed, (\d+) not started, 0 events dropped)")))
        << run.err;
    EXPECT_EQ(std::stoul(counts[1]), recorded.size()) << run.err;
    EXPECT_GE(std::stoul(counts[2]), 5u) << run.err;
}

// The 30 s limit is not waited for here; the runner's own test shortens it.
// What is shown here: frames keep coming while a command hangs, and the
// run's end ends it within its closing time.
TEST_F(OnEventMonitor, AHangingCommandNeitherDelaysTheFramesNorTheRunsEndBeyondItsClosingTime) {
    auto ctl = monitor({"--on-event", "sleep 60"});
    ASSERT_TRUE(wait_until([&] { return count_of(file_text(temp.path() / "monitor" / "stdout"), "\n") >= 3; }));
    module->set_faults({.alarm = 0x80});
    ASSERT_TRUE(wait_until([&] { return contains(file_text(temp.path() / "monitor" / "stdout"), "hardware fault"); }));
    module->set_faults({});
    // Frames at the module's pace, a second's worth, while the command hangs.
    const std::size_t shown = count_of(file_text(temp.path() / "monitor" / "stdout"), "\n");
    std::this_thread::sleep_for(1000ms);
    EXPECT_GE(count_of(file_text(temp.path() / "monitor" / "stdout"), "\n"), shown + 8);
    const auto asked = std::chrono::steady_clock::now();
    ctl->signal(SIGINT);
    const ProgramRun run = ctl->wait(30000ms);
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_LT(took, 15s);  // the closing time, 5 s; far below the command's 60 s
    // The command for the run's beginning still hangs; the alarm's two events and the run's end wait behind it.
    EXPECT_TRUE(contains(run.err, "--on-event: sleep for run began: still running at the end of the run, ended"))
        << run.err;
    EXPECT_TRUE(contains(run.err, "--on-event: 1 commands run, 1 of them failed, 0 not started, 3 events dropped"))
        << run.err;
}

// The stop time the system service gives the monitor before it kills it.
std::chrono::seconds service_stop_time() {
    const std::string unit = file_text(ZELK20_SERVICE_UNIT);
    constexpr std::string_view key = "\nTimeoutStopSec=";
    const std::size_t at = unit.find(key);
    if (at == std::string::npos) return std::chrono::seconds(0);
    return std::chrono::seconds(std::stoi(unit.substr(at + key.size())));
}

// The service's stop: SIGTERM while a command that ignores it still runs,
// other events wait behind it and the broker has gone silent (it takes no
// goodbye). The command is given the closing time and its kill grace, and
// the broker's goodbye goes out meanwhile, so that the whole stop takes the
// commands' bound and no more, well within the service's stop time; the
// events still waiting are counted dropped.
TEST_F(OnEventMonitor, TheStopWithAHangingCommandAndASilentBrokerTakesNoMoreThanTheCommandsBound) {
    MqttBroker broker(temp.path() / "broker");
    BrokerRelay relay(broker.port());
    auto ctl = monitor({"--mqtt", relay.url(), "--name", "cab7", "--on-event", "sh -c 'trap \"\" TERM; sleep 60'"});
    ASSERT_TRUE(wait_until([&] { return contains(ctl->err_so_far(), "MQTT: connected to"); }, 10000ms)) << ctl->err_so_far();
    ASSERT_TRUE(wait_until([&] { return count_of(file_text(temp.path() / "monitor" / "stdout"), "\n") >= 3; }));
    module->set_faults({.alarm = 0x80});
    ASSERT_TRUE(wait_until([&] { return contains(file_text(temp.path() / "monitor" / "stdout"), "hardware fault"); }));
    module->set_faults({});
    const std::size_t shown = count_of(file_text(temp.path() / "monitor" / "stdout"), "\n");
    ASSERT_TRUE(wait_until([&] { return count_of(file_text(temp.path() / "monitor" / "stdout"), "\n") >= shown + 3; }));
    relay.freeze();
    const auto asked = std::chrono::steady_clock::now();
    ctl->signal(SIGTERM);
    const ProgramRun run = ctl->wait(30000ms);
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const auto commands_bound = event_command_closing_time + event_command_kill_grace;
    EXPECT_GE(took, commands_bound);  // it ignored SIGTERM: killed after the grace
    // Never the broker's 2 s on top; the margin is for a busy machine.
    EXPECT_LT(took, commands_bound + 1500ms);
    EXPECT_LT(took, service_stop_time() * 3 / 4) << "TimeoutStopSec " << service_stop_time().count() << " s";
    // The command for the run's beginning still runs; the alarm's two events and the run's end wait behind it.
    EXPECT_TRUE(contains(run.err, "--on-event: sh for run began: still running at the end of the run, ended"))
        << run.err;
    EXPECT_TRUE(contains(run.err, "--on-event: 1 commands run, 1 of them failed, 0 not started, 3 events dropped"))
        << run.err;
}

TEST(OnEventOptions, ACommandThatCannotBeSplitOrIsMisplacedIsRefusedWithExitTwo) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* said;
    };
    const Case cases[] = {
        {"empty", {"monitor", "--on-event", ""}, "--on-event needs a command"},
        {"blanks only, German", {"monitor", "--lang", "de", "--on-event", "  "}, "--on-event braucht einen Befehl"},
        {"no value", {"monitor", "--on-event"}, "--on-event needs a command"},
        {"unclosed quote", {"monitor", "--on-event", "mail 'x"}, "--on-event: a quote in mail 'x is not closed"},
        {"unclosed quote, German", {"monitor", "--lang", "de", "--on-event", "mail \"x"},
         "--on-event: ein Anführungszeichen in mail \"x ist nicht geschlossen"},
        {"with read", {"read", "--on-event", "mail"}, "--on-event goes with monitor"},
    };
    TempFolder temp;
    for (const Case& c : cases) {
        const ProgramRun run = run_program(ZELK20CTL_PATH, c.arguments, temp.path());
        EXPECT_EQ(run.exit_code, 2) << c.name;
        EXPECT_TRUE(contains(run.err, c.said)) << c.name << ": " << run.err;
    }
}

// The program is looked for once, at the start, as the system would find it
// to start it: one that cannot run is bad input (exit 2) with the reason,
// said before the port is taken (here absent: trying it would be exit 3),
// not left for the first alarm to find out.
TEST(OnEventOptions, AProgramThatCannotRunIsRefusedAtTheStartWithTheReason) {
    TempFolder temp;
    const fs::path folder = temp.path() / "tools";
    fs::create_directories(folder);
    const fs::path unrunnable = temp.path() / "notify.sh";
    std::ofstream(unrunnable) << "#!/bin/sh\n";
    fs::permissions(unrunnable, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path settings = temp.path() / "monitor.conf";
    std::ofstream(settings) << "name = cab7\non-event = /nonexistent/zelk20-mail technik@plant.example\n";
    const char* path_variable = std::getenv("PATH");
    const std::string search_path = path_variable ? path_variable : "";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string said;
    };
    const Case cases[] = {
        {"an empty program word", {"--on-event", "'' x"}, "zelk20ctl: --on-event: the program's name is empty"},
        {"an empty program word, German", {"--lang", "de", "--on-event", "\"\""},
         "zelk20ctl: --on-event: der Name des Programms ist leer"},
        {"no such file",
         {"--on-event", "/nonexistent/zelk20-mail x"},
         "zelk20ctl: --on-event: cannot run /nonexistent/zelk20-mail: /nonexistent/zelk20-mail does not exist"},
        {"in no folder of PATH",
         {"--on-event", "zelk20-no-such-program x"},
         "zelk20ctl: --on-event: cannot run zelk20-no-such-program: not found in " + search_path},
        {"in no folder of PATH, German",
         {"--lang", "de", "--on-event", "zelk20-no-such-program"},
         "zelk20ctl: --on-event: zelk20-no-such-program lässt sich nicht ausführen: nicht gefunden in " + search_path},
        {"a folder", {"--on-event", folder.string()},
         "zelk20ctl: --on-event: cannot run " + folder.string() + ": " + folder.string() + " is a folder"},
        {"a device", {"--on-event", "/dev/null"},
         "zelk20ctl: --on-event: cannot run /dev/null: /dev/null is not a regular file"},
        {"no right to execute it", {"--on-event", "'" + unrunnable.string() + "' x"},
         "zelk20ctl: --on-event: cannot run " + unrunnable.string() + ": " + unrunnable.string() +
             " may not be executed (no execute permission)"},
        {"no right to execute it, German", {"--lang", "de", "--on-event", unrunnable.string()},
         "zelk20ctl: --on-event: " + unrunnable.string() + " lässt sich nicht ausführen: " + unrunnable.string() +
             " darf nicht ausgeführt werden (kein Recht zum Ausführen)"},
        {"from a settings file, named by its line", {"--settings", settings.string()},
         "zelk20ctl: " + settings.string() +
             " line 2: --on-event: cannot run /nonexistent/zelk20-mail: /nonexistent/zelk20-mail does not exist"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"monitor", "--port", (temp.path() / "ttyNone").string()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ProgramRun run = run_program(ZELK20CTL_PATH, arguments, temp.path());
        EXPECT_EQ(run.exit_code, 2) << c.name << ": " << run.err;
        EXPECT_TRUE(contains(run.err, c.said + "\n")) << c.name << ": " << run.err;
    }
}

}  // namespace
}  // namespace zelk20::test
