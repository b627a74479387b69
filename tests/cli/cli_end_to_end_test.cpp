// zelk20ctl as a technician runs it: a separate process on a pseudo-terminal,
// against the simulated module or against frames the test sends itself.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "cli/printed_lines.h"
#include "link/port_list.h"
#include "link/port_names.h"
#include "records/status_log.h"
#include "link/status_frame.h"
#include "parameter/config_file.h"
#include "sim/pseudo_terminal.h"
#include "tests/support/child_program.h"
#include "tests/support/environment.h"
#include "tests/support/fake_system.h"
#include "tests/support/frame_stream.h"
#include "tests/support/scratch_file_system.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frames.h"

namespace zelk20::test {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The names in a folder: a temporary file left there shows.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// zelk20ctl against the simulated module (COM1 is mapped to it).
class Zelk20ctl : public SimulatedModuleTest {
protected:
    ProgramRun ctl(const std::vector<std::string>& arguments) { return run_program(ZELK20CTL_PATH, arguments, temp.path()); }
    void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    TempFolder temp;
};

std::vector<std::string> csv_fields(const std::string& row, char separator = ',') {
    std::vector<std::string> fields;
    std::istringstream stream(row);
    for (std::string field; std::getline(stream, field, separator);) fields.push_back(field);
    return fields;
}

// "24,12" or "24.12" as a number, whichever mark the format puts.
double decimal(std::string field, char mark) {
    std::replace(field.begin(), field.end(), mark, '.');
    return std::stod(field);
}

// Every line of monitor begins with the local time of day, hh:mm:ss.mmm and a space.
bool timed(const std::string& line) {
    const std::string form = "dd:dd:dd.ddd ";
    if (line.size() <= form.size()) return false;
    for (std::size_t k = 0; k < form.size(); ++k) {
        if (form[k] == 'd' ? !std::isdigit(static_cast<unsigned char>(line[k])) : line[k] != form[k]) return false;
    }
    return true;
}

// The monitor's lines without their time of day (a line without one stays as it is).
std::vector<std::string> untimed(const std::vector<std::string>& lines) {
    std::vector<std::string> texts;
    for (const std::string& line : lines) texts.push_back(timed(line) ? line.substr(13) : line);
    return texts;
}

TEST(Zelk20ctlMonitor, LinesAreTheDecodersTextsAndTheCsvParsesBackToTheFramesSentInEitherFormat) {
    struct Format {
        std::vector<std::string> option;  // none: the default
        std::string start;                // what the file begins with
        char separator;
        char decimal_mark;
    };
    const Format formats[] = {
        {{}, "time,", ',', '.'},
        {{"--csv-format", "plain"}, "time,", ',', '.'},
        {{"--csv-format", "excel-de"}, "\xEF\xBB\xBFtime;", ';', ','},
    };
    auto line = sim::PseudoTerminal::open();
    ASSERT_TRUE(line);
    const Bytes alarm_frame = typical_frame(0x81);
    const Bytes other_frame = status_frame(0x04, {2051, 999, 1000, 5, 0, 65535, 2000, 990, 100, 7, 1, 12345},
                                           {250, 200, 221, 10, 15, 210});
    Bytes refused = typical_frame(0x00);
    refused[33] ^= 0x01;  // a wrong check byte
    FrameStream stream(*line, {alarm_frame, refused, other_frame});

    struct Sent {
        StatusValues values;
        std::string line;
    };
    std::vector<Sent> sent;
    for (const Bytes& frame : {alarm_frame, other_frame}) {
        const StatusValues values = accepted_status_values(frame).value();
        sent.push_back({values, cli::status_line(status_display(values), Language::english)});
    }
    for (const Format& format : formats) {
        const std::string name = format.option.empty() ? "default" : format.option[1];
        TempFolder temp;
        const fs::path csv = temp.path() / "log.csv";
        std::vector<std::string> arguments = {"monitor", "--port", line->slave_path(), "--frames", "6", "--csv", csv.string()};
        arguments.insert(arguments.end(), format.option.begin(), format.option.end());
        const ProgramRun run = run_program(ZELK20CTL_PATH, arguments, temp.path());
        ASSERT_EQ(run.exit_code, 0) << name << ": " << run.err;

        const std::vector<std::string> lines = lines_of(run.out);
        ASSERT_EQ(lines.size(), 6u) << run.out;
        for (const std::string& shown : lines) {
            EXPECT_TRUE(timed(shown)) << shown;
            EXPECT_TRUE(shown.substr(13) == sent[0].line || shown.substr(13) == sent[1].line) << shown;
        }
        EXPECT_TRUE(contains(run.err, "6 frames shown")) << run.err;
        EXPECT_FALSE(contains(run.err, ", 0 refused")) << run.err;

        const std::string text = file_text(csv);
        ASSERT_EQ(text.rfind(format.start, 0), 0u) << name << ": " << text.substr(0, 20);
        const std::vector<std::string> rows = lines_of(text.substr(format.start.size() - 5));
        ASSERT_EQ(rows.size(), 7u);
        EXPECT_EQ(csv_fields(rows[0], format.separator), csv_fields(zelk20::csv_header(), ',')) << name;
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const std::vector<std::string> fields = csv_fields(rows[r], format.separator);
            ASSERT_EQ(fields.size(), 1 + value_label_count + 8) << rows[r];
            EXPECT_EQ(fields[0].size(), std::string("2026-12-10T14:05:09.042+01:00").size()) << fields[0];
            // The row and the line of a frame carry the same time.
            const std::string shown = lines[r - 1];
            EXPECT_EQ(fields[0].substr(11, 12), shown.substr(0, 12)) << rows[r] << "\n" << shown;
            const StatusValues& values = (shown.substr(13) == sent[0].line ? sent[0] : sent[1]).values;
            for (std::size_t k = 0; k < status_layout::measured_count; ++k) {
                EXPECT_NEAR(decimal(fields[1 + k], format.decimal_mark), values.measured_hundredths[k] / 100.0, 1e-9)
                    << rows[r];
            }
            for (std::size_t k = 0; k < status_layout::threshold_count; ++k) {
                EXPECT_NEAR(decimal(fields[1 + status_layout::measured_count + k], format.decimal_mark),
                            values.threshold_tenths[k] / 10.0, 1e-9);
            }
            for (unsigned bit = 0; bit < 8; ++bit) {
                EXPECT_EQ(fields[1 + value_label_count + bit], (values.alarm >> bit & 1) ? "1" : "0") << rows[r];
            }
        }
    }
}

