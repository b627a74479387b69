// zelk20ctl monitor --modbus as a PLC sees it: the program on a
// pseudo-terminal fed by a module the test switches, and Debian's mbpoll as
// the master, on a free port of 127.0.0.1. Masters the test plays itself
// (many at once, junk, one that never reads) go beside it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "modbus/modbus_socket.h"
#include "sim/pseudo_terminal.h"
#include "tests/support/child_program.h"
#include "tests/support/local_port.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/switched_module.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frames.h"

namespace zelk20::test {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What one mbpoll run read: its exit code, the values by address, its error output.
struct MbpollRead {
    int exit_code = -1;
    std::map<int, long> values;
    std::string err;
};

// A master the test plays: one TCP connection to 127.0.0.1.
class RawMaster {
public:
    explicit RawMaster(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawMaster() { ::close(fd_); }
    RawMaster(const RawMaster&) = delete;
    RawMaster& operator=(const RawMaster&) = delete;

    bool connected() const { return connected_; }
    bool send(const Bytes& bytes) { return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()); }
    // Sends without waiting: false once the way to the server is full.
    bool send_now(const Bytes& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(bytes.size());
    }
    // What comes within `limit`: bytes, or none when the server closed the connection.
    std::optional<Bytes> receive(std::chrono::milliseconds limit = 3000ms) {
        pollfd entry{.fd = fd_, .events = POLLIN, .revents = 0};
        if (::poll(&entry, 1, static_cast<int>(limit.count())) <= 0) return Bytes{};
        Bytes bytes(300);
        const ssize_t n = ::recv(fd_, bytes.data(), bytes.size(), 0);
        if (n <= 0) return std::nullopt;
        bytes.resize(static_cast<std::size_t>(n));
        return bytes;
    }
    // `size` bytes as they come within `limit`; fewer when the time is up or the server closed.
    Bytes receive_exactly(std::size_t size, std::chrono::milliseconds limit) {
        Bytes bytes;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (bytes.size() < size) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd entry{.fd = fd_, .events = POLLIN, .revents = 0};
            if (left <= 0ms || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
            std::uint8_t part[300];
            const ssize_t n = ::recv(fd_, part, std::min(sizeof part, size - bytes.size()), 0);
            if (n <= 0) break;
            bytes.insert(bytes.end(), part, part + n);
        }
        return bytes;
    }
    // True when the server closes the connection within `limit` (what it still sent is passed over).
    bool closed_by_server(std::chrono::milliseconds limit = 3000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            const std::optional<Bytes> got = receive(100ms);
            if (!got) return true;
        }
        return false;
    }

private:
    int fd_;
    bool connected_ = false;
};

// Read input registers 0 to 21, transaction `id`, unit 1.
Bytes read_all_registers(std::uint8_t id) { return {0x00, id, 0x00, 0x00, 0x00, 0x06, 0x01, 0x04, 0x00, 0x00, 0x00, 0x16}; }
// Its answer's size: header, function, byte count, 22 registers.
constexpr std::size_t all_registers_answer = 9 + 2 * 22;
// What the answer to read_all_registers(id) begins with.
Bytes all_registers_header(std::uint8_t id) { return {0x00, id, 0x00, 0x00, 0x00, 0x2F, 0x01, 0x04, 0x2C}; }

// Reads whose quantity the protocol does not allow, transaction `id`: none
// at all, or more than 2000 bits or 125 registers.
Bytes bad_quantity(std::uint8_t function, std::uint8_t id) {
    switch (function) {
    case 0x01: return {0x00, id, 0x00, 0x00, 0x00, 0x06, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00};
    case 0x02: return {0x00, id, 0x00, 0x00, 0x00, 0x06, 0x01, 0x02, 0x00, 0x00, 0x07, 0xD1};
    case 0x03: return {0x00, id, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x00, 0x00, 0x7E};
    default: return {0x00, id, 0x00, 0x00, 0x00, 0x06, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00};
    }
}
// Exception 03 (illegal data value) to bad_quantity(function, id).
Bytes illegal_data_value(std::uint8_t function, std::uint8_t id) {
    return {0x00, id, 0x00, 0x00, 0x00, 0x03, 0x01, static_cast<std::uint8_t>(function | 0x80), 0x03};
}

