// What a program zelk20ctl monitor starts can have of it: the broker's
// password neither from its own environment nor from the monitor's, and no
// capability, also where a service manager gave the monitor one.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/child_program.h"
#include "tests/support/local_port.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_folder.h"

namespace zelk20::test {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The entries of an environment block as /proc shows it, one per NUL.
std::vector<std::string> entries_of(const std::string& block) {
    std::vector<std::string> entries;
    for (std::size_t start = 0; start < block.size();) {
        const std::size_t end = std::min(block.find('\0', start), block.size());
        entries.push_back(block.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

// The child with exactly `environment`, its output into `output`; its exit code.
int run_with_environment(const std::vector<std::string>& arguments, std::vector<std::string> environment,
                         const fs::path& output) {
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int started = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The password's bytes leave the block the program was started with, which
// /proc/PID/environ shows and unsetenv alone does not change; the other
// variables stay as they came.
TEST(EnvironmentWipe, TheValuesBytesLeaveTheStartingEnvironmentAndTheOtherVariablesStay) {
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"between others", {"LANG=C", "ZELK20_MQTT_PASSWORD=s3cret-one", "ZELK20_NAME=cab7"}, {"LANG=C", "ZELK20_NAME=cab7"}},
        {"given twice", {"ZELK20_MQTT_PASSWORD=s3cret-one", "HOME=/", "ZELK20_MQTT_PASSWORD=s3cret-two"}, {"HOME=/"}},
        {"beside a longer name that begins with it",
         {"ZELK20_MQTT_PASSWORD_HINT=kept-hint", "ZELK20_MQTT_PASSWORD=s3cret-one", "ZELK20_MQTT_PASSWORDX=kept-too"},
         {"ZELK20_MQTT_PASSWORD_HINT=kept-hint", "ZELK20_MQTT_PASSWORDX=kept-too"}},
        {"empty", {"ZELK20_MQTT_PASSWORD=", "LANG=C"}, {"LANG=C"}},
        {"not there", {"LANG=C"}, {"LANG=C"}},
    };
    TempFolder temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path output = temp.path() / "environ";
        ASSERT_EQ(run_with_environment({ENVIRONMENT_WIPE_CHILD_PATH, "ZELK20_MQTT_PASSWORD"}, c.environment, output), 0);
        const std::string shown = file_text(output);
        EXPECT_FALSE(contains(shown, "s3cret")) << shown;
        EXPECT_TRUE(shown.ends_with("getenv: none\n")) << shown;
        const std::vector<std::string> entries = entries_of(shown);
        for (const std::string& entry : c.kept) {
            EXPECT_NE(std::find(entries.begin(), entries.end(), entry), entries.end()) << entry << " in " << shown;
        }
    }
}

constexpr const char* setpriv_places[] = {"/usr/bin/setpriv", "/bin/setpriv"};

std::string setpriv_program() {
    for (const char* place : setpriv_places) {
        if (::access(place, X_OK) == 0) return place;
    }
    return {};
}

// The capability sets of /proc/PID/status, as "CapEff:\t0000000000000400" lines.
std::string capability_lines(const std::string& status) {
    std::string lines;
    for (const std::string& line : lines_of(status)) {
        if (line.starts_with("Cap")) lines += line + "\n";
    }
    return lines;
}

constexpr std::uint64_t net_bind_service_bit = 1u << 10;

// The capabilities of `set` (CapEff, say) in every such line of `status`
// together; all of them when there is no such line.
std::uint64_t capability_set(const std::string& status, const std::string& set) {
    std::optional<std::uint64_t> held;
    for (const std::string& line : lines_of(status)) {
        if (line.starts_with(set + ":\t")) held = held.value_or(0) | std::stoull(line.substr(set.size() + 2), nullptr, 16);
    }
    return held.value_or(~std::uint64_t{0});
}

class MonitorAsService : public SimulatedModuleTest {
protected:
    sim::Options options() const override { return {.frame_period = 50ms}; }
};

// The monitor as the service starts it: an unprivileged user (nobody) with
// CAP_NET_BIND_SERVICE ambient, the password in its environment, and a
// command for every event that looks for both, with --modbus on a port
// below 1024 and without.
TEST_F(MonitorAsService, AnEventsCommandFindsNoPasswordAndHoldsNoCapabilityWithOrWithoutModbus) {
    if (::geteuid() != 0) GTEST_SKIP() << "starting the monitor as another user with a capability needs root";
    const std::string setpriv = setpriv_program();
    if (setpriv.empty()) GTEST_SKIP() << "setpriv (util-linux) is not installed";
    const std::string password = "zelk20-broker-s3cret";
    // The pseudo-terminal is root's; the monitor runs as nobody.
    ASSERT_EQ(::chmod(module->port_path().c_str(), 0666), 0) << std::strerror(errno);
    struct Case {
        const char* name;
        bool modbus;
    };
    for (const Case& c : {Case{"without --modbus", false}, Case{"with --modbus below 1024", true}}) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const fs::path shared = temp.path() / "shared";
        fs::create_directories(shared);
        fs::permissions(shared, fs::perms::all);
        const fs::path script = shared / "look.sh";
        const fs::path record = shared / "record";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "{\n"
                                 "  if environ=$(tr '\\0' '\\n' < /proc/$PPID/environ); then\n"
                                 "    echo \"monitor's environment: readable\"\n"
                                 "    printf '%s\\n' \"$environ\" | grep '^ZELK20_MQTT_PASSWORD='\n"
                                 "  else\n"
                                 "    echo \"monitor's environment: unreadable\"\n"
                                 "  fi\n"
                                 "  echo \"own: ${ZELK20_MQTT_PASSWORD-none}\"\n"
                                 "  grep '^Cap' /proc/$$/status\n"
                                 "} >> \"$1\" 2>&1\n";
        fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        std::vector<std::string> arguments = {
            "--reuid", "65534", "--regid", "65534", "--clear-groups",
            "--inh-caps", "+net_bind_service", "--ambient-caps", "+net_bind_service",
            ZELK20CTL_PATH, "monitor", "--port", module->port_path(), "--seconds", "60",
            "--on-event", script.string() + " " + record.string()};
        const int modbus_port = c.modbus ? free_privileged_port() : 0;
        if (c.modbus) {
            ASSERT_NE(modbus_port, 0) << "no port below 1024 is free";
            arguments.insert(arguments.end(), {"--modbus", "127.0.0.1:" + std::to_string(modbus_port)});
        }
        ::setenv("ZELK20_MQTT_PASSWORD", password.c_str(), 1);
        ChildProgram monitor(setpriv, arguments, temp.path());
        ::unsetenv("ZELK20_MQTT_PASSWORD");
        ASSERT_TRUE(monitor.started());
        ASSERT_TRUE(wait_until([&] { return lines_of(file_text(temp.path() / "stdout")).size() >= 3; }, 10000ms))
            << monitor.err_so_far();

        // The monitor holds the capability itself: what the command lacks, the monitor kept from it.
        const std::string proc = "/proc/" + std::to_string(monitor.pid());
        const std::string status = file_text(proc + "/status");
        EXPECT_NE(capability_set(status, "CapEff") & net_bind_service_bit, 0u) << capability_lines(status);
        if (c.modbus) {
            EXPECT_TRUE(accepts_connections(modbus_port));
        }
        // What root sees of the environment the monitor was started with.
        EXPECT_FALSE(contains(file_text(proc + "/environ"), password));

        module->set_faults({.alarm = 0x04});
        EXPECT_TRUE(wait_until([&] { return contains(file_text(record), "CapAmb"); }, 10000ms)) << file_text(record);
        module->set_faults({});
        monitor.signal(SIGINT);
        const ProgramRun run = monitor.wait(20000ms);
        EXPECT_EQ(run.exit_code, 0) << run.err;

        const std::string seen = file_text(record);
        EXPECT_FALSE(contains(seen, password)) << seen;
        EXPECT_TRUE(contains(seen, "monitor's environment: unreadable")) << seen;
        EXPECT_TRUE(contains(seen, "own: none")) << seen;
        for (const char* set : {"CapPrm", "CapEff", "CapAmb"}) {
            EXPECT_EQ(capability_set(seen, set), 0u) << set << "\n" << seen;
        }
    }
}

}  // namespace
}  // namespace zelk20::test
