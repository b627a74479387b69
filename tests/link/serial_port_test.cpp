#include "link/serial_port.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
#include <future>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "link/monitor_link.h"
#include "link/port_holder.h"
#include "link/uucp_lock.h"
#include "sim/pseudo_terminal.h"
#include "tests/support/child_program.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace zelk20 {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// A pseudo-terminal whose slave is opened as the port under test; the test
// plays the module on the master.
class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = sim::PseudoTerminal::open();
        ASSERT_TRUE(opened) << "no pseudo-terminal";
        line.emplace(std::move(*opened));
        port = SerialPort::open(line->slave_path());
        ASSERT_TRUE(port.is_open()) << port.failure_text();
        port.set_line_9600_8n1();
    }

    // Sends `bytes` from the module side after `delay`, from another thread.
    void send_later(Bytes bytes, std::chrono::milliseconds delay) {
        senders.emplace_back([this, bytes = std::move(bytes), delay] {
            std::this_thread::sleep_for(delay);
            line->write(bytes);
        });
    }

    void TearDown() override {
        for (auto& sender : senders) sender.join();
    }

    std::optional<sim::PseudoTerminal> line;
    SerialPort port;
    std::vector<std::thread> senders;
};

SerialTimeouts read_timeouts(std::chrono::milliseconds interval, std::chrono::milliseconds multiplier,
                             std::chrono::milliseconds constant) {
    return {.read_interval = interval, .read_total_multiplier = multiplier, .read_total_constant = constant};
}

TEST_F(SerialPortTest, SilentLineReturnsNothingAfterTheTotal) {
    port.set_timeouts(monitor_timeouts);
    std::array<std::uint8_t, monitor_read_size> buffer{};
    const auto start = Clock::now();
    EXPECT_EQ(port.read(buffer), 0u);
    const auto took = since(start);
    EXPECT_GE(took, 120ms);  // 60 x 1 ms + 60 ms
    EXPECT_LT(took, 600ms);
}

TEST_F(SerialPortTest, ReadEndsWhenAllBytesAskedForAreIn) {
    port.set_timeouts(read_timeouts(500ms, 0ms, 5000ms));
    Bytes sent(60);
    std::iota(sent.begin(), sent.end(), std::uint8_t{1});
    line->write(sent);
    Bytes got(60);
    const auto start = Clock::now();
    ASSERT_EQ(port.read(got), 60u);
    EXPECT_LT(since(start), 400ms);  // neither the interval nor the total had to pass
    EXPECT_EQ(got, sent);
}

TEST_F(SerialPortTest, ReadEndsWhenTheIntervalPassesAfterAByte) {
    port.set_timeouts(read_timeouts(400ms, 0ms, 5000ms));
    // Timed from before the bytes are sent: they come no sooner than their delay after it.
    const auto start = Clock::now();
    send_later({1, 2, 3}, 0ms);
    send_later({4, 5}, 60ms);  // a gap far shorter than the interval: the read goes on
    Bytes got(60);
    ASSERT_EQ(port.read(got), 5u);
    const auto took = since(start);
    EXPECT_GE(took, 60ms + 400ms);
    EXPECT_LT(took, 3000ms);  // far from the 5 s total
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 5), (Bytes{1, 2, 3, 4, 5}));
}

TEST_F(SerialPortTest, ReadEndsAtTheTotalWhileBytesKeepComing) {
    port.set_timeouts(read_timeouts(200ms, 2ms, 100ms));  // total 100 + 2 x 100 = 300 ms
    senders.emplace_back([this] {
        for (std::uint8_t k = 0; k < 60; ++k) {
            line->write(Bytes{k});
            std::this_thread::sleep_for(10ms);
        }
    });
    Bytes got(100);
    const auto start = Clock::now();
    const std::size_t count = port.read(got);
    const auto took = since(start);
    EXPECT_GT(count, 0u);
    EXPECT_LT(count, 60u);
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 550ms);  // the bytes go on for 600 ms: the total ended the read
}

TEST_F(SerialPortTest, IntervalAloneWaitsForTheFirstByte) {
    port.set_timeouts(read_timeouts(50ms, 0ms, 0ms));  // no total: only bytes and the interval end it
    const auto start = Clock::now();
    send_later({7}, 300ms);
    Bytes got(10);
    ASSERT_EQ(port.read(got), 1u);
    EXPECT_GE(since(start), 300ms);
    EXPECT_EQ(got[0], 7);
}