class ModbusMonitor : public ::testing::Test {
protected:
    void SetUp() override {
        line = sim::PseudoTerminal::open();
        ASSERT_TRUE(line) << "no pseudo-terminal";
        module = std::make_unique<SwitchedModule>(*line, true);
        port = free_local_port();
        ASSERT_NE(port, 0);
    }

    // The monitor with --modbus on the free port; returns when it listens.
    void start_monitor() {
        monitor = std::make_unique<ChildProgram>(
            ZELK20CTL_PATH, std::vector<std::string>{"monitor", "--port", line->slave_path(), "--modbus", "127.0.0.1:" + std::to_string(port)},
            folder.path());
        ASSERT_TRUE(monitor->started());
        ASSERT_TRUE(wait_until([&] { return accepts_connections(port); }, 10000ms)) << monitor->err_so_far();
    }

    // One mbpoll run: zero-based, once, the table given by -t; `writes` are
    // values to write, which mbpoll takes after the address.
    MbpollRead mbpoll(const std::vector<std::string>& arguments, const std::vector<std::string>& writes = {}) {
        const fs::path where = folder.path() / ("mbpoll" + std::to_string(++runs_));
        fs::create_directories(where);
        std::vector<std::string> all = {"-m", "tcp", "-0", "-1", "-o", "2", "-p", std::to_string(port)};
        all.insert(all.end(), arguments.begin(), arguments.end());
        all.push_back("127.0.0.1");
        all.insert(all.end(), writes.begin(), writes.end());
        const ProgramRun run = run_program(MBPOLL_PATH, all, where, 15000ms);
        MbpollRead read{.exit_code = run.exit_code, .values = {}, .err = run.err};
        static const std::regex value_line(R"(^\[(\d+)\]:\s+(0x[0-9A-Fa-f]+|-?\d+)\s*$)");
        for (const std::string& text : lines_of(run.out)) {
            std::smatch match;
            if (std::regex_match(text, match, value_line)) read.values[std::stoi(match[1])] = std::stol(match[2], nullptr, 0);
        }
        return read;
    }
    MbpollRead registers(const std::string& table = "3:hex") { return mbpoll({"-t", table, "-r", "0", "-c", "22"}); }
    MbpollRead discrete_inputs(const std::string& table = "1") { return mbpoll({"-t", table, "-r", "0", "-c", "9"}); }

    TempFolder folder;
    std::optional<sim::PseudoTerminal> line;
    std::unique_ptr<SwitchedModule> module;
    std::unique_ptr<ChildProgram> monitor;
    int port = 0;

private:
    int runs_ = 0;
};

std::map<int, long> expected_registers(std::uint8_t alarm, long link) {
    std::map<int, long> values;
    for (int k = 0; k < 12; ++k) values[k] = sent_values[static_cast<std::size_t>(k)];
    for (int k = 0; k < 6; ++k) values[12 + k] = sent_thresholds[static_cast<std::size_t>(k)];
    values[18] = alarm;
    values[19] = link;
    return values;
}

// The registers 0 to 19 of a read (20 and 21 count and age).
std::map<int, long> first_twenty(std::map<int, long> values) {
    values.erase(20);
    values.erase(21);
    return values;
}

