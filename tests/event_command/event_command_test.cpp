// The runner of --on-event on its own: what it tells of a command's end, its
// time limit (shortened here, as only these tests may), its queue and what
// the command does not get from the monitor.
#include <algorithm>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "event_command/event_command.h"
#include "event_command/program_path.h"
#include "records/local_time.h"
#include "tests/support/child_program.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_folder.h"

namespace zelk20::test {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

HistoryEvent alarm_event(std::size_t lamp, bool on, std::chrono::system_clock::time_point time = std::chrono::system_clock::now()) {
    return {.time = time, .subject = HistorySubject::alarm, .lamp = lamp, .on = on};
}

// The program found as the monitor finds it at the start.
EventCommandSettings settings_for(std::vector<std::string> words) {
    std::string program = program_path(words.front()).path;
    return {.program = std::move(program),
            .words = std::move(words),
            .source = {.name = "cab7-COM1", .port = "COM1"},
            .language = Language::english};
}

// Runs one event through `words` and returns what was told.
std::vector<std::string> notices_of_one_event(std::vector<std::string> words) {
    EventCommand command(settings_for(std::move(words)));
    command.event(alarm_event(0, true), std::nullopt);
    command.close();
    return command.take_notices();
}

TEST(EventCommandRunner, TellsAFailureWithItsStatusAndFirstErrorLineAndNothingOfASuccess) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"exit 0", {"sh", "-c", "echo chatter >&2; exit 0"}, {}},
        {"exit 3 with two lines",
         {"sh", "-c", "printf 'mail server refused\\r\\nsecond\\n' >&2; exit 3"},
         {"--on-event: sh for in1_undervoltage on: exit status 3: mail server refused"}},
        {"exit 1 without a word", {"false"}, {"--on-event: false for in1_undervoltage on: exit status 1"}},
        {"killed by a signal", {"sh", "-c", "kill -KILL $$"}, {"--on-event: sh for in1_undervoltage on: ended by signal 9"}},
    };
    for (const Case& c : cases) EXPECT_EQ(notices_of_one_event(c.words), c.told) << c.name;
}

TEST(EventCommandRunner, AProgramThatCannotBeStartedIsToldOnce) {
    EventCommand command(settings_for({"/nonexistent/zelk20-no-such-program", "x"}));
    for (std::size_t k = 0; k < 3; ++k) command.event(alarm_event(k, true), std::nullopt);
    command.close();
    EXPECT_EQ(command.take_notices(),
              (std::vector<std::string>{"--on-event: cannot start /nonexistent/zelk20-no-such-program: No such file or "
                                        "directory (further failures to start are not told until one starts)"}));
    EXPECT_EQ(command.counts().not_started, 3u);
    EXPECT_EQ(command.counts().run, 0u);
    EXPECT_EQ(command.summary(), "--on-event: 0 commands run, 0 of them failed, 3 not started, 0 events dropped");
}

// It ignores SIGTERM, as does the sleep it starts: both are killed after the grace.
TEST(EventCommandRunner, ACommandStillRunningAtItsLimitIsEndedWithWhatItStarted) {
    TempFolder temp;
    const auto pid_file = temp.path() / "sleep.pid";
    EventCommandSettings settings = settings_for(
        {"sh", "-c", "trap '' TERM; sleep 60 & echo $! > \"$0\"; echo still sending >&2; wait", pid_file.string()});
    settings.time_limit = 300ms;
    settings.kill_grace = 300ms;
    EventCommand command(settings);
    const auto start = std::chrono::steady_clock::now();
    command.event(alarm_event(6, true), std::nullopt);
    std::vector<std::string> told;
    ASSERT_TRUE(wait_until([&] {
        for (std::string& line : command.take_notices()) told.push_back(std::move(line));
        return !told.empty();
    }, 10000ms));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(told, (std::vector<std::string>{
                        "--on-event: sh for hardware_fault on: still running after 0.3 s, ended: still sending"}));
    EXPECT_GE(took, 600ms);  // the limit, then the grace: SIGTERM was ignored
    const pid_t sleeper = std::stoi(file_text(pid_file));
    EXPECT_TRUE(wait_until([&] { return ::kill(sleeper, 0) != 0; }, 5000ms)) << "the sleep it started still runs";
    command.close();
    EXPECT_EQ(command.counts().failed, 1u);
}