TEST_F(SerialPortTest, MaxdwordIntervalReturnsAtOnceWithWhatIsThere) {
    port.set_timeouts(read_timeouts(SerialTimeouts::maxdword, 0ms, 0ms));
    Bytes got(10);
    auto start = Clock::now();
    EXPECT_EQ(port.read(got), 0u);
    EXPECT_LT(since(start), 100ms);
    line->write(Bytes{9, 8});
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(port.read(got), 2u);

    port.set_timeouts(read_timeouts(SerialTimeouts::maxdword, SerialTimeouts::maxdword, 400ms));
    send_later({5}, 50ms);
    start = Clock::now();
    EXPECT_EQ(port.read(got), 1u);  // the first byte ends it
    EXPECT_LT(since(start), 350ms);
}

TEST_F(SerialPortTest, EveryByteValuePassesUnchangedBothWays) {
    port.set_timeouts(read_timeouts(300ms, 0ms, 3000ms));
    Bytes all(256);
    std::iota(all.begin(), all.end(), std::uint8_t{0});  // 00, CR, LF, XON, XOFF, ^C, DEL among them
    ASSERT_TRUE(line->write(all));
    Bytes got(256);
    std::size_t count = 0;
    while (count < got.size()) {
        const std::size_t n = port.read(std::span(got).subspan(count));
        if (n == 0) break;
        count += n;
    }
    EXPECT_EQ(got, all);

    port.set_timeouts({.write_total_multiplier = 1ms, .write_total_constant = 100ms});
    EXPECT_EQ(port.write(all), all.size());
    Bytes echoed;
    std::array<std::uint8_t, 256> chunk{};
    while (echoed.size() < all.size()) {
        const std::size_t n = line->read(chunk, 1000ms);
        if (n == 0) break;
        echoed.insert(echoed.end(), chunk.begin(), chunk.begin() + static_cast<long>(n));
    }
    EXPECT_EQ(echoed, all);
}

TEST_F(SerialPortTest, SecondOpenOfTheSamePortFailsAsInUse) {
    SerialPort second = SerialPort::open(line->slave_path());
    EXPECT_FALSE(second.is_open());
    EXPECT_EQ(second.failure(), OpenFailure::in_use);
    EXPECT_FALSE(second.failure_text().empty());

    // The first holder is undisturbed.
    port.set_timeouts(read_timeouts(100ms, 0ms, 1000ms));
    line->write(Bytes{0x42});
    Bytes got(1);
    EXPECT_EQ(port.read(got), 1u);

    port.close();
    SerialPort third = SerialPort::open(line->slave_path());
    EXPECT_TRUE(third.is_open()) << "a closed port can be opened again: " << third.failure_text();
}

TEST_F(SerialPortTest, VanishedDeviceEndsTheReadWithTheBytesItHas) {
    port.set_timeouts(read_timeouts(2000ms, 0ms, 5000ms));
    send_later({1, 2, 3}, 0ms);
    senders.emplace_back([this] {
        std::this_thread::sleep_for(150ms);
        line->hang_up();
    });
    std::string lock;
    ASSERT_EQ(take_uucp_lock(line->slave_path(), lock), UucpLockResult::busy) << "the port holds its lock";
    Bytes got(60);
    auto start = Clock::now();
    EXPECT_EQ(port.read(got), 3u);
    EXPECT_LT(since(start), 1500ms);  // neither the 2 s interval nor the 5 s total
    EXPECT_TRUE(port.device_lost());

    // The handle and the lock file go with the device: a device that comes
    // back under the same name is kept out neither by us nor for others.
    EXPECT_FALSE(port.is_open());
    ASSERT_EQ(take_uucp_lock(line->slave_path(), lock), UucpLockResult::taken);
    release_uucp_lock(lock);

    // Later reads on the dead port return at once, without spinning.
    const std::clock_t cpu_before = std::clock();
    start = Clock::now();
    for (int k = 0; k < 20; ++k) EXPECT_EQ(port.read(got), 0u);
    EXPECT_LT(since(start), 1000ms);
    EXPECT_LT(double(std::clock() - cpu_before) / CLOCKS_PER_SEC, 0.5);
}

// zelk20ctl monitor's read: it waits before it reads, so the device going
// away during the wait must end it as a read would have.
TEST_F(SerialPortTest, ReadForTheFirstBytesTakesWhatWaitsAndEndsWhenTheDeviceVanishes) {
    port.set_timeouts(read_timeouts(SerialTimeouts::maxdword, SerialTimeouts::maxdword, 5000ms));
    line->write(Bytes{1, 2, 3});
    std::this_thread::sleep_for(20ms);
    Bytes got(60);
    auto start = Clock::now();
    EXPECT_EQ(port.read(got), 3u);
    EXPECT_LT(since(start), 1000ms);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 3), (Bytes{1, 2, 3}));

    senders.emplace_back([this] {
        std::this_thread::sleep_for(150ms);
        line->hang_up();
    });
    start = Clock::now();
    EXPECT_EQ(port.read(got), 0u);
    EXPECT_LT(since(start), 2500ms);  // not the 5 s limit
    EXPECT_TRUE(port.device_lost());
    EXPECT_FALSE(port.is_open());
}

