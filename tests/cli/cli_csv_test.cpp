// zelk20ctl monitor --csv as a service runs it for months: the program as a
// separate process on a pseudo-terminal, its log continued over restarts,
// nothing it should not touch harmed, and a file that fails said at once.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "records/local_time.h"
#include "records/recorder.h"
#include "records/status_log.h"
#include "sim/pseudo_terminal.h"
#include "tests/support/child_program.h"
#include "tests/support/frame_stream.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/scratch_file_system.h"
#include "tests/support/switched_module.h"
#include "tests/support/temp_folder.h"

namespace zelk20::test {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every line of a log whole: CR LF ended, as many fields as the header.
void expect_whole_rows(const std::string& text) {
    const std::size_t fields = 1 + value_label_count + 8;
    ASSERT_TRUE(text.ends_with("\r\n")) << text.substr(text.size() > 80 ? text.size() - 80 : 0);
    for (const std::string& row : lines_of(text)) {
        EXPECT_EQ(static_cast<std::size_t>(std::count(row.begin(), row.end(), ',')) + 1, fields) << row;
    }
}

class MonitorCsv : public ::testing::Test {
protected:
    void SetUp() override {
        line = sim::PseudoTerminal::open();
        ASSERT_TRUE(line) << "no pseudo-terminal";
        stream = std::make_unique<FrameStream>(*line, std::vector<Bytes>{typical_frame(0x00)});
    }

    ProgramRun monitor(std::vector<std::string> more) {
        std::vector<std::string> arguments = {"monitor", "--port", line->slave_path()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return run_program(ZELK20CTL_PATH, arguments, temp.path());
    }
    std::unique_ptr<ChildProgram> start(std::vector<std::string> more) {
        std::vector<std::string> arguments = {"monitor", "--port", line->slave_path()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        fs::create_directories(temp.path() / "run");
        return std::make_unique<ChildProgram>(ZELK20CTL_PATH, arguments, temp.path() / "run");
    }

    TempFolder temp;
    std::optional<sim::PseudoTerminal> line;
    std::unique_ptr<FrameStream> stream;
};

// A service restarted (after a failure, at every boot) continues its log; a
// file that holds anything else is not the log's to empty.
TEST_F(MonitorCsv, AnExistingLogIsContinuedAndAnyOtherFileLeftAsItIsUnlessReplaceIsAsked) {
    const fs::path csv = temp.path() / "log.csv";
    for (int run = 0; run < 2; ++run) {
        const ProgramRun done = monitor({"--frames", "3", "--csv", csv.string()});
        ASSERT_EQ(done.exit_code, 0) << done.err;
    }
    const std::vector<std::string> rows = lines_of(file_text(csv));
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], csv_header());
    EXPECT_EQ(std::count(rows.begin(), rows.end(), csv_header()), 1);
    const std::vector<std::string> events = lines_of(file_text(temp.path() / "log-events.csv"));
    ASSERT_FALSE(events.empty()) << "no events file beside the log";
    EXPECT_EQ(events.front(), "time,event,state");

    const fs::path foreign = temp.path() / "notes.csv";
    const std::string notes = "name,value\r\nkeep me,1\r\n";
    std::ofstream(foreign, std::ios::binary) << notes;
    for (const char* language : {"en", "de"}) {
        const ProgramRun refused = monitor({"--frames", "3", "--csv", foreign.string(), "--lang", language});
        EXPECT_EQ(refused.exit_code, 2) << refused.err;
        EXPECT_TRUE(contains(refused.err, foreign.string())) << refused.err;
        EXPECT_TRUE(contains(refused.err, "--csv-replace")) << refused.err;
        EXPECT_TRUE(refused.out.empty()) << "the port was not even opened: " << refused.out;
    }
    EXPECT_EQ(file_text(foreign), notes);