TEST_F(ModbusMonitor, MbpollReadsTheModuleBeforeFramesDuringAnAlarmAndDuringASilentSpell) {
    start_monitor();

    // Before the first frame: the frame's registers 0xFFFF, no link, no frames, no age.
    const MbpollRead before = registers();
    ASSERT_EQ(before.exit_code, 0) << before.err;
    for (int k = 0; k <= 18; ++k) EXPECT_EQ(before.values.at(k), 0xFFFF) << "register " << k;
    EXPECT_EQ(before.values.at(19), 0);
    EXPECT_EQ(before.values.at(20), 0);
    EXPECT_EQ(before.values.at(21), 0xFFFF);

    // Alarm 0xC5: In1 and Out power-good, hardware fault, and bit 6, which no input shows.
    module->set_alarm(0xC5);
    module->set_silent(false);
    MbpollRead alarm;
    ASSERT_TRUE(wait_until([&] { alarm = registers(); return alarm.values[19] == 1; }, 10000ms)) << alarm.err;
    EXPECT_EQ(first_twenty(alarm.values), expected_registers(0xC5, 1));
    EXPECT_GE(alarm.values.at(20), 1);
    EXPECT_EQ(alarm.values.at(21), 0);
    const MbpollRead alarm_inputs = discrete_inputs();
    ASSERT_EQ(alarm_inputs.exit_code, 0) << alarm_inputs.err;
    EXPECT_EQ(alarm_inputs.values, (std::map<int, long>{{0, 1}, {1, 0}, {2, 1}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 1}, {8, 1}}));
    // Masters that read only holding registers and coils see the same.
    const MbpollRead holding = registers("4:hex");
    ASSERT_EQ(holding.exit_code, 0) << holding.err;
    EXPECT_EQ(first_twenty(holding.values), expected_registers(0xC5, 1));
    EXPECT_EQ(discrete_inputs("0").values, alarm_inputs.values);

    // Silent: within the watchdog's second or two the link reads 0; the last values stay, and age.
    module->set_silent(true);
    MbpollRead silent;
    ASSERT_TRUE(wait_until([&] { silent = registers(); return silent.values[19] == 0 && silent.values[21] >= 2; }, 10000ms))
        << silent.err;
    EXPECT_EQ(first_twenty(silent.values), expected_registers(0xC5, 0));
    EXPECT_GE(silent.values.at(20), alarm.values.at(20));
    const MbpollRead silent_inputs = discrete_inputs();
    EXPECT_EQ(silent_inputs.values, (std::map<int, long>{{0, 1}, {1, 0}, {2, 1}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 1}, {8, 0}}));

    // Frames again, the alarm gone.
    module->set_alarm(0x00);
    module->set_silent(false);
    MbpollRead back;
    ASSERT_TRUE(wait_until([&] { back = registers(); return back.values[19] == 1 && back.values[18] == 0; }, 10000ms)) << back.err;
    EXPECT_GT(back.values.at(20), silent.values.at(20));

    monitor->signal(SIGTERM);
    const ProgramRun run = monitor->wait(10000ms);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(contains(run.err, "Modbus: ")) << run.err;
    EXPECT_FALSE(accepts_connections(port)) << "the server stops with the run";
}

TEST_F(ModbusMonitor, WritesAndAddressesPastTheMapAreRefused) {
    module->set_silent(false);
    start_monitor();
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> writes;
        std::string refusal;
    };
    const Case cases[] = {
        {"write a holding register (06)", {"-t", "4", "-r", "0"}, {"5"}, "Illegal function"},
        {"write two holding registers (10)", {"-t", "4", "-r", "0"}, {"5", "6"}, "Illegal function"},
        {"write a coil (05)", {"-t", "0", "-r", "0"}, {"1"}, "Illegal function"},
        {"write two coils (0F)", {"-t", "0", "-r", "0"}, {"1", "0"}, "Illegal function"},
        {"input register 22", {"-t", "3", "-r", "22", "-c", "1"}, {}, "Illegal data address"},
        {"input registers 20 to 22", {"-t", "3", "-r", "20", "-c", "3"}, {}, "Illegal data address"},
        {"holding register 22", {"-t", "4", "-r", "22", "-c", "1"}, {}, "Illegal data address"},
        {"discrete input 9", {"-t", "1", "-r", "9", "-c", "1"}, {}, "Illegal data address"},
        {"coils 0 to 9", {"-t", "0", "-r", "0", "-c", "10"}, {}, "Illegal data address"},
    };
    for (const Case& c : cases) {
        const MbpollRead read = mbpoll(c.arguments, c.writes);
        EXPECT_NE(read.exit_code, 0) << c.name;
        EXPECT_TRUE(contains(read.err, c.refusal)) << c.name << ": " << read.err;
    }
    // The last register and input are there; any unit id is answered.
    EXPECT_EQ(mbpoll({"-t", "3", "-r", "21", "-c", "1", "-a", "247"}).exit_code, 0);
    EXPECT_EQ(mbpoll({"-t", "1", "-r", "8", "-c", "1", "-a", "7"}).exit_code, 0);

    // Read Device Identification, basic objects as a stream (mbpoll has no such request).
    RawMaster master(port);
    ASSERT_TRUE(master.connected());
    ASSERT_TRUE(master.send({0x00, 0x09, 0x00, 0x00, 0x00, 0x05, 0x01, 0x2B, 0x0E, 0x01, 0x00}));
    const std::optional<Bytes> answer = master.receive();
    ASSERT_TRUE(answer && answer->size() > 14);
    const std::string text(answer->begin(), answer->end());
    EXPECT_EQ(Bytes(answer->begin(), answer->begin() + 14),
              (Bytes{0x00, 0x09, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(answer->size() - 6), 0x01, 0x2B, 0x0E, 0x01,
                     0x81, 0x00, 0x00, 0x03}));
    EXPECT_TRUE(contains(text, "KORVA Elektronik GmbH")) << text;
    EXPECT_TRUE(contains(text, "Tessaro ZELK20 Redundancy Module")) << text;
    EXPECT_TRUE(contains(text, ZELK20_PROJECT_VERSION)) << text;
}