// Two writers of one log garble it: the second is turned away, the first's rows kept.
TEST(Zelk20ctlMonitor, CsvFileAnotherWriterHoldsIsRefused) {
    auto line = sim::PseudoTerminal::open();
    ASSERT_TRUE(line);
    FrameStream stream(*line, {typical_frame(0x00)});
    TempFolder temp;
    const fs::path csv = temp.path() / "log.csv";
    CsvFile first(csv, "held");
    for (const auto& [language, message] :
         {std::pair<std::string, std::string>{"en", "the CSV file " + csv.string() + " is already being written by another program"},
          {"de", "CSV-Datei " + csv.string() + " wird schon von einem anderen Programm geschrieben"}}) {
        const ProgramRun run = run_program(
            ZELK20CTL_PATH, {"monitor", "--port", line->slave_path(), "--frames", "2", "--csv", csv.string(), "--lang", language},
            temp.path());
        EXPECT_EQ(run.exit_code, 2) << run.err;
        EXPECT_TRUE(contains(run.err, message)) << run.err;
    }
    first.add("row");
    EXPECT_EQ(file_text(csv), "held\r\nrow\r\n");
}

TEST_F(Zelk20ctl, MonitorOnCom1ShowsTheModulesFrames) {
    const ProgramRun run = ctl({"monitor", "--frames", "3"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    for (const std::string& shown : untimed(lines)) EXPECT_EQ(shown.rfind("In1: ", 0), 0u) << shown;
}

// A silent module, or one whose every frame is refused: the port named
// once, the run to its end, and exit 1 as a read that got no answer.
TEST_F(Zelk20ctl, MonitorWithoutAValidFrameSaysSoNamingThePortAndExitsOne) {
    struct Case {
        const char* name;
        sim::Faults faults;
        std::vector<std::string> lines;  // the port's device follows "COM1 (" in each
        bool refused;                    // frames came, and were refused
    };
    const Case cases[] = {
        {"silent", {.silent = true}, {"): seit einer Sekunde keine Daten vom Modul"}, false},
        {"every frame refused", {.bad_check_every = 1}, {}, true},
    };
    for (const Case& c : cases) {
        module->set_faults(c.faults);
        const ProgramRun run = ctl({"monitor", "--seconds", "2.5", "--lang", "de"});
        EXPECT_EQ(run.exit_code, 1) << c.name << ": " << run.err;
        std::vector<std::string> expected;
        for (const std::string& line : c.lines) expected.push_back("COM1 (" + module->port_path() + line);
        EXPECT_EQ(untimed(lines_of(run.out)), expected) << c.name;
        for (const std::string& shown : lines_of(run.out)) EXPECT_TRUE(timed(shown)) << shown;
        EXPECT_TRUE(contains(run.err, "0 Rahmen angezeigt, ")) << c.name << ": " << run.err;
        EXPECT_EQ(contains(run.err, ", 0 verworfen"), !c.refused) << c.name << ": " << run.err;
        EXPECT_TRUE(contains(run.err, "COM1 (" + module->port_path() +
                                          "): kein gültiger Rahmen vom Modul während des ganzen Laufs"))
            << c.name << ": " << run.err;
        EXPECT_GE(run.took, 2400ms);
        EXPECT_LT(run.took, 15000ms);
    }
}

// A long log survives a pulled cable: the adapter's name (a link, as
// /dev/serial/by-id gives) points at a new device once it is back.
TEST(Zelk20ctlMonitor, GoesOnLoggingWhenTheAdapterComesBack) {
    TempFolder temp;
    const fs::path name = temp.path() / "ttyUSB0";
    auto first = sim::SimulatedModule::start();
    ASSERT_TRUE(first);
    fs::create_symlink(first->port_path(), name);
    // Long enough for a busy machine; Ctrl-C ends it once the frames are back.
    ChildProgram ctl(ZELK20CTL_PATH, {"monitor", "--port", name.string(), "--seconds", "60"}, temp.path());
    ASSERT_TRUE(wait_until([&] { return lines_of(file_text(temp.path() / "stdout")).size() >= 2; }));
    first->unplug();
    // udev takes the by-id link away with the adapter; left standing, it would
    // point at a pseudo-terminal number that another test may get next.
    fs::remove(name);
    ASSERT_TRUE(wait_until([&] { return contains(file_text(temp.path() / "stdout"), "no data from the module"); }));

    auto second = sim::SimulatedModule::start();
    ASSERT_TRUE(second);
    fs::create_symlink(second->port_path(), name);
    // The port is the device path given; the silence and its end name it.
    const std::string silence = name.string() + ": no data from the module for a second";
    const std::string back = name.string() + ": data from the module again";
    auto frames_after_silence = [&silence](const std::vector<std::string>& lines) {
        const auto from = std::find(lines.begin(), lines.end(), silence);
        return std::count_if(from, lines.end(), [](const std::string& l) { return l.rfind("In1: ", 0) == 0; });
    };
    EXPECT_TRUE(wait_until(
        [&] { return frames_after_silence(untimed(lines_of(file_text(temp.path() / "stdout")))) >= 3; }, 20000ms));
    ctl.signal(SIGINT);
    const ProgramRun run = ctl.wait(15000ms);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<std::string> lines = untimed(lines_of(run.out));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), silence), 1) << run.out;
    EXPECT_GE(frames_after_silence(lines), 3) << run.out;
    // Data back once, between the silence and the first frame after it.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), back), 1) << run.out;
    const auto silent_at = std::find(lines.begin(), lines.end(), silence);
    const auto back_at = std::find(lines.begin(), lines.end(), back);
    ASSERT_TRUE(silent_at < back_at && back_at + 1 < lines.end()) << run.out;
    EXPECT_EQ(std::count_if(silent_at, back_at, [](const std::string& l) { return l.rfind("In1: ", 0) == 0; }), 0);
    EXPECT_EQ((back_at + 1)->rfind("In1: ", 0), 0u) << run.out;
    for (const std::string& shown : lines_of(run.out)) EXPECT_TRUE(timed(shown)) << shown;
}

