#include "link/monitor_link.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "link/port_binding.h"
#include "link/port_list.h"
#include "link/status_frame.h"
#include "sim/pseudo_terminal.h"
#include "tests/support/fake_system.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frames.h"

namespace zelk20 {
namespace {

using namespace std::chrono_literals;
using test::SimulatedModuleTest;
using test::wait_until;

struct Tally {
    std::size_t frames = 0;
    std::size_t accepted = 0;
    std::vector<std::uint8_t> alarms;
};

// Runs the poll tick as the main window's timer would, every 50 ms, with
// the port list on `port` (1 for COM1).
Tally poll_for(MonitorLink& link, int port, std::chrono::milliseconds duration) {
    Tally tally;
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        link.select_port(port);
        for (const Frame& frame : link.poll()) {
            ++tally.frames;
            const StatusUpdate update = decode_status_frame(frame.bytes());
            if (update.display) {
                ++tally.accepted;
                tally.alarms.push_back(frame.bytes()[2]);
            }
        }
        std::this_thread::sleep_for(50ms);
    }
    return tally;
}

// zelk20ctl's way: one read that waits for the module's next frame, up to a
// limit, instead of a poll every 50 ms. A frame ends the wait, a silent line
// the limit.
TEST(MonitorLinkWaiting, ReadEndsWithTheFrameOrAtTheLimit) {
    auto line = sim::PseudoTerminal::open();
    ASSERT_TRUE(line);
    MonitorLink link(line->slave_path());
    link.poll_waiting(10ms);  // opens the port
    ASSERT_TRUE(link.port().is_open());

    std::thread module([&line] {
        std::this_thread::sleep_for(300ms);
        line->write(test::typical_frame(0x04));
    });
    auto start = std::chrono::steady_clock::now();
    const std::vector<Frame> frames = link.poll_waiting(10000ms);
    const auto waited = std::chrono::steady_clock::now() - start;
    module.join();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes()[2], 0x04);
    EXPECT_GE(waited, 250ms);
    EXPECT_LT(waited, 5000ms);  // the frame ended it, long before the limit

    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(link.poll_waiting(400ms).empty());
    const auto silent = std::chrono::steady_clock::now() - start;
    EXPECT_GE(silent, 390ms);
    EXPECT_LT(silent, 5000ms);
    // The window's poll tick still reads as before: at most 120 ms on a silent line.
    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(link.poll().empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
}

TEST_F(SimulatedModuleTest, MonitorShowsTheModulesFrames) {
    MonitorLink link;
    EXPECT_TRUE(link.current_port_name().empty());
    const Tally tally = poll_for(link, 1, 1500ms);
    EXPECT_EQ(link.current_port_name(), "COM1");
    EXPECT_TRUE(link.port().is_open());
    EXPECT_GE(tally.accepted, 3u);
    EXPECT_EQ(tally.accepted, tally.frames);
    EXPECT_FALSE(link.watchdog());
}

// While frames come, the watchdog's ticks are taken without waking the
// program for them: still about one a second, in order, none silent; and a
// module that falls silent is found by the following tick, as the window's
// timer would find it (one to two seconds after its last frame).
TEST_F(SimulatedModuleTest, RunTakesEveryTickWhileFramesComeAndFindsTheSilence) {
    using Clock = std::chrono::steady_clock;
    MonitorLink link;
    const Clock::time_point start = Clock::now();
    std::optional<Clock::time_point> silenced;
    std::optional<Clock::time_point> found;
    std::vector<double> quiet_ticks;  // seconds from the start, while frames came
    std::size_t frames = 0;
    run_monitor(link, start + 10s,
                {.go_on = [&] { return !found; },
                 .frames =
                     [&](const std::vector<Frame>& taken) {
                         frames += taken.size();
                         if (!silenced && Clock::now() - start >= 3500ms) {
                             module->set_faults({.silent = true});
                             silenced = Clock::now();
                         }
                     },
                 .watchdog =
                     [&](bool silent) {
                         if (silent) {
                             if (!found) found = Clock::now();
                         } else if (!silenced) {
                             quiet_ticks.push_back(std::chrono::duration<double>(Clock::now() - start).count());
                         }
                     }});
    ASSERT_TRUE(silenced) << frames << " frames";
    ASSERT_TRUE(found) << "the silence was never found";
    EXPECT_GE(quiet_ticks.size(), 2u) << "a tick a second while frames came";
    EXPECT_LE(quiet_ticks.size(), 4u);
    EXPECT_TRUE(std::is_sorted(quiet_ticks.begin(), quiet_ticks.end()));
    // One frame may still have been on its way; two ticks and a margin for a busy machine.
    EXPECT_LE(found.value() - silenced.value(), 3500ms);
    EXPECT_GE(found.value() - silenced.value(), 700ms);
}

TEST_F(SimulatedModuleTest, ChunkedNoisyStreamKeepsEveryGoodFrameAndNoBadOne) {
    module->set_faults({.bad_check_every = 3, .noise_bytes = 25, .chunk_size = 7, .chunk_gap = 12ms});
    MonitorLink link;
    const std::size_t sent_before = module->frames_sent();
    const Tally tally = poll_for(link, 1, 3000ms);
    const std::size_t sent = module->frames_sent() - sent_before;
    ASSERT_GE(sent, 6u);
    // Frames are counted when they begin to go out; the last may be in flight.
    EXPECT_GE(tally.frames + 1, sent);
    EXPECT_LE(tally.frames, sent);
    EXPECT_GT(tally.accepted, 0u);
    EXPECT_LT(tally.accepted, tally.frames);  // every third was refused
    EXPECT_GE(tally.accepted * 3 + 3, tally.frames * 2);
}

TEST_F(SimulatedModuleTest, PickingAnotherPortClosesTheFirstAndOpensIt) {
    auto second = sim::SimulatedModule::start();
    ASSERT_TRUE(second);
    ports.map(5, second->port_path());
    module->set_faults({.alarm = 0x01});
    second->set_faults({.alarm = 0x80});

    MonitorLink link;
    Tally tally = poll_for(link, 1, 700ms);
    ASSERT_FALSE(tally.alarms.empty());
    EXPECT_EQ(tally.alarms.back(), 0x01);

    tally = poll_for(link, 5, 900ms);
    EXPECT_EQ(link.current_port_name(), "COM5");
    ASSERT_FALSE(tally.alarms.empty());
    EXPECT_EQ(tally.alarms.back(), 0x80);
    EXPECT_TRUE(SerialPort::open(module->port_path()).is_open()) << "COM1 was given up";
    EXPECT_FALSE(SerialPort::open(second->port_path()).is_open()) << "COM5 is held";
}

TEST_F(SimulatedModuleTest, PortThatCannotBeOpenedReadsNothingAndAnotherPickWorks) {
    ports.map(2, module->port_path());
    ports.map(1, "/dev/zelk20-no-such-port");
    MonitorLink link;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(link.poll().empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_FALSE(link.port().is_open());
    EXPECT_EQ(link.port().failure(), OpenFailure::absent);
    EXPECT_TRUE(link.watchdog());

    EXPECT_GE(poll_for(link, 2, 1000ms).accepted, 2u);
    EXPECT_EQ(link.current_port_name(), "COM2");
}

// Through the port list of a machine with two adapters, the FTDI first: a
// pick of COM1 while it is bound to the FTDI binds it anew, to the device it
// reaches then (one plugged in since, whose name sorts first); the FTDI, no
// longer bound, is dealt to the next free name.
TEST(MonitorLink, APickOfTheListBindsTheNameAnew) {
    test::TempFolder temp;
    test::FakeMachine machine(temp.path());
    auto ftdi = sim::SimulatedModule::start();
    auto cp2102 = sim::SimulatedModule::start();
    auto ch340 = sim::SimulatedModule::start();
    ASSERT_TRUE(ftdi && cp2102 && ch340);
    ftdi->set_faults({.alarm = 0x01});
    cp2102->set_faults({.alarm = 0x02});
    ch340->set_faults({.alarm = 0x80});
    machine.plug(test::ftdi_in("ttyUSB0", "1-2", ftdi->port_path()));
    machine.plug(test::cp2102_in("ttyUSB1", "1-4", cp2102->port_path()));
    const test::SystemRoot root(machine.root());
    test::PortMapping ports;
    ports.unmap(1);
    ports.unmap(2);
    ports.unmap(3);
    for (int number : {1, 2, 3}) run_port_bindings().forget(number);

    MonitorLink link;
    Tally tally = poll_for(link, 1, 700ms);
    ASSERT_FALSE(tally.alarms.empty());
    EXPECT_EQ(tally.alarms.back(), 0x01);
    tally = poll_for(link, 2, 900ms);
    ASSERT_FALSE(tally.alarms.empty());
    EXPECT_EQ(tally.alarms.back(), 0x02);

    machine.plug(test::ch340_in("ttyUSB2", "1-5", ch340->port_path()));
    tally = poll_for(link, 1, 900ms);
    ASSERT_FALSE(tally.alarms.empty());
    EXPECT_EQ(tally.alarms.back(), 0x80) << "COM1 picked anew: the CH340";
    EXPECT_EQ(device_path("COM3"), machine.by_id(test::ftdi_id));
    for (int number : {1, 2, 3}) run_port_bindings().forget(number);
}

// COM11 on a machine with fewer serial ports reaches no device: absent, and
// tried again about once a second, so a device that turns up is found.
TEST(MonitorLink, PortBeyondTheSystemsListIsAbsentUntilADeviceTurnsUp) {
    test::PortMapping ports;
    ports.unmap(11);
    if (system_ports().size() >= 11) GTEST_SKIP() << "this machine has eleven serial ports";
    MonitorLink link("COM11");
    EXPECT_TRUE(link.poll().empty());
    EXPECT_FALSE(link.port().is_open());
    EXPECT_EQ(link.port().failure(), OpenFailure::absent);

    auto module = sim::SimulatedModule::start();
    ASSERT_TRUE(module);
    ports.map(11, module->port_path());
    EXPECT_TRUE(test::wait_until(
        [&] {
            const bool got = !link.poll().empty();
            std::this_thread::sleep_for(50ms);
            return got;
        },
        5000ms));
    EXPECT_EQ(link.current_port_name(), "COM11");
}

TEST_F(SimulatedModuleTest, WatchdogSeesASilentSecondOnly) {
    MonitorLink link;
    poll_for(link, 1, 500ms);
    EXPECT_FALSE(link.watchdog());
    module->set_faults({.silent = true});
    poll_for(link, 1, 400ms);  // a frame may still have been on its way
    link.watchdog();
    poll_for(link, 1, 500ms);
    EXPECT_TRUE(link.watchdog());
    EXPECT_TRUE(link.watchdog()) << "still silent";
    module->set_faults({});
    EXPECT_TRUE(wait_until([&] { return !link.poll().empty(); }));
    EXPECT_FALSE(link.watchdog());
}

TEST_F(SimulatedModuleTest, HandOverGivesThePortUpAndTakesItBack) {
    MonitorLink link;
    ASSERT_GT(poll_for(link, 1, 600ms).accepted, 0u);
    link.close();
    {
        SerialPort parameter_side = SerialPort::open(module->port_path());
        EXPECT_TRUE(parameter_side.is_open()) << parameter_side.failure_text();
    }
    link.open();
    EXPECT_TRUE(link.port().is_open());
    EXPECT_EQ(link.current_port_name(), "COM1");
    EXPECT_FALSE(SerialPort::open(module->port_path()).is_open()) << "taken back: held again";
    EXPECT_TRUE(wait_until([&] { return !link.poll().empty(); }));
}

TEST(MonitorLink, PartialFrameSurvivesTheHandOver) {
    auto line = sim::PseudoTerminal::open();
    ASSERT_TRUE(line);
    const test::PortMapping ports(1, line->slave_path());
    const test::Bytes frame = test::typical_frame(0x04);
    MonitorLink link;
    line->write(std::span(frame).first(20));
    EXPECT_TRUE(link.poll().empty());
    link.close();
    link.open();
    line->write(std::span(frame).subspan(20));
    std::vector<Frame> frames;
    ASSERT_TRUE(wait_until([&] {
        for (const Frame& f : link.poll()) frames.push_back(f);
        return !frames.empty();
    }));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(test::Bytes(frames[0].bytes().begin(), frames[0].bytes().end()), frame);
}

TEST_F(SimulatedModuleTest, ModuleStreamsOnlyWhileThePortIsHeldAndPausesForRequests) {
    {
        MonitorLink link;
        ASSERT_GT(poll_for(link, 1, 600ms).frames, 0u);
    }
    std::this_thread::sleep_for(100ms);
    std::size_t before = module->frames_sent();
    std::this_thread::sleep_for(600ms);
    EXPECT_LE(module->frames_sent(), before + 1) << "no one holds the port: a closed port would lose it all";

    ASSERT_EQ(exchange({0xFF, 0xFA}).size(), 30u) << "nothing old before the answer";
    SerialPort port = SerialPort::open(module->port_path());
    before = module->frames_sent();
    std::this_thread::sleep_for(500ms);  // well inside the second's pause after a request
    EXPECT_EQ(module->frames_sent(), before);
}

}  // namespace
}  // namespace zelk20