TEST_F(ModbusMonitor, SixteenMastersAtOnceTheSeventeenthClosedAndGoneOnesMakeRoom) {
    module->set_silent(false);
    start_monitor();
    std::vector<std::unique_ptr<RawMaster>> masters;
    for (std::uint8_t k = 0; k < 16; ++k) {
        masters.push_back(std::make_unique<RawMaster>(port));
        ASSERT_TRUE(masters.back()->connected());
        ASSERT_TRUE(masters.back()->send(read_all_registers(k)));
        const std::optional<Bytes> answer = masters.back()->receive();
        ASSERT_TRUE(answer && answer->size() == 9 + 2 * 22) << "master " << int(k);
    }
    RawMaster seventeenth(port);
    ASSERT_TRUE(seventeenth.connected());  // the system takes it in; the server closes it
    EXPECT_TRUE(seventeenth.closed_by_server());
    // The sixteen are still served.
    for (std::uint8_t k = 0; k < 16; ++k) {
        ASSERT_TRUE(masters[k]->send(read_all_registers(k)));
        const std::optional<Bytes> answer = masters[k]->receive();
        EXPECT_TRUE(answer && answer->size() == 9 + 2 * 22) << "master " << int(k);
    }
    // Gone masters make room: mbpoll is served again.
    masters.clear();
    MbpollRead read;
    EXPECT_TRUE(wait_until([&] { read = registers(); return read.exit_code == 0; }, 5000ms)) << read.err;

    monitor->signal(SIGTERM);
    const ProgramRun run = monitor->wait(10000ms);
    EXPECT_TRUE(contains(run.err, "turned away (more than 16 at once)")) << run.err;
    EXPECT_FALSE(contains(run.err, " 0 turned away")) << run.err;
}