// Ended, or ended and not yet reaped by whoever inherited it.
bool process_gone(pid_t pid) {
    if (::kill(pid, 0) != 0) return true;
    const std::string stat = file_text("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_end = stat.rfind(')');
    return name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] == 'Z';
}

// A forgotten '&' does not outlive the command: what it leaves in its
// process group ends with it, not 25 s later.
TEST(EventCommandRunner, WhatTheCommandLeavesRunningInItsGroupEndsWithIt) {
    TempFolder temp;
    const auto pid_file = temp.path() / "sleep.pid";
    EventCommand command(settings_for({"sh", "-c", "sleep 25 & echo $! > \"$0\"", pid_file.string()}));
    command.event(alarm_event(0, true), std::nullopt);
    ASSERT_TRUE(wait_until([&] { return command.counts().run == 1; }, 10000ms));
    const pid_t sleeper = std::stoi(file_text(pid_file));
    const bool gone = wait_until([&] { return process_gone(sleeper); }, 2000ms);
    if (!gone) ::kill(sleeper, SIGKILL);
    EXPECT_TRUE(gone) << "the sleep it left in the background still runs";
    command.close();
    EXPECT_EQ(command.take_notices(), std::vector<std::string>{});  // it ended well: nothing to tell
    EXPECT_EQ(command.counts().failed, 0u);
}

std::chrono::nanoseconds process_cpu_time() {
    timespec used{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

// A command that floods its error output for a second or more: its first
// line is told and the rest costs the monitor next to nothing (this
// process's CPU time is the runner thread's here; reading the flood as fast
// as it comes takes most of a core). A command that writes a warning and
// then more than a pipe holds runs to its own end: it is held back, never
// cut off with SIGPIPE. The time limit still ends a flood that goes on.
TEST(EventCommandRunner, AFloodOfErrorOutputCostsTheMonitorLittleAndItsFirstLineIsTold) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string told;
    };
    const Case cases[] = {
        {"lines for a second, then exit 3",
         {"sh", "-c", "yes flood >&2 & sleep 1; kill $!; exit 3"},
         "--on-event: sh for in1_undervoltage on: exit status 3: flood"},
        {"lines until its time limit",
         {"sh", "-c", "exec yes flood >&2"},
         "--on-event: sh for in1_undervoltage on: still running after 1.5 s, ended: flood"},
        {"zeros without a line end for a second, then exit 3",
         {"sh", "-c", "head -c 100000000 /dev/zero >&2 & sleep 1; kill $!; exit 3"},
         "--on-event: sh for in1_undervoltage on: exit status 3"},
        {"a warning, then more than a pipe holds, then exit 4",
         {"sh", "-c", "echo first warning >&2; head -c 300000 /dev/zero >&2; exit 4"},
         "--on-event: sh for in1_undervoltage on: exit status 4: first warning"},
    };
    for (const Case& c : cases) {
        EventCommandSettings settings = settings_for(c.words);
        settings.time_limit = 1500ms;
        const auto cpu_before = process_cpu_time();
        const auto wall_before = std::chrono::steady_clock::now();
        EventCommand command(settings);
        command.event(alarm_event(0, true), std::nullopt);
        ASSERT_TRUE(wait_until([&] { return command.counts().run == 1; }, 20000ms)) << c.name;
        command.close();
        const auto cpu = std::chrono::duration_cast<std::chrono::milliseconds>(process_cpu_time() - cpu_before);
        const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wall_before);
        EXPECT_EQ(command.take_notices(), std::vector<std::string>{c.told}) << c.name;
        EXPECT_LT(cpu, 150ms) << c.name << ": the runner spent " << cpu.count() << " ms of CPU in " << wall.count() << " ms";
    }
}