namespace zelk20 {
namespace {

// The adapter is unplugged and plugged in again: the port's name (a link, as
// /dev/serial/by-id gives) then points at a new device.
TEST(MonitorLink, ReopensByItselfWhenTheAdapterComesBack) {
    namespace fs = std::filesystem;
    const fs::path name = fs::temp_directory_path() / ("zelk20-adapter-" + std::to_string(::getpid()));
    auto plug_in = [&name](const sim::SimulatedModule& module) {
        std::error_code ignored;
        fs::remove(name, ignored);
        fs::create_symlink(module.port_path(), name);
    };
    auto first = sim::SimulatedModule::start();
    ASSERT_TRUE(first);
    plug_in(*first);
    const test::PortMapping ports(1, name.string());

    MonitorLink link;
    ASSERT_GT(poll_for(link, 1, 700ms).accepted, 0u);
    first->unplug();
    // udev takes the by-id link away with the adapter; left standing, it would
    // point at a pseudo-terminal number that another test may get next.
    fs::remove(name);
    poll_for(link, 1, 200ms);
    link.watchdog();

    const std::clock_t cpu_before = std::clock();
    EXPECT_EQ(poll_for(link, 1, 1500ms).frames, 0u);
    EXPECT_TRUE(link.watchdog()) << "the display blanks";
    EXPECT_LT(double(std::clock() - cpu_before) / CLOCKS_PER_SEC, 0.5) << "no busy loop while the device is gone";
    EXPECT_TRUE(link.port().device_lost() || !link.port().is_open());

    auto second = sim::SimulatedModule::start();
    ASSERT_TRUE(second);
    plug_in(*second);
    EXPECT_TRUE(wait_until(
        [&] {
            const bool got = !link.poll().empty();
            std::this_thread::sleep_for(50ms);
            return got;
        },
        5000ms))
        << "monitoring resumes without a new pick";
    EXPECT_EQ(link.current_port_name(), "COM1");
    fs::remove(name);
}

}  // namespace
}  // namespace zelk20