// Another serial program that knows only UUCP lock files holds the port.
TEST(SerialPort, UucpLockFilesAreTakenAndHonoured) {
    auto line = sim::PseudoTerminal::open();
    ASSERT_TRUE(line);
    const std::string name = uucp_lock_name(line->slave_path());
    EXPECT_EQ(name.rfind("LCK..pts_", 0), 0u) << name;

    std::string ours;
    {
        SerialPort port = SerialPort::open(line->slave_path());
        ASSERT_TRUE(port.is_open());
        ASSERT_EQ(take_uucp_lock(line->slave_path(), ours), UucpLockResult::busy) << "our own lock is there";
    }
    // Closed: our lock file is gone, so a lock taken now is a fresh one.
    ASSERT_EQ(take_uucp_lock(line->slave_path(), ours), UucpLockResult::taken);
    release_uucp_lock(ours);
    EXPECT_FALSE(std::filesystem::exists(ours));

    // A running program's lock: the open fails as in use, the lock stays.
    const std::string lock = ours;
    auto write_lock = [&lock](long pid) {
        std::ofstream file(lock);
        file << std::setw(10) << pid << "\n";
    };
    const pid_t other = ::fork();
    if (other == 0) {
        ::pause();
        ::_exit(0);
    }
    write_lock(other);
    SerialPort refused = SerialPort::open(line->slave_path());
    EXPECT_FALSE(refused.is_open());
    EXPECT_EQ(refused.failure(), OpenFailure::in_use);
    EXPECT_NE(refused.failure_text().find("LCK.."), std::string::npos) << refused.failure_text();
    EXPECT_TRUE(std::filesystem::exists(lock)) << "the other program's lock is left alone";

    // The program ends without removing its lock: the stale lock does not block.
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    SerialPort taken = SerialPort::open(line->slave_path());
    EXPECT_TRUE(taken.is_open()) << taken.failure_text();
    taken.close();
    EXPECT_FALSE(std::filesystem::exists(lock));
}

// Who holds a port, by the lock files alone (zelk20ctl ports): this process
// while it has the port open, another running program by its name, and no
// one once that program has ended or when the lock names no PID.
TEST(PortHolder, IsTheRunningProgramThatTheLockFileNames) {
    auto line = sim::PseudoTerminal::open();
    ASSERT_TRUE(line);
    const std::string device = line->slave_path();
    EXPECT_EQ(port_holder(device), std::nullopt);
    std::string lock;
    if (take_uucp_lock(device, lock) != UucpLockResult::taken) GTEST_SKIP() << "no lock folder to write to";
    release_uucp_lock(lock);
    {
        SerialPort port = SerialPort::open(device);
        ASSERT_TRUE(port.is_open());
        EXPECT_EQ(port_holder(device), (PortHolder{.pid = ::getpid(), .program = "line_tests"}));
    }
    EXPECT_EQ(port_holder(device), std::nullopt);

    auto write_lock = [&lock](const std::string& content) { std::ofstream(lock) << content; };
    char sleep_name[] = "sleep";
    char seconds[] = "60";
    char* arguments[] = {sleep_name, seconds, nullptr};
    pid_t other = 0;
    ASSERT_EQ(::posix_spawnp(&other, "sleep", nullptr, nullptr, arguments, environ), 0);
    // Until the child has become `sleep`, the system still names it after this test.
    const auto comm = [other] {
        std::string name;
        std::getline(std::ifstream("/proc/" + std::to_string(other) + "/comm"), name);
        return name;
    };
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         comm() != "sleep" && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ostringstream pid;
    pid << std::setw(10) << other << "\n";
    write_lock(pid.str());
    EXPECT_EQ(port_holder(device), (PortHolder{.pid = other, .program = "sleep"}));
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    EXPECT_EQ(port_holder(device), std::nullopt) << "a stale lock holds nothing";
    write_lock("no pid\n");
    EXPECT_EQ(port_holder(device), std::nullopt);
    std::filesystem::remove(lock);
}

TEST(SerialPort, MissingDeviceGivesADeadPortThatReadsNothingAtOnce) {
    SerialPort port = SerialPort::open("/dev/zelk20-no-such-device");
    EXPECT_FALSE(port.is_open());
    EXPECT_EQ(port.failure(), OpenFailure::absent);
    port.request_queue_sizes(40, 40);
    port.set_line_9600_8n1();
    port.set_timeouts(monitor_timeouts);
    std::array<std::uint8_t, 60> buffer{};
    const auto start = Clock::now();
    EXPECT_EQ(port.read(buffer), 0u);
    EXPECT_EQ(port.write(buffer), 0u);
    EXPECT_LT(since(start), 50ms);
    port.close();  // harmless
}