TEST(EventCommandRunner, WhenFullTheOldestWaitingDropsAndTheRunsEndDropsWhatStillWaits) {
    TempFolder temp;
    const auto record = temp.path() / "times";
    EventCommandSettings settings =
        settings_for({"sh", "-c", "echo \"$ZELK20_TIME\" >> \"$0\"; sleep 0.2", record.string()});
    settings.closing_time = 1000ms;
    EventCommand command(settings);
    const auto base = std::chrono::system_clock::now();
    constexpr std::size_t sent = 150;
    for (std::size_t k = 0; k < sent; ++k) command.event(alarm_event(0, k % 2 == 0, base + std::chrono::seconds(k)), std::nullopt);
    command.close();
    const EventCommandCounts counts = command.counts();
    EXPECT_EQ(counts.run + counts.dropped, sent);
    EXPECT_GE(counts.dropped, sent - event_command_queue_capacity - 1);
    EXPECT_GE(counts.run, 2u);
    // In order, and after the first (perhaps taken before the queue filled) only the newest.
    const std::vector<std::string> times = lines_of(file_text(record));
    ASSERT_EQ(times.size(), counts.run);
    std::vector<std::size_t> numbers;
    for (const std::string& time : times) {
        for (std::size_t k = 0; k < sent; ++k) {
            if (iso8601_local(base + std::chrono::seconds(k)) == time) numbers.push_back(k);
        }
    }
    ASSERT_EQ(numbers.size(), times.size());
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    ASSERT_GE(numbers.size(), 2u);
    EXPECT_GE(numbers[1], sent - event_command_queue_capacity - 1);
}

TEST(EventCommandRunner, TheCommandGetsNoneOfTheMonitorsDescriptorsBlockedSignalsOrBrokerPassword) {
    TempFolder temp;
    const auto record = temp.path() / "seen";
    // A descriptor the monitor holds without close-on-exec, an ignored SIGPIPE, a password.
    const int open_file = ::open((temp.path() / "held").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(open_file, 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ::sigaction(SIGPIPE, &ignore, &before);
    ::setenv("ZELK20_MQTT_PASSWORD", "secret", 1);
    // The signals are read by grep in the shell's place: a shell waiting for a
    // child blocks its own signals meanwhile.
    EventCommandSettings settings = settings_for({"sh", "-c",
                                                  "echo \"password=${ZELK20_MQTT_PASSWORD-none}\" > \"$0\"; ls -l /proc/$$/fd >> \"$0\"; "
                                                  "exec grep -E '^Sig(Blk|Ign)' /proc/self/status >> \"$0\"",
                                                  record.string()});
    settings.hidden_variables = {"ZELK20_MQTT_PASSWORD"};
    {
        EventCommand command(std::move(settings));
        command.event(alarm_event(0, true), std::nullopt);
    }
    ::unsetenv("ZELK20_MQTT_PASSWORD");
    ::sigaction(SIGPIPE, &before, nullptr);
    ::close(open_file);
    const std::string seen = file_text(record);
    EXPECT_FALSE(contains(seen, (temp.path() / "held").string())) << seen;
    EXPECT_TRUE(contains(seen, "SigBlk:\t0000000000000000")) << seen;  // the runner's thread blocks them all
    const std::size_t ignored_at = seen.find("SigIgn:\t");
    ASSERT_NE(ignored_at, std::string::npos) << seen;
    const unsigned long long ignored = std::stoull(seen.substr(ignored_at + 8, 16), nullptr, 16);
    EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u) << seen;
    EXPECT_TRUE(contains(seen, "password=none\n")) << seen;
}

}  // namespace
}  // namespace zelk20::test