namespace zelk20 {
namespace {

using namespace std::chrono_literals;

// Why a port does not open, as the connection line is to say it.
TEST(MonitorLinkState, APortThatDoesNotOpenSaysWhy) {
    auto module = sim::SimulatedModule::start();
    ASSERT_TRUE(module);
    const SerialPort held = SerialPort::open(module->port_path());  // another program's
    ASSERT_TRUE(held.is_open());
    struct Case {
        const char* name;
        std::string device;
        LinkCondition condition;
        bool has_reason;
    };
    const Case cases[] = {
        {"no such device", "/dev/zelk20-no-such-port", LinkCondition::absent, false},
        // Not even root may open it for writing.
        {"permission denied", "/sys/kernel/notes", LinkCondition::permission_denied, true},
        {"held by another program", module->port_path(), LinkCondition::in_use, true},
        {"not a serial port", "/dev/zero", LinkCondition::not_serial, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool kernel_without_notes =
            c.condition == LinkCondition::permission_denied && !std::filesystem::exists(c.device);
        if (kernel_without_notes) continue;
        const test::PortMapping ports(1, c.device);
        MonitorLink link;
        link.poll();
        const LinkState state = link.state();
        EXPECT_EQ(state.condition, c.condition);
        EXPECT_FALSE(state.since) << "it never opened";
        EXPECT_EQ(!state.reason.empty(), c.has_reason) << state.reason;
        EXPECT_EQ(link.current_device(), c.device);
        link.close();
        EXPECT_EQ(link.state().condition, LinkCondition::handed_over);
    }
}

// A monitor run on a path that is no serial port (/dev/zero once flooded it
// and took a whole core): refused at each try, about once a second as an
// absent port is, and idle in between.
TEST(MonitorLinkState, PortThatIsNoSerialPortStaysRefusedWithoutSpinning) {
    MonitorLink link("/dev/zero");
    std::size_t frames = 0;
    const std::clock_t cpu_before = std::clock();
    run_monitor(link, std::chrono::steady_clock::now() + 1500ms,
                {.go_on = [] { return true; },
                 .frames = [&](const std::vector<Frame>& taken) { frames += taken.size(); },
                 .watchdog = [](bool) {}});
    EXPECT_LT(double(std::clock() - cpu_before) / CLOCKS_PER_SEC, 0.5) << "no busy loop";
    EXPECT_EQ(frames, 0u);
    EXPECT_EQ(link.state().condition, LinkCondition::not_serial);
    EXPECT_FALSE(link.state().reason.empty());
}

// Open, receiving, silent since the last byte, handed over, and back.
TEST_F(SimulatedModuleTest, StateFollowsTheLinkThroughSilenceAndHandOver) {
    MonitorLink link;
    EXPECT_EQ(link.state().condition, LinkCondition::waiting);
    module->set_faults({.silent = true});
    link.poll();
    EXPECT_EQ(link.state().condition, LinkCondition::waiting) << "open, nothing heard";
    EXPECT_EQ(link.current_device(), module->port_path());

    module->set_faults({});
    ASSERT_TRUE(wait_until([&] {
        link.poll();
        return link.state().condition == LinkCondition::receiving;
    }));
    link.watchdog();
    EXPECT_EQ(link.state().condition, LinkCondition::receiving) << "the tick had heard bytes";

    const auto silenced = std::chrono::system_clock::now();
    module->set_faults({.silent = true});  // after the frame on its way
    // Watchdog ticks over polls until one finds the line silent.
    ASSERT_TRUE(wait_until(
        [&] {
            for (int k = 0; k < 5; ++k) {
                link.poll();
                std::this_thread::sleep_for(50ms);
            }
            return link.watchdog();
        },
        5000ms));
    const LinkState silent = link.state();
    ASSERT_EQ(silent.condition, LinkCondition::silent);
    ASSERT_TRUE(silent.since);
    EXPECT_GE(*silent.since, silenced - 500ms) << "the last byte, when the module fell silent";
    EXPECT_LE(*silent.since, std::chrono::system_clock::now() - 250ms) << "a watchdog period without a byte";

    link.close();
    EXPECT_EQ(link.state().condition, LinkCondition::handed_over);
    module->set_faults({});
    link.open();
    EXPECT_EQ(link.state().condition, LinkCondition::waiting) << "the hand-over's silence is forgotten";
    EXPECT_TRUE(wait_until([&] {
        link.poll();
        return link.state().condition == LinkCondition::receiving;
    }));
}

// An unplugged adapter: no device, since when it went.
TEST(MonitorLinkState, AnUnpluggedAdapterIsAbsentSinceItWent) {
    namespace fs = std::filesystem;
    const fs::path name = fs::temp_directory_path() / ("zelk20-state-adapter-" + std::to_string(::getpid()));
    auto module = sim::SimulatedModule::start();
    ASSERT_TRUE(module);
    std::error_code ignored;
    fs::remove(name, ignored);
    fs::create_symlink(module->port_path(), name);
    const test::PortMapping ports(1, name.string());
    MonitorLink link;
    ASSERT_GT(poll_for(link, 1, 700ms).accepted, 0u);
    const auto before = std::chrono::system_clock::now();
    module->unplug();
    fs::remove(name);  // udev takes the by-id link away with the adapter
    poll_for(link, 1, 1500ms);  // the reopen a second later finds nothing
    const LinkState state = link.state();
    EXPECT_EQ(state.condition, LinkCondition::absent);
    ASSERT_TRUE(state.since);
    EXPECT_GE(*state.since, before);
    EXPECT_LE(*state.since, std::chrono::system_clock::now());
}

}  // namespace
}  // namespace zelk20