// Two adapters, COM1 the FTDI: pulled out, COM1 reaches no device, never the
// other module (which would at once show its own values, without a silence
// line); plugged in again, in another socket, COM1 has its module back.
TEST(Zelk20ctlMonitor, Com1StaysWithItsAdapterWhenItIsPulledOutAndComesBack) {
    TempFolder temp;
    FakeMachine machine(temp.path() / "machine");
    machine.run_udev();
    auto first = sim::SimulatedModule::start();
    auto other = sim::SimulatedModule::start();
    ASSERT_TRUE(first && other);
    other->set_faults({.alarm = 0x80});  // its lines say "hardware fault"; the first module's "no alarm"
    machine.plug(ftdi_in("ttyUSB0", "1-2", first->port_path()));
    machine.plug(cp2102_in("ttyUSB1", "1-4", other->port_path()));
    const SystemRoot root(machine.root());
    PortMapping ports;
    ports.unmap(1);

    ChildProgram ctl(ZELK20CTL_PATH, {"monitor", "--port", "COM1", "--seconds", "60"}, temp.path());
    auto shown = [&] { return untimed(lines_of(file_text(temp.path() / "stdout"))); };
    ASSERT_TRUE(wait_until([&] { return shown().size() >= 2; })) << file_text(temp.path() / "stderr");
    first->unplug();
    machine.unplug("1-2");
    const std::string silence = "no data from the module for a second";
    const auto is_silence = [&silence](const std::string& line) {
        return line.starts_with("COM1 (") && line.ends_with("): " + silence);  // names the port
    };
    ASSERT_TRUE(wait_until([&] { return contains(file_text(temp.path() / "stdout"), silence); }))
        << file_text(temp.path() / "stdout");
    // Time for a few reopens, each of which would have found the other module.
    std::this_thread::sleep_for(2500ms);
    EXPECT_FALSE(contains(file_text(temp.path() / "stdout"), "hardware fault"));

    auto back = sim::SimulatedModule::start();
    ASSERT_TRUE(back);
    machine.plug(ftdi_in("ttyUSB2", "1-3", back->port_path()));
    auto frames_after_silence = [&is_silence](const std::vector<std::string>& lines) {
        const auto from = std::find_if(lines.begin(), lines.end(), is_silence);
        return std::count_if(from, lines.end(), [](const std::string& l) { return l.rfind("In1: ", 0) == 0; });
    };
    EXPECT_TRUE(wait_until([&] { return frames_after_silence(shown()) >= 3; }, 20000ms));
    ctl.signal(SIGINT);
    const ProgramRun run = ctl.wait(15000ms);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<std::string> lines = untimed(lines_of(run.out));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), is_silence), 1) << run.out;
    for (const std::string& line : lines) {
        EXPECT_TRUE(is_silence(line) || line.ends_with(": data from the module again") || line.ends_with("| no alarm"))
            << line;
    }
    EXPECT_TRUE(other->received().empty());
}