TEST_F(ModbusMonitor, JunkAStalledAndANeverReadingMasterHoldUpNeitherTheLineNorMbpoll) {
    module->set_silent(false);
    start_monitor();
    RawMaster junk(port);
    ASSERT_TRUE(junk.send({'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1', '.', '1', '\r', '\n', '\r', '\n'}));
    EXPECT_TRUE(junk.closed_by_server());

    // Half a request, then nothing.
    RawMaster stalled(port);
    ASSERT_TRUE(stalled.send({0x00, 0x01, 0x00, 0x00, 0x00}));
    // Requests as fast as the way takes them, their answers never read.
    RawMaster never_reads(port);
    ASSERT_TRUE(never_reads.connected());
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        while (flooding) {
            if (!never_reads.send_now(read_all_registers(1))) std::this_thread::sleep_for(1ms);
        }
    });

    const MbpollRead first = registers();
    ASSERT_EQ(first.exit_code, 0) << first.err;
    const auto start = std::chrono::steady_clock::now();
    int reads = 0;
    MbpollRead last;
    while (std::chrono::steady_clock::now() - start < 3s) {
        last = registers();
        EXPECT_EQ(last.exit_code, 0) << last.err;
        EXPECT_EQ(last.values[19], 1);
        ++reads;
    }
    flooding = false;
    flood.join();
    // Each mbpoll run answered within its 2 s time-out; the frames kept coming
    // (a frame every 40 ms: well over 20 in three seconds, whatever the machine does).
    EXPECT_GE(reads, 2);
    const long frames = (last.values.at(20) - first.values.at(20) + 65536) % 65536;
    EXPECT_GE(frames, 20) << "frames counted while the masters misbehaved";
    // A stalled request is given up after its limit.
    EXPECT_TRUE(stalled.closed_by_server(8000ms));
}

TEST_F(ModbusMonitor, FourMastersAskingBadQuantitiesDelayNoOtherMaster) {
    module->set_silent(false);
    start_monitor();
    // Four masters ask for 0 coils, 2001 discrete inputs, 126 holding and 0
    // input registers, again and again, each as soon as its answer is in.
    struct BadMaster {
        std::uint8_t function;
        int answered = 0;
        int wrong = 0;
    };
    std::vector<BadMaster> bad = {{.function = 0x01}, {.function = 0x02}, {.function = 0x03}, {.function = 0x04}};
    std::atomic<bool> asking{true};
    std::vector<std::thread> threads;
    // They stop when the test ends, a failed one too.
    struct Stop {
        std::atomic<bool>& asking;
        std::vector<std::thread>& threads;
        ~Stop() {
            asking = false;
            for (std::thread& thread : threads) thread.join();
        }
    };
    for (BadMaster& master : bad) {
        threads.emplace_back([&master, &asking, this] {
            RawMaster raw(port);
            for (std::uint8_t id = 1; asking && raw.connected(); ++id) {
                if (!raw.send(bad_quantity(master.function, id))) break;
                const Bytes answer = raw.receive_exactly(9, 5000ms);
                if (answer != illegal_data_value(master.function, id)) {
                    ++master.wrong;
                    break;
                }
                ++master.answered;
            }
        });
    }

    auto threads_stop = std::make_unique<Stop>(asking, threads);

    // Meanwhile a master that asks rightly gets every answer, each well within a second.
    RawMaster normal(port);
    ASSERT_TRUE(normal.connected());
    int reads = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::uint8_t id = 1; std::chrono::steady_clock::now() - start < 3s; ++id) {
        ASSERT_TRUE(normal.send(read_all_registers(id)));
        const Bytes answer = normal.receive_exactly(all_registers_answer, 1000ms);
        ASSERT_EQ(answer.size(), all_registers_answer) << "read " << reads + 1 << " not answered within a second";
        EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 9), all_registers_header(id));
        ++reads;
    }
    // And mbpoll, the same.
    MbpollRead read = registers();
    EXPECT_EQ(read.exit_code, 0) << read.err;
    EXPECT_EQ(read.values[19], 1);

    threads_stop.reset();
    EXPECT_GE(reads, 2);
    for (const BadMaster& master : bad) {
        EXPECT_GE(master.answered, 1) << "function " << int(master.function);
        EXPECT_EQ(master.wrong, 0) << "function " << int(master.function) << ": an answer other than exception 03";
    }
}