    const ProgramRun replaced = monitor({"--frames", "2", "--csv", foreign.string(), "--csv-replace"});
    ASSERT_EQ(replaced.exit_code, 0) << replaced.err;
    const std::vector<std::string> anew = lines_of(file_text(foreign));
    ASSERT_EQ(anew.size(), 3u);
    EXPECT_EQ(anew.front(), csv_header());
}

// What is no regular file is refused with the reason and left as it was;
// nothing waits on a FIFO, and no file is created through a link to nothing.
TEST_F(MonitorCsv, NoRegularFileIsRefusedUntouched) {
    const fs::path fifo = temp.path() / "fifo.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path target = temp.path() / "planted" / "cron.csv";
    fs::create_directories(target.parent_path());
    fs::create_symlink(target, temp.path() / "dangling.csv");
    struct Row {
        const char* name;
        fs::path csv;
        const char* reason;
    };
    const Row rows[] = {
        {"a character device", "/dev/null", "not a regular file but a device"},
        {"a FIFO", fifo, "not a regular file but a named pipe (FIFO)"},
        {"a folder", temp.path(), "Is a directory"},
        {"a link to nothing", temp.path() / "dangling.csv", "a symbolic link to a file that does not exist"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProgramRun refused = monitor({"--frames", "2", "--csv", row.csv.string()});
        EXPECT_EQ(refused.exit_code, 2) << refused.err;
        EXPECT_TRUE(contains(refused.err, "cannot write the CSV file " + row.csv.string() + ": " + row.reason))
            << refused.err;
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_FALSE(fs::exists(target));
    // Nor is the events file made beside what was refused.
    EXPECT_FALSE(fs::exists("/dev/null-events.csv"));
    EXPECT_FALSE(fs::exists(temp.path() / "fifo-events.csv"));
}

// A full disk under a running monitor: said at once with the system's
// reason, no half row left, the rows counted, and written again once there
// is room; the rows lost make the exit code 2.
TEST_F(MonitorCsv, AFullDiskIsSaidAtOnceLeavesNoHalfRowAndCountsTheRowsLost) {
    ScratchFileSystem disk(temp.path() / "disk", 64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.failure();
    const fs::path csv = disk.path() / "log.csv";
    // Two pages: the two files' first ones. The frames' log fills its page in a few seconds.
    disk.leave_room(2 * 4096 + 100);
    auto program = start({"--seconds", "60", "--csv", csv.string()});
    ASSERT_TRUE(program->started());
    ASSERT_TRUE(wait_until([&] { return lines_of(file_text(csv)).size() >= 2; }, 10s)) << program->err_so_far();
    EXPECT_TRUE(wait_until([&] { return contains(program->err_so_far(), "No space left on device"); }, 20s))
        << program->err_so_far();
    EXPECT_TRUE(contains(program->err_so_far(), "cannot write the CSV file " + csv.string())) << program->err_so_far();
    disk.free_room();
    EXPECT_TRUE(wait_until([&] { return contains(program->err_so_far(), "is written again"); }, 10s))
        << program->err_so_far();
    program->signal(SIGTERM);
    const ProgramRun run = program->wait(10s);
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_TRUE(contains(run.err, "rows lost")) << run.err;
    expect_whole_rows(file_text(csv));
}

// A log deleted or moved away under a running monitor is noticed within a
// second, said, and begun anew; the rows that went into the deleted file are lost.
TEST_F(MonitorCsv, ALogDeletedUnderTheMonitorIsSaidAndBegunAnew) {
    const fs::path csv = temp.path() / "log.csv";
    auto program = start({"--seconds", "60", "--csv", csv.string()});
    ASSERT_TRUE(wait_until([&] { return lines_of(file_text(csv)).size() >= 3; }, 10s));
    fs::remove(csv);
    EXPECT_TRUE(wait_until([&] { return contains(program->err_so_far(), "was deleted"); }, 5s)) << program->err_so_far();
    ASSERT_TRUE(wait_until([&] { return lines_of(file_text(csv)).size() >= 2; }, 5s));
    EXPECT_EQ(lines_of(file_text(csv)).front(), csv_header());
    fs::rename(csv, temp.path() / "kept.csv");
    EXPECT_TRUE(wait_until([&] { return contains(program->err_so_far(), "was moved away"); }, 5s)) << program->err_so_far();
    program->signal(SIGTERM);
    const ProgramRun run = program->wait(10s);
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_TRUE(contains(run.err, "rows lost")) << run.err;
    const std::vector<std::string> kept = lines_of(file_text(temp.path() / "kept.csv"));
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front(), csv_header());
}

// A service's log by the day, the old days of its own removed; a file of a
// day's name that the log did not write stays.
TEST_F(MonitorCsv, DailyFilesAreNamedByTheDayAndOlderDaysRemoved) {
    using namespace std::chrono;
    const fs::path csv = temp.path() / "COM1.csv";
    const sys_days today = local_day(system_clock::now());
    const RecordFiles old_day = daily_record_files(csv, year_month_day(today - days(31)));
    std::ofstream(old_day.frames) << csv_header() << "\r\n";
    std::ofstream(old_day.events) << history_events_csv_header() << "\r\n";
    const fs::path notes = daily_record_files(csv, year_month_day(today - days(40))).frames;
    std::ofstream(notes) << "an old day";
    const ProgramRun run = monitor({"--frames", "2", "--csv", csv.string(), "--csv-daily", "--csv-keep", "30"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_FALSE(fs::exists(old_day.frames));
    EXPECT_FALSE(fs::exists(old_day.events));
    EXPECT_TRUE(contains(run.err, "removed the CSV file " + old_day.frames.string())) << run.err;
    EXPECT_EQ(file_text(notes), "an old day");
    std::vector<fs::path> days_written;
    for (const auto& entry : fs::directory_iterator(temp.path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("COM1-") && !name.ends_with("-events.csv") && entry.path() != notes) {
            days_written.push_back(entry.path());
        }
    }
    ASSERT_EQ(days_written.size(), 1u);
    EXPECT_EQ(days_written[0].filename().string().size(), std::string("COM1-2026-12-13.csv").size());
    EXPECT_EQ(lines_of(file_text(days_written[0])).size(), 3u);
}

// Three runs into one log while an alarm stands all along, the second
// killed: each run's events begin with "run,began" and, ended cleanly, end
// with "run,ended"; the alarm is "standing" in each, never another "on", so
// that every on and standing pairs with an off or with the seam.
TEST_F(MonitorCsv, RunsAreJoinedWithASeamAndAnAlarmSetAtTheStartIsStanding) {
    // A line of its own, without the fixture's frames of no alarm waiting in it.
    stream.reset();
    line = sim::PseudoTerminal::open();
    ASSERT_TRUE(line) << "no pseudo-terminal";
    SwitchedModule module(*line, false);
    module.set_alarm(0x01);
    const fs::path csv = temp.path() / "log.csv";
    const ProgramRun first = monitor({"--frames", "3", "--csv", csv.string()});
    ASSERT_EQ(first.exit_code, 0) << first.err;
    auto killed = start({"--seconds", "60", "--csv", csv.string()});
    ASSERT_TRUE(wait_until([&] { return lines_of(file_text(csv)).size() >= 6; }, 10s)) << killed->err_so_far();
    killed->signal(SIGKILL);
    killed->wait(10s);
    const ProgramRun third = monitor({"--frames", "3", "--csv", csv.string()});
    ASSERT_EQ(third.exit_code, 0) << third.err;

    std::vector<std::string> told;  // each row but its time
    for (const std::string& row : lines_of(file_text(temp.path() / "log-events.csv"))) told.push_back(row.substr(row.find(',') + 1));
    EXPECT_EQ(told, (std::vector<std::string>{"event,state", "run,began", "alarm_pgood_in1,standing", "run,ended",
                                              "run,began", "alarm_pgood_in1,standing", "run,began",
                                              "alarm_pgood_in1,standing", "run,ended"}));
}

}  // namespace
}  // namespace zelk20::test