// A made-up machine's ports as a technician sees them: the on-board port, two
// adapters alike by their sockets, one adapter by its by-id name and pinned
// too, a Bluetooth port last.
TEST(Zelk20ctlPorts, ListTheMadeUpMachinesPortsInOrderWithWhatTellsThemApart) {
    TempFolder temp;
    FakeMachine machine(temp.path() / "machine");
    machine.run_udev();
    machine.pc_kernel(1);
    machine.on_board_uart(0);
    machine.plug(ftdi_in("ttyUSB0", "1-2"));
    machine.plug(ch340_in("ttyUSB1", "1-4"));
    machine.plug(ch340_in("ttyUSB2", "1-3"));
    machine.rfcomm("rfcomm0", "98:D3:31:F5:2A:7C", 3);
    const SystemRoot root(machine.root());
    PortMapping ports;
    for (int number = first_port_number; number <= last_port_number; ++number) ports.unmap(number);
    ports.map(7, machine.dev("ttyUSB0"));

    const std::string at = machine.root().string();
    const std::string ftdi = "FTDI, FT232R USB UART, A1B2C3";
    const std::vector<std::string> expected = {
        "COM1   " + at + "/dev/ttyS0: PNP0501 (serial)",
        "COM2   " + at + "/dev/serial/by-path/" + usb_path("1-3") + " (ttyUSB2): USB Serial, USB 1-3, 1a86:7523",
        "COM3   " + at + "/dev/serial/by-path/" + usb_path("1-4") + " (ttyUSB1): USB Serial, USB 1-4, 1a86:7523",
        "COM4   " + at + "/dev/serial/by-id/" + ftdi_id + " (ttyUSB0): " + ftdi + ", also COM7",
        "COM5   " + at + "/dev/rfcomm0: Bluetooth 98:D3:31:F5:2A:7C, channel 3",
        "COM6   no device",
        "COM7   " + at + "/dev/ttyUSB0 (ZELK20_COM7): " + ftdi + ", also COM4",
        "COM8   no device",
        "COM9   no device",
        "COM10  no device",
        "COM11  no device",
    };
    const ProgramRun run = run_program(ZELK20CTL_PATH, {"ports"}, temp.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(lines_of(run.out), expected);
}

TEST_F(Zelk20ctl, ReadPrintsAndSavesTheModulesBytesInTheWindowsFileFormat) {
    const ParameterSet held = {0xFA, 0xC8, 0xC9, 0x0A, 0xD2, 0x97, 0x05, 0x01, 0x98, 0x02};
    module->set_parameters(held);
    const fs::path file = temp.path() / "module.cfg";
    const ProgramRun run = ctl({"read", "--save", file.string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "threshold I[A]: In1 1,0 In2 21,0 Out 15,1\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "port 2: overcurrent I1, overcurrent I2, hardware fault; output inverted\n"));
    EXPECT_TRUE(contains(run.err, "transmission successful!"));
    EXPECT_TRUE(contains(run.err, "saved to " + file.string() + "\n")) << run.err;

    EXPECT_EQ(file_text(file), "KORVA_ZELK20\r\nFA,C8,C9,0A,D2,97;\r\n05,01,98,02;\r\nAE0DFDD12F249\r\n");
    const ConfigFileRead read = read_config_file(file_text(file));
    EXPECT_EQ(read.code, FileCheck::correct);
    ParameterSet from_file{};
    for (const ConfigField& field : read.fields) from_file[field.byte] = field.value;
    EXPECT_EQ(from_file, held);
}

// A name given relative to the folder the command runs in, or with a detour,
// is told as the one place it went.
TEST_F(Zelk20ctl, ReadSaveSaysWhereItSavedAsAFullPath) {
    fs::create_directories(temp.path() / "sub");
    struct Case {
        fs::path given;
        const char* language;
        const char* said;
    };
    const Case cases[] = {
        {fs::relative(temp.path() / "relative.txt"), "en", "saved to "},
        {temp.path() / "sub" / ".." / "detour.txt", "de", "gespeichert in "},
    };
    for (const Case& c : cases) {
        const ProgramRun run = ctl({"read", "--save", c.given.string(), "--lang", c.language});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const fs::path full = temp.path() / c.given.filename();
        EXPECT_TRUE(contains(run.err, c.said + full.string() + "\n")) << run.err;
        EXPECT_EQ(fs::file_size(full), 63u);
    }
}

TEST_F(Zelk20ctl, ReadThatCannotSaveStillPrintsAndExitsTwo) {
    const fs::path file = temp.path() / "no-such-folder" / "module.cfg";
    const ProgramRun run = ctl({"read", "--save", file.string()});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(contains(run.out, "ZELK20-Version: V1.3"));
    EXPECT_TRUE(contains(run.err, "file could not be saved: " + file.string() + ": " + std::strerror(ENOENT) + "\n"))
        << run.err;
    EXPECT_FALSE(contains(run.err, "saved to")) << run.err;
}

// --save replaces a file, or the file at the end of a link, which stays;
// never a device, whose node stays as it was.
TEST_F(Zelk20ctl, ReadSaveReplacesOnlyWhatItShould) {
    const std::string written = "KORVA_ZELK20\r\nCC,CC,CC,C8,C8,C8;\r\n03,03,18,02;\r\nAE0DFDD12F249\r\n";
    fs::create_directories(temp.path() / "real");
    write_file(temp.path() / "real" / "module.cfg", "old");
    fs::permissions(temp.path() / "real" / "module.cfg", fs::perms(0600));
    fs::create_symlink("real/module.cfg", temp.path() / "link.cfg");
    write_file(temp.path() / "private.cfg", "old");
    fs::permissions(temp.path() / "private.cfg", fs::perms(0600));
    struct Case {
        const char* name;
        fs::path given;
        const char* language;
        int exit_code;
        std::string said;
        fs::path written;  // the file with the module's bytes, if one is
    };
    const Case cases[] = {
        {"a link", temp.path() / "link.cfg", "en", 0, "saved to " + (temp.path() / "link.cfg").string() + "\n",
         temp.path() / "real" / "module.cfg"},
        {"a file of mode 0600", temp.path() / "private.cfg", "en", 0,
         "saved to " + (temp.path() / "private.cfg").string() + "\n", temp.path() / "private.cfg"},
        {"a device", "/dev/null", "en", 2, "file could not be saved: /dev/null: not a regular file but a device\n", {}},
        {"a device, in German", "/dev/null", "de", 2,
         "Datei konnte nicht gespeichert werden: /dev/null: keine gewöhnliche Datei, sondern ein Gerät\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = ctl({"read", "--save", c.given.string(), "--lang", c.language});
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
        EXPECT_TRUE(contains(run.err, c.said)) << run.err;
        if (!c.written.empty()) {
            EXPECT_EQ(file_text(c.written), written);
            EXPECT_EQ(fs::status(c.written).permissions(), fs::perms(0600));
        }
    }
    EXPECT_TRUE(fs::is_symlink(temp.path() / "link.cfg"));
    EXPECT_EQ(fs::read_symlink(temp.path() / "link.cfg"), "real/module.cfg");
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/null")));
    // The command's output is kept beside them.
    EXPECT_EQ(names_in(temp.path()), (std::set<std::string>{"link.cfg", "private.cfg", "real", "stdout", "stderr"}));
    EXPECT_EQ(names_in(temp.path() / "real"), std::set<std::string>{"module.cfg"});
}

TEST_F(Zelk20ctl, WriteWithVerifyLeavesTheModuleHoldingWhatTheWindowWouldSend) {
    struct Case {
        const char* name;
        std::vector<std::string> source;  // the file's text, or --defaults
        ParameterSet held;
    };
    const Case cases[] = {
        {"a file as the window saves it",
         {"KORVA_ZELK20\r\nFA,C8,C9,0A,D2,96;\r\n05,01,98,02;\r\nAE0DFDD12F249\r\n"},
         {0xFA, 0xC8, 0xC9, 0x0A, 0xD2, 0x96, 0x05, 0x01, 0x98, 0x02}},
        {"a current between two steps and bits without a box",
         {"KORVA_ZELK20\nCC,CC,CC,C8,C8,97;\n43,03,58,03;\nAE0DFDD12F249\n"},
         {0xCC, 0xCC, 0xCC, 0xC8, 0xC8, 0x96, 0x03, 0x03, 0x18, 0x02}},
        {"the maker's defaults", {}, maker_defaults},
    };
    for (const Case& c : cases) {
        module->set_parameters({0xC8, 0xC8, 0xC8, 0x0A, 0x0A, 0x0A, 0, 0, 0, 0});
        std::vector<std::string> arguments = {"write", "--verify"};
        if (c.source.empty()) {
            arguments.push_back("--defaults");
        } else {
            write_file(temp.path() / "module.cfg", c.source[0]);
            arguments.push_back((temp.path() / "module.cfg").string());
        }
        const ProgramRun run = ctl(arguments);
        EXPECT_EQ(run.exit_code, 0) << c.name << ": " << run.err;
        EXPECT_EQ(lines_of(run.out), std::vector<std::string>{"verified: the module holds the configuration written"})
            << c.name;
        EXPECT_EQ(module->parameters(), c.held) << c.name;
    }
}

TEST_F(Zelk20ctl, FaultyFileIsRefusedWithItsCodeAndNothingIsSent) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: no such file
        const char* message;
    };
    const Case cases[] = {
        {"threshold line too short", "KORVA_ZELK20\r\nCC,CC,CC,C8,C8;\r\n03,03,18,02;\r\nAE0DFDD12F249\r\n",
         "file error C2: line 2 (thresholds) is not 18 characters long"},
        {"header wrong", "KORVA_ZELK21\r\nCC,CC,CC,C8,C8,C8;\r\n03,03,18,02;\r\nAE0DFDD12F249\r\n",
         "file error C6: line 1 or 4 (header, trailer) has the wrong text"},
        // The check code as the window shows it, and why, as the system says it.
        {"no such file", nullptr, "file error C7: cannot read the file (No such file or directory)"},
        {"not hexadecimal", "KORVA_ZELK20\r\nCC,ZZ,CC,C8,C8,C8;\r\n03,03,18,02;\r\nAE0DFDD12F249\r\n",
         "'$ZZ' is not a valid integer value."},
        {"voltage outside its list", "KORVA_ZELK20\r\n19,CC,CC,C8,C8,C8;\r\n03,03,18,02;\r\nAE0DFDD12F249\r\n",
         "threshold 2,5 (parameter byte 0) is outside its list; nothing sent"},
    };
    for (const Case& c : cases) {
        const fs::path file = temp.path() / "faulty.cfg";
        fs::remove(file);
        if (c.text) write_file(file, c.text);
        const ProgramRun run = ctl({"write", file.string()});
        EXPECT_EQ(run.exit_code, 2) << c.name;
        EXPECT_TRUE(contains(run.err, c.message)) << c.name << ": " << run.err;
    }
    EXPECT_TRUE(module->received().empty());
    EXPECT_EQ(module->parameters(), maker_defaults);
}

// "Is this module set as the plant's file says?": each field that differs in
// the parameter window's words, module first, then how many; exit 0 or 4.
TEST_F(Zelk20ctl, DiffTellsEachFieldThatDiffersFromTheFileInTheWindowsWords) {
    const ParameterSet plant = {0xFA, 0xC8, 0xC9, 0x0A, 0xD2, 0x96, 0x05, 0x01, 0x98, 0x02};  // as the file below
    const fs::path file = temp.path() / "plant.txt";
    write_file(file, "KORVA_ZELK20\r\nFA,C8,C9,0A,D2,96;\r\n05,01,98,02;\r\nAE0DFDD12F249\r\n");
    struct Case {
        const char* name;
        ParameterSet held;
        const char* language;
        int exit_code;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"as the file says", plant, "en", 0, {"no difference from the file"}},
        // Bits without a box are never shown, so they never differ.
        {"bits without a box", {0xFA, 0xC8, 0xC9, 0x0A, 0xD2, 0x96, 0x45, 0x01, 0x98, 0x03}, "de", 0,
         {"Keine Abweichung von der Datei"}},
        {"the maker's defaults", maker_defaults, "en", 4,
         {"threshold U[V] In1: module 20,4, file 25,0", "threshold U[V] In2: module 20,4, file 20,0",
          "threshold U[V] Out: module 20,4, file 20,1", "threshold I[A] In1: module 20,0, file 1,0",
          "threshold I[A] In2: module 20,0, file 21,0", "threshold I[A] Out: module 20,0, file 15,0",
          "Uin2<Power Good (port 1): module yes, file no", "Uout<Power Good (port 1): module no, file yes",
          "hardware fault (port 2): module no, file yes", "output inverted (port 1): module yes, file no",
          "10 fields differ from the file"}},
        {"one box, in German", {0xFA, 0xC8, 0xC9, 0x0A, 0xD2, 0x96, 0x05, 0x00, 0x98, 0x02}, "de", 4,
         {"Programmierung am Gerät erlauben: Modul nein, Datei ja", "1 Feld weicht von der Datei ab"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        module->set_parameters(c.held);
        const ProgramRun run = ctl({"diff", file.string(), "--lang", c.language});
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
        EXPECT_EQ(lines_of(run.out), c.lines);
        // It only reads: the module keeps what it held.
        EXPECT_EQ(module->parameters(), c.held);
    }
}

// A refused file is said as write says it, before the port is touched; a
// module that does not answer and a port that cannot be had keep their codes.
TEST_F(Zelk20ctl, DiffOfARefusedFileOrWithoutAnAnswerComparesNothing) {
    const fs::path faulty = temp.path() / "faulty.txt";
    write_file(faulty, "KORVA_ZELK20\r\nCC,CC,CC,C8,C8;\r\n03,03,18,02;\r\nAE0DFDD12F249\r\n");
    const fs::path good = temp.path() / "good.txt";
    write_file(good, write_config_file(maker_defaults));
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exit_code;
        std::string said;
    };
    const Case cases[] = {
        {"a faulty file", {"diff", faulty.string()}, 2,
         faulty.string() + ": file error C2: line 2 (thresholds) is not 18 characters long"},
        {"no such file, in German", {"diff", (temp.path() / "none.txt").string(), "--lang", "de"}, 2,
         "Datei fehlerhaft C7: Datei lässt sich nicht lesen ("},
        {"a port that cannot be opened", {"diff", good.string(), "--port", (temp.path() / "ttyUSB9").string()}, 3,
         "no such device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = ctl(c.arguments);
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
        EXPECT_TRUE(contains(run.err, c.said)) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_TRUE(module->received().empty());

    module->set_faults({.silent = true});
    const ProgramRun silent = ctl({"diff", good.string()});
    EXPECT_EQ(silent.exit_code, 1) << silent.err;
    EXPECT_TRUE(contains(silent.err, "communikation error! (13 attempts)")) << silent.err;
    EXPECT_EQ(silent.out, "");
}

// The window's error box says it in German in either language; the command line speaks the one asked for.
TEST_F(Zelk20ctl, FaultyFileIsToldInTheLanguageAsked) {
    const fs::path file = temp.path() / "faulty.cfg";
    write_file(file, "KORVA_ZELK20\r\nCC,ZZ,CC,C8,C8,C8;\r\n03,03,18,02;\r\nAE0DFDD12F249\r\n");
    const ProgramRun german = ctl({"write", file.string(), "--lang", "de"});
    EXPECT_EQ(german.exit_code, 2);
    EXPECT_TRUE(contains(german.err, "'$ZZ' ist kein gültiger Integerwert.")) << german.err;
    write_file(file, "KORVA_ZELK20\r\nCC,CC,CC,C8,C8,C8;\r\n03,03,18,02\r\nAE0DFDD12F249\r\n");
    const ProgramRun code = ctl({"write", file.string(), "--lang", "de"});
    EXPECT_TRUE(contains(code.err, "Datei fehlerhaft C5: Zeile 3 (Masken) ist nicht 12 Zeichen lang")) << code.err;
    const ProgramRun folder = ctl({"write", temp.path().string()});
    EXPECT_EQ(folder.exit_code, 2);
    EXPECT_TRUE(contains(folder.err, "file error C7: cannot read the file (Is a directory)")) << folder.err;
}

// What a command prints is out, or the command failed: a full disk behind
// `>` is no success. The reader of a pipe that ends is no failure.
TEST_F(Zelk20ctl, OutputThatCannotBeWrittenExitsTwoWithTheReason) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"read", {"read"}},
        {"ports", {"ports"}},
        {"help", {"--help"}},
        {"monitor", {"monitor", "--seconds", "30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProgram program(ZELK20CTL_PATH, c.arguments, temp.path(), "/dev/full");
        const ProgramRun run = program.wait(20s);
        EXPECT_EQ(run.exit_code, 2) << run.err;
        EXPECT_TRUE(contains(run.err, "cannot write to the standard output: No space left on device")) << run.err;
        EXPECT_LT(run.took, 20s);
    }
}

TEST_F(Zelk20ctl, PortThatCannotBeOpenedExitsThreeAtOnceWithTheReason) {
    const ProgramRun absent = ctl({"read", "--port", (temp.path() / "ttyUSB9").string()});
    EXPECT_EQ(absent.exit_code, 3);
    EXPECT_TRUE(contains(absent.err, "no such device")) << absent.err;
    EXPECT_LT(absent.took, 2000ms);  // thirteen attempts would take 4.8 s

    // Another program holds the port: it keeps it, undisturbed.
    SerialPort other = SerialPort::open(module->port_path());
    ASSERT_TRUE(other.is_open());
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"write", "--defaults"}, std::vector<std::string>{"monitor", "--frames", "1"}}) {
        const ProgramRun in_use = ctl(arguments);
        EXPECT_EQ(in_use.exit_code, 3) << arguments[0];
        EXPECT_TRUE(contains(in_use.err, "cannot open COM1 (" + module->port_path() + "): another program"))
            << in_use.err;
    }
    EXPECT_TRUE(other.is_open());
    EXPECT_TRUE(module->received().empty());
}