TEST_F(ModbusMonitor, RequestsPipelinedBehindABadOneAreAllAnsweredInOrder) {
    module->set_silent(false);
    start_monitor();
    RawMaster master(port);
    ASSERT_TRUE(master.connected());
    // Good, bad, good in one send; one more good one sent once the first answer is
    // in, while the bad one is still to be answered.
    ASSERT_TRUE(master.send(concat({read_all_registers(1), bad_quantity(0x04, 2), read_all_registers(3)})));
    const Bytes first = master.receive_exactly(all_registers_answer, 3000ms);
    ASSERT_EQ(first.size(), all_registers_answer);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 9), all_registers_header(1));
    ASSERT_TRUE(master.send(read_all_registers(4)));

    const Bytes rest = master.receive_exactly(9 + 2 * all_registers_answer, 3000ms);
    ASSERT_EQ(rest.size(), 9 + 2 * all_registers_answer) << "requests behind the bad one went unanswered";
    EXPECT_EQ(Bytes(rest.begin(), rest.begin() + 9), illegal_data_value(0x04, 2));
    EXPECT_EQ(Bytes(rest.begin() + 9, rest.begin() + 18), all_registers_header(3));
    EXPECT_EQ(Bytes(rest.begin() + 9 + all_registers_answer, rest.begin() + 18 + all_registers_answer),
              all_registers_header(4));
    // The same registers in both answers: the module's frames, not stray bytes.
    EXPECT_EQ(Bytes(rest.begin() + 18, rest.begin() + 18 + 36), Bytes(first.begin() + 9, first.begin() + 9 + 36));
}

TEST_F(ModbusMonitor, APortThatCannotBeHadIsBadInputSaidBeforeTheSerialPort) {
    // Taken by someone else: the system's reason, exit 2, and the serial port (absent here) never reached.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    struct Case {
        std::vector<std::string> arguments;
        std::string says;
    };
    const std::string absent = (folder.path() / "ttyNone").string();
    const std::string taken = "127.0.0.1:" + std::to_string(port);
    const Case cases[] = {
        {{"monitor", "--port", absent, "--modbus", taken}, "zelk20ctl: Modbus: cannot listen on " + taken + " (Address already in use)"},
        {{"monitor", "--port", absent, "--modbus", taken, "--lang", "de"},
         "zelk20ctl: Modbus: " + taken + " lässt sich nicht öffnen (Address already in use)"},
        {{"monitor", "--port", absent, "--modbus", "localhost:" + std::to_string(port)}, "--modbus needs [ADDRESS:]PORT"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = run_program(ZELK20CTL_PATH, c.arguments, folder.path());
        EXPECT_EQ(run.exit_code, 2) << run.err;
        EXPECT_TRUE(contains(run.err, c.says)) << run.err;
    }
    ::close(fd);
}

// The system takes a burst of masters into the listening socket's queue
// before the server accepts any: a connection the queue has no room for
// waits a second for its next try, or is lost. Nothing accepts here, so
// that the queue alone is measured.
TEST(ModbusListening, AHundredConnectionsAtOnceAreAllTakenBeforeAnyIsAccepted) {
    const modbus::SocketLibrary library;
    ASSERT_EQ(library.failure(), "");
    const int port = free_local_port();
    ASSERT_NE(port, 0);
    const modbus::Listening listening =
        modbus::listen_on({.host = "127.0.0.1", .port = static_cast<std::uint16_t>(port)});
    ASSERT_NE(listening.socket, modbus::no_socket) << listening.failure;

    constexpr std::size_t burst = 100;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    std::vector<pollfd> connecting;
    for (std::size_t k = 0; k < burst; ++k) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        connecting.push_back({.fd = fd, .events = POLLOUT, .revents = 0});
        const int done = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        EXPECT_TRUE(done == 0 || errno == EINPROGRESS) << std::strerror(errno);
    }
    // Connected, each of them, with no accept: on a queue too short for them
    // the rest would wait for room that never comes.
    std::size_t connected = 0;
    wait_until(
        [&] {
            ::poll(connecting.data(), connecting.size(), 0);
            connected = 0;
            for (const pollfd& entry : connecting) {
                int error = 0;
                socklen_t size = sizeof error;
                ::getsockopt(entry.fd, SOL_SOCKET, SO_ERROR, &error, &size);
                if ((entry.revents & POLLOUT) != 0 && error == 0) ++connected;
            }
            return connected == burst;
        },
        5000ms);
    EXPECT_EQ(connected, burst);
    for (const pollfd& entry : connecting) ::close(entry.fd);
    modbus::close_socket(listening.socket);
}

}  // namespace
}  // namespace zelk20::test