// SerialPort::open(path), or nothing when it has not returned within
// `limit` (the open is then left behind, blocked).
std::optional<SerialPort> open_within(const std::string& path, std::chrono::milliseconds limit) {
    auto opened = std::make_shared<std::promise<SerialPort>>();
    std::future<SerialPort> port = opened->get_future();
    std::thread([opened, path] { opened->set_value(SerialPort::open(path)); }).detach();
    if (port.wait_for(limit) != std::future_status::ready) return std::nullopt;
    return port.get();
}

// True when no one holds an advisory lock on `path`, as the port's open takes one.
bool not_locked(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// A mistyped port path had the requests written over a file, and /dev/zero
// flooded the reads: only a character device that takes line settings
// opens, and what is refused is left as it was, without a lock of ours.
TEST(SerialPort, OnlyASerialDeviceOpensAndWhatIsRefusedIsLeftAsItWas) {
    test::TempFolder temp;
    const std::filesystem::path file = temp.path() / "cabinet7.cfg";
    const std::string kept = "KORVA_ZELK20\r\nCC,CC,CC,C8,C8,C8;\r\n03,03,18,02;\r\nAE0DFDD12F249\r\n";
    std::ofstream(file, std::ios::binary) << kept;
    const std::filesystem::path fifo = temp.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto line = sim::PseudoTerminal::open();
    ASSERT_TRUE(line);

    struct Case {
        const char* name;
        std::string path;
        bool serial;
    };
    const Case cases[] = {
        {"a regular file", file.string(), false},
        {"a FIFO with no reader or writer", fifo.string(), false},
        {"/dev/null", "/dev/null", false},
        {"/dev/zero", "/dev/zero", false},
        {"a directory", temp.path().string(), false},
        {"a pseudo-terminal", line->slave_path(), true},
    };
    const Bytes request = {0xFF, 0xFA};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<SerialPort> port = open_within(c.path, 5000ms);
        ASSERT_TRUE(port) << "the open did not return";
        EXPECT_EQ(port->is_open(), c.serial) << port->failure_text();
        if (c.serial) continue;
        EXPECT_EQ(port->failure(), OpenFailure::not_serial);
        EXPECT_FALSE(port->failure_text().empty());
        port->request_queue_sizes(80, 80);
        port->set_line_9600_8n1();
        port->set_timeouts({.read_interval = 80ms, .read_total_constant = 160ms, .write_total_constant = 30ms});
        EXPECT_EQ(port->write(request), 0u);
        std::array<std::uint8_t, 60> buffer{};
        EXPECT_EQ(port->read(buffer), 0u);
        // The refused port, still in hand, holds no lock file and no advisory lock.
        EXPECT_EQ(uucp_lock_holder(c.path), 0);
        EXPECT_TRUE(not_locked(c.path));
    }
    EXPECT_EQ(test::file_text(file), kept);
}

// A device of another class than tty is not even opened, since opening some
// has an effect (a watchdog is armed by it). The hardware random number
// generator shows it: opened for writing it answers EINVAL, so a refusal
// that says "not a serial port" was made without an open.
TEST(SerialPort, DeviceOfAnotherClassIsRefusedWithoutAnOpen) {
    const std::filesystem::path rng = "/dev/hwrng";
    std::error_code error;
    if (!std::filesystem::is_character_file(rng, error) ||
        std::filesystem::read_symlink("/sys/dev/char/10:183/subsystem", error).filename() != "misc") {
        GTEST_SKIP() << "this machine has no hardware random number generator's node to try";
    }
    const SerialPort port = SerialPort::open(rng.string());
    EXPECT_FALSE(port.is_open());
    EXPECT_EQ(port.failure(), OpenFailure::not_serial) << port.failure_text();
}

TEST(SerialPort, MovedPortKeepsTheConnection) {
    auto line = sim::PseudoTerminal::open();
    ASSERT_TRUE(line);
    SerialPort first = SerialPort::open(line->slave_path());
    ASSERT_TRUE(first.is_open());
    SerialPort second = std::move(first);
    EXPECT_FALSE(first.is_open());  // NOLINT(bugprone-use-after-move): moved-from state is defined
    EXPECT_TRUE(second.is_open());
    second.set_timeouts(read_timeouts(100ms, 0ms, 1000ms));
    line->write(Bytes{0x5A});
    std::array<std::uint8_t, 1> got{};
    EXPECT_EQ(second.read(got), 1u);
    first = std::move(second);
    EXPECT_TRUE(first.is_open());
}

}  // namespace
}  // namespace zelk20