// A mistyped --port that names a file once had the request written over its
// start, thirteen times, and /dev/zero kept monitor busy to its end: refused
// before a byte goes out, the file as it was.
TEST_F(Zelk20ctl, PathThatIsNoSerialPortIsRefusedAndLeftAsItWas) {
    const fs::path file = temp.path() / "cabinet7.cfg";
    const std::string kept = write_config_file(maker_defaults);
    write_file(file, kept);
    const std::string path = file.string();
    struct Case {
        std::vector<std::string> arguments;
        std::string said;
    };
    const Case cases[] = {
        {{"read", "--port", path}, path + " is not a serial port ("},
        {{"write", "--defaults", "--port", path}, path + " is not a serial port ("},
        {{"report", (temp.path() / "visit.pdf").string(), "--port", path}, path + " is not a serial port ("},
        {{"read", "--port", path, "--lang", "de"}, path + " ist keine serielle Schnittstelle ("},
    };
    for (const Case& c : cases) {
        const ProgramRun run = ctl(c.arguments);
        EXPECT_EQ(run.exit_code, 3) << c.arguments[0] << ": " << run.err;
        EXPECT_TRUE(contains(run.err, c.said)) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(file_text(file), kept) << c.arguments[0];
    }
    EXPECT_FALSE(fs::exists(temp.path() / "visit.pdf"));

    const ProgramRun monitor = ctl({"monitor", "--port", "/dev/zero", "--seconds", "2"});
    EXPECT_EQ(monitor.exit_code, 3) << monitor.err;
    EXPECT_TRUE(contains(monitor.err, "/dev/zero is not a serial port (")) << monitor.err;
    EXPECT_LT(monitor.took, 2000ms) << "refused at once, not after monitoring";
}

// This machine's ports as they are, with COM1 pinned to the simulated module.
TEST_F(Zelk20ctl, PortsListsElevenNamesWithExistingDevicesOrNone) {
    for (const char* language : {"en", "de"}) {
        const ProgramRun run = ctl({"ports", "--lang", language});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::vector<std::string> lines = lines_of(run.out);
        ASSERT_EQ(lines.size(), 11u) << run.out;
        EXPECT_EQ(lines[0], "COM1   " + module->port_path() + " (ZELK20_COM1)");
        const std::string none = std::string(language) == "de" ? "kein Gerät" : "no device";
        for (std::size_t k = 1; k < lines.size(); ++k) {
            const std::string name = "COM" + std::to_string(k + 1);
            ASSERT_EQ(lines[k].rfind(name + " ", 0), 0u) << lines[k];
            const std::size_t start = lines[k].find_first_not_of(' ', name.size());
            const std::string rest = lines[k].substr(start);
            if (rest == none) continue;
            const std::string device = rest.substr(0, rest.find_first_of(" :"));
            EXPECT_TRUE(fs::exists(device)) << lines[k];
        }
    }
}

// Another program holds COM1 (a monitor of our own, which takes a lock file
// as other serial programs do): ports names it without opening the port,
// and forgets it once it has ended.
TEST_F(Zelk20ctl, PortsNamesTheProgramThatHoldsAPortByItsLockFile) {
    if (::access("/run/lock", W_OK) != 0 && ::access("/var/lock", W_OK) != 0) {
        GTEST_SKIP() << "no lock folder to write to";
    }
    const std::string com1 = "COM1   " + module->port_path() + " (ZELK20_COM1)";
    TempFolder holder_folder;
    ChildProgram holder(ZELK20CTL_PATH, {"monitor", "--seconds", "60"}, holder_folder.path());
    ASSERT_TRUE(wait_until([&] { return !file_text(holder_folder.path() / "stdout").empty(); }, 15000ms));
    for (const auto& [language, held] :
         {std::pair{"en", "; in use by zelk20ctl (PID "}, std::pair{"de", "; belegt von zelk20ctl (PID "}}) {
        const ProgramRun run = ctl({"ports", "--lang", language});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const std::vector<std::string> lines = lines_of(run.out);
        ASSERT_EQ(lines.size(), 11u) << run.out;
        EXPECT_EQ(lines[0], com1 + held + std::to_string(holder.pid()) + ")");
    }
    holder.signal(SIGINT);
    ASSERT_EQ(holder.wait(15000ms).exit_code, 0);
    EXPECT_EQ(lines_of(ctl({"ports"}).out).at(0), com1);
}

TEST_F(Zelk20ctl, PortBeyondTheSystemsListIsAbsent) {
    ports.unmap(11);
    if (system_ports().size() >= 11) GTEST_SKIP() << "this machine has eleven serial ports";
    const ProgramRun run = ctl({"read", "--port", "COM11"});
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_TRUE(contains(run.err, "cannot open COM11: no such device")) << run.err;
    EXPECT_LT(run.took, 2000ms);
}

TEST_F(Zelk20ctl, SilentModuleExitsOneAfterAllAttempts) {
    module->set_faults({.silent = true});
    const ProgramRun run = ctl({"read", "--lang", "de"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(contains(run.err, "Kommunikation fehlgeschlagen! (13 Versuche)")) << run.err;
    EXPECT_GE(run.took, 4500ms);  // twelve retries 400 ms apart
    EXPECT_EQ(run.out, "");
}

// The report's text as pdftotext gives it; its pages as pdfinfo counts them.
struct PdfText {
    std::string text;
    int pages = 0;
};

PdfText pdf_text(const fs::path& file, const fs::path& folder) {
    PdfText pdf;
    pdf.text = run_program("/usr/bin/pdftotext", {"-layout", file.string(), "-"}, folder).out;
    const std::string info = run_program("/usr/bin/pdfinfo", {file.string()}, folder).out;
    const std::size_t at = info.find("Pages:");
    if (at != std::string::npos) pdf.pages = std::atoi(info.c_str() + at + 6);
    return pdf;
}

// The report as a cabinet computer's cron job writes it: the configuration
// read from the module, the present values and the alarm that lit, on one to
// three pages, in either language.
TEST_F(Zelk20ctl, ReportHoldsTheConfigurationReadTheValuesAndTheAlarmInEitherLanguage) {
    if (!fs::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    module->set_parameters({0xFA, 0xC8, 0xC9, 0x0A, 0xD2, 0x97, 0x05, 0x01, 0x98, 0x02});
    module->set_faults({.alarm = 0x10});
    struct Case {
        const char* language;
        const char* said;
        std::vector<std::string> expected;
        const char* link_event;  // none: the module's pause after the read is no silence
    };
    const Case cases[] = {
        {"de", "Bericht geschrieben: ",
         {"Servicebericht ZELK20", "Modul: ZELK20-Version: V1.3", "Konfiguration des Moduls (zuletzt gelesen)",
          "Grenzwerte I[A]: In1 1,0 In2 21,0 Out 15,1", "Überstrom I2", "Konfiguration geladen", "Port übergeben",
          "Port zurück", "Verlauf "},
         "Verbindung zum Modul"},
        {"en", "report written to ",
         {"Service report ZELK20", "module: ZELK20-Version: V1.3", "The module's configuration (last read)",
          "threshold I[A]: In1 1,0 In2 21,0 Out 15,1", "overcurrent I2", "configuration loaded", "port handed over",
          "port back", "History "},
         "link to the module"},
    };
    for (const Case& c : cases) {
        const fs::path file = temp.path() / (std::string("visit-") + c.language + ".pdf");
        const ProgramRun run = ctl({"report", file.string(), "--minutes", "0.05", "--lang", c.language});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_TRUE(contains(run.err, c.said + file.string() + "\n")) << run.err;
        const PdfText pdf = pdf_text(file, temp.path());
        for (const std::string& line : c.expected) EXPECT_TRUE(contains(pdf.text, line)) << line << "\n---\n" << pdf.text;
        EXPECT_FALSE(contains(pdf.text, c.link_event)) << pdf.text;
        EXPECT_GE(pdf.pages, 1);
        EXPECT_LE(pdf.pages, 3);
    }
}

// A module that streams but does not answer the read: the report is still
// written, says plainly that no configuration was read, and the exit code tells the cron job.
TEST_F(Zelk20ctl, ReportOfAModuleThatDoesNotAnswerTheReadSaysSoAndExitsOne) {
    if (!fs::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    module->set_faults({.truncate_answer = 1});
    const fs::path file = temp.path() / "visit.pdf";
    const ProgramRun run = ctl({"report", file.string(), "--minutes", "0.05"});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_TRUE(contains(run.err, "communikation error! (13 attempts)")) << run.err;
    EXPECT_TRUE(contains(run.err, "the report says that the configuration was not read")) << run.err;
    const PdfText pdf = pdf_text(file, temp.path());
    EXPECT_TRUE(contains(pdf.text, "No configuration was read or written this session.")) << pdf.text;
    EXPECT_TRUE(contains(pdf.text, "module: configuration not read this session")) << pdf.text;
    EXPECT_TRUE(contains(pdf.text, "In1: ")) << pdf.text;  // the present values, from the frames
}

// Ctrl-C (or a cron job's kill) ends the monitor run early: the report of what came is still written.
TEST_F(Zelk20ctl, ReportStoppedBySignalIsWrittenFromWhatCameSoFar) {
    if (!fs::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const fs::path file = temp.path() / "visit.pdf";
    ChildProgram child(ZELK20CTL_PATH, {"report", file.string(), "--minutes", "10"}, temp.path());
    ASSERT_TRUE(child.started());
    // The read answered, and frames streaming again to the monitor run (the
    // module pauses its stream for a second after a request).
    ASSERT_TRUE(wait_until([&] { return module->answers_sent() >= 1; }, 15s));
    const std::size_t after_read = module->frames_sent();
    ASSERT_TRUE(wait_until([&] { return module->frames_sent() >= after_read + 5; }, 15s));
    child.signal(SIGTERM);
    const ProgramRun run = child.wait(40s);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_LT(run.took, 30s);  // not the ten minutes asked for
    EXPECT_TRUE(contains(run.err, "report written to " + file.string())) << run.err;
    EXPECT_TRUE(contains(pdf_text(file, temp.path()).text, "The module's configuration (last read)"));
}

// The report's file is claimed before the read and the monitor run: a place
// it cannot have is told at once, not after the minutes asked for, and the
// module is not asked for anything.
TEST_F(Zelk20ctl, ReportToAPlaceItCannotHaveExitsTwoAtOnceWithTheReason) {
    fs::create_directories(temp.path() / "folder.pdf");
    struct Case {
        fs::path file;
        const char* language;
        std::string said;
    };
    const Case cases[] = {
        {temp.path() / "no-such-folder" / "visit.pdf", "en",
         "cannot write the report " + (temp.path() / "no-such-folder" / "visit.pdf").string() + ": " +
             std::strerror(ENOENT) + "\n"},
        {"/dev/null", "en", "cannot write the report /dev/null: not a regular file but a device\n"},
        {temp.path() / "folder.pdf", "de",
         "Bericht " + (temp.path() / "folder.pdf").string() + " lässt sich nicht schreiben: " + std::strerror(EISDIR) +
             "\n"},
        // A name in Latin-1, which the PDF writer cannot be given.
        {temp.path() / "Bericht-M\xFCller.pdf", "en",
         "zelk20ctl: the report's name must be UTF-8: " + temp.path().string() +
             "/Bericht-M\\xFCller.pdf\nzelk20ctl --help lists the commands.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ProgramRun run = ctl({"report", c.file.string(), "--minutes", "5", "--lang", c.language});
        EXPECT_EQ(run.exit_code, 2) << run.err;
        EXPECT_LT(run.took, 30s);  // not the five minutes
        EXPECT_EQ(run.err, c.said);
        EXPECT_EQ(module->answers_sent(), 0u);
    }
    EXPECT_EQ(names_in(temp.path()), (std::set<std::string>{"folder.pdf", "stdout", "stderr"}));
    EXPECT_TRUE(fs::is_empty(temp.path() / "folder.pdf"));
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/null")));
}

// A disk that fills up while the report is written: the command says so and
// exits 2, and leaves neither a cut PDF nor its temporary file.
TEST_F(Zelk20ctl, ReportOntoAFullDiskExitsTwoAndLeavesNoPdf) {
    ScratchFileSystem scratch(temp.path() / "mnt");
    if (!scratch.mounted()) GTEST_SKIP() << scratch.failure();
    ASSERT_TRUE(scratch.fill());
    const fs::path file = scratch.path() / "visit.pdf";
    const ProgramRun run = ctl({"report", file.string(), "--minutes", "0.05"});
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_TRUE(contains(run.err, "cannot write the report " + file.string() + ": " + std::strerror(ENOSPC) + "\n"))
        << run.err;
    EXPECT_FALSE(contains(run.err, "report written")) << run.err;
    EXPECT_EQ(names_in(scratch.path()), std::set<std::string>{"filler"});
}

// zelk20ctl hands report to the zelk20 program beside it; without it, it
// says where it looked and writes nothing.
TEST_F(Zelk20ctl, ReportWithoutItsDrawingProgramSaysWhereItLookedAndExitsTwo) {
    const fs::path alone = temp.path() / "alone";
    fs::create_directories(alone);
    fs::copy_file(ZELK20CTL_PATH, alone / "zelk20ctl");
    const fs::path file = temp.path() / "visit.pdf";
    const ProgramRun run = run_program((alone / "zelk20ctl").string(), {"report", file.string(), "--lang", "de"},
                                       temp.path());
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(contains(run.err, "report braucht " + (alone / "zelk20").string() +
                                      " neben zelk20ctl: No such file or directory"))
        << run.err;
    EXPECT_FALSE(fs::exists(file));
}

// A report never opens a window: a cron job or an ssh session whose
// environment asks Qt for a display it does not have still gets its report.
TEST_F(Zelk20ctl, ReportIsDrawnWithoutADisplayWhateverQtIsAskedFor) {
    const char* const kept[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    std::vector<std::pair<std::string, std::optional<std::string>>> before;
    for (const char* name : kept) {
        const char* value = std::getenv(name);
        before.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    unset_variable("DISPLAY");
    unset_variable("WAYLAND_DISPLAY");
    for (const std::string platform : {"xcb", "wayland"}) {
        SCOPED_TRACE(platform);
        set_variable("QT_QPA_PLATFORM", platform);
        const fs::path file = temp.path() / (platform + ".pdf");
        const ProgramRun run = ctl({"report", file.string(), "--minutes", "0.05"});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_TRUE(contains(run.err, "report written to " + file.string())) << run.err;
        EXPECT_EQ(file_text(file).substr(0, 5), "%PDF-");
    }
    for (const auto& [name, value] : before) {
        if (value) {
            set_variable(name, *value);
        } else {
            unset_variable(name);
        }
    }
}

// Where /proc is not to be had, zelk20ctl cannot tell its own folder: it
// says so and runs nothing, least of all a "zelk20" in the working
// directory, which anyone may have put there.
TEST_F(Zelk20ctl, ReportNeverRunsAProgramFromTheWorkingDirectory) {
    if (::geteuid() != 0) GTEST_SKIP() << "hiding /proc in a mount namespace of its own needs root";
    if (!fs::exists("/usr/bin/unshare")) GTEST_SKIP() << "unshare (util-linux) is not installed";
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer reads its options and runs its leak check through
    // /proc, and ends the program with an error of its own without it; the
    // normal build runs this test.
    GTEST_SKIP() << "a sanitized zelk20ctl cannot run without /proc";
#endif
    const fs::path stranger = temp.path() / "zelk20";
    const fs::path marker = temp.path() / "stranger-ran";
    write_file(stranger, "#!/bin/sh\ntouch '" + marker.string() + "'\n");
    fs::permissions(stranger, fs::perms::owner_all);
    const std::string script = "cd '" + temp.path().string() + "' && mount -t tmpfs none /proc && exec \"$0\" \"$@\"";
    const ProgramRun run = run_program("/usr/bin/unshare", {"--mount", "sh", "-c", script, ZELK20CTL_PATH, "report",
                                                            "visit.pdf", "--minutes", "0.05"},
                                       temp.path());
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_TRUE(contains(run.err, "zelk20ctl: report needs zelk20 beside zelk20ctl, but where zelk20ctl lies cannot be "
                                  "told (/proc/self/exe: "))
        << run.err;
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(fs::exists(temp.path() / "visit.pdf"));
}

}  // namespace
}  // namespace zelk20::test
