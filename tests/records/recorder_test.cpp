// The recording's two files as the history window and zelk20ctl monitor
// --csv both write them: begun together or not at all, watched while they
// are written, one pair a day for a service with the old days removed.
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/recorder.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frames.h"

namespace zelk20 {
namespace {

using namespace std::chrono;

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(Recorder, TheEventsFileLiesBesideTheFramesFile) {
    EXPECT_EQ(record_files("/var/log/cab7.csv"), (RecordFiles{"/var/log/cab7.csv", "/var/log/cab7-events.csv"}));
    EXPECT_EQ(record_files("log"), (RecordFiles{"log", "log-events.csv"}));
    EXPECT_EQ(daily_record_files("/var/lib/m/COM1.csv", 2026y / December / 13d),
              (RecordFiles{"/var/lib/m/COM1-2026-12-13.csv", "/var/lib/m/COM1-2026-12-13-events.csv"}));
}

// Neither file is emptied or begun while the other cannot be had: a recording
// refused leaves both as they were.
TEST(Recorder, NothingIsEmptiedUnlessBothFilesCanBeHad) {
    test::TempFolder temp;
    const RecordFiles files = record_files(temp.path() / "log.csv");
    const std::string frames_before = csv_header() + "\r\n" + "2026-12-13T10:00:00.000+01:00,held\r\n";
    struct Row {
        const char* name;
        std::string events;  // the events file's bytes
        bool events_locked;
        LogFile::Start start;
        LogProblem problem;
    };
    const Row rows[] = {
        {"events file of another log, appending", "other\r\n", false, LogFile::Start::append, LogProblem::header_differs},
        {"events file held by another writer, replacing", "", true, LogFile::Start::replace, LogProblem::in_use},
        {"events file held by another writer, appending", "", true, LogFile::Start::append, LogProblem::in_use},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::ofstream(files.frames, std::ios::binary | std::ios::trunc) << frames_before;
        std::ofstream(files.events, std::ios::binary | std::ios::trunc) << row.events;
        std::optional<CsvFile> holder;
        if (row.events_locked) holder.emplace(CsvFile::held(files.events, "x", CsvFormat::plain));
        Recorder recorder(files, CsvFormat::plain);
        const std::optional<RecordFailure> failure = recorder.start(row.start);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->file, files.events);
        EXPECT_EQ(failure->problem, row.problem);
        EXPECT_FALSE(recorder.running());
        EXPECT_EQ(file_bytes(files.frames), frames_before);
        EXPECT_EQ(file_bytes(files.events), row.events);
    }
    // A frames' log the refused start made is taken away again.
    std::filesystem::remove(files.frames);
    const CsvFile holder = CsvFile::held(files.events, "x", CsvFormat::plain);
    Recorder recorder(files, CsvFormat::plain);
    ASSERT_TRUE(recorder.start(LogFile::Start::replace));
    EXPECT_FALSE(std::filesystem::exists(files.frames));
}

TEST(Recorder, ContinuesBothFilesAfterTheirHeadersAndWatchesThem) {
    test::TempFolder temp;
    const RecordFiles files = record_files(temp.path() / "log.csv");
    const StatusValues values = accepted_status_values(test::typical_frame(0x01)).value();
    const auto at = system_clock::now();
    const HistoryEvent alarm{.time = at, .subject = HistorySubject::alarm, .lamp = 0, .on = true};
    for (int run = 0; run < 2; ++run) {
        Recorder recorder(files, CsvFormat::plain);
        ASSERT_FALSE(recorder.start(LogFile::Start::append));
        EXPECT_FALSE(recorder.add(at, values));
        EXPECT_FALSE(recorder.add(std::vector{alarm}));
        EXPECT_FALSE(recorder.check_place());
    }
    EXPECT_EQ(file_bytes(files.frames), csv_header() + "\r\n" + csv_row(at, values) + "\r\n" + csv_row(at, values) + "\r\n");
    EXPECT_EQ(file_bytes(files.events),
              history_events_csv_header() + "\r\n" + csv_row(alarm) + "\r\n" + csv_row(alarm) + "\r\n");

    // Deleted while written: the rows since the last look went into nothing.
    Recorder recorder(files, CsvFormat::plain);
    ASSERT_FALSE(recorder.start(LogFile::Start::replace));
    recorder.add(at, values);
    EXPECT_FALSE(recorder.check_place());
    recorder.add(at, values);
    recorder.add(at, values);
    std::filesystem::remove(files.frames);
    const std::optional<RecordFailure> deleted = recorder.check_place();
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->problem, LogProblem::gone);
    EXPECT_TRUE(deleted->deleted);
    EXPECT_EQ(deleted->rows_lost, 2u);

    // Moved away: its rows are in the file moved, none lost.
    ASSERT_FALSE(recorder.start(LogFile::Start::replace));
    recorder.add(at, values);
    std::filesystem::rename(files.events, temp.path() / "kept-events.csv");
    const std::optional<RecordFailure> moved = recorder.check_place();
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->file, files.events);
    EXPECT_FALSE(moved->deleted);
    EXPECT_EQ(moved->rows_lost, 0u);
}

// Several events at once, the first of them not written (its row longer
// than the room left, as on a full disk) and a shorter one after it
// written: the row lost is a failure all the same, so that a recording
// that ends on one does not go on with a gap no one sees.
TEST(Recorder, AnEventRowNotWrittenIsAFailureThoughARowAfterItWasWritten) {
    test::TempFolder temp;
    const RecordFiles files = record_files(temp.path() / "log.csv");
    Recorder recorder(files, CsvFormat::plain);
    ASSERT_FALSE(recorder.start(LogFile::Start::replace));
    const auto at = system_clock::now();
    const std::vector<HistoryEvent> events = {
        {.time = at, .subject = HistorySubject::configuration, .step = ConfigurationStep::file_saved,
         .detail = "/srv/plant/cabinet7/module-configurations/2026-12-13-after-the-replacement.txt"},
        {.time = at, .subject = HistorySubject::link, .on = true},
    };
    const std::string before = file_bytes(files.events);
    {
        // Room for the short row, not the long one.
        test::FileSizeLimit limit(before.size() + csv_row(events[1]).size() + 2);
        ASSERT_TRUE(limit.ok());
        const std::optional<RecordFailure> failure = recorder.add(events);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->file, files.events);
        EXPECT_EQ(failure->problem, LogProblem::not_written);
    }
    EXPECT_EQ(file_bytes(files.events), before + csv_row(events[1]) + "\r\n");
}

// Only the recording's own day files older than the days kept go; today
// counts as one of them. Anything else in the folder stays, even when it
// begins as the log does.
TEST(Recorder, ExpiredDayFilesAreTheRecordingsOwnBeforeTheDaysKept) {
    test::TempFolder temp;
    const std::filesystem::path base = temp.path() / "COM1.csv";
    const std::vector<std::string> present = {
        "COM1-2026-12-13.csv", "COM1-2026-12-13-events.csv", "COM1-2026-12-11.csv", "COM1-2026-12-10.csv",
        "COM1-2026-12-10-events.csv", "COM1-2026-12-06.csv",
        // not the recording's
        "COM1.csv", "COM2-2026-12-01.csv", "COM1-2026-12-01.txt", "COM1-2026-13-01.csv", "COM1-2026-1-01.csv",
        "COM1-2026-12-01-old.csv", "xCOM1-2026-12-01.csv"};
    for (const std::string& name : present) {
        const bool events = name.ends_with("-events.csv");
        std::ofstream(temp.path() / name, std::ios::binary) << (events ? history_events_csv_header() : csv_header()) << "\r\n";
    }
    std::filesystem::create_directory(temp.path() / "COM1-2026-12-02.csv");
    std::filesystem::create_symlink(temp.path() / "COM1.csv", temp.path() / "COM1-2026-12-03.csv");

    const DayFileSweep sweep = sweep_day_files(base, 2026y / December / 13d, 3);
    const std::vector<std::filesystem::path> expected = {
        temp.path() / "COM1-2026-12-06.csv", temp.path() / "COM1-2026-12-10-events.csv",
        temp.path() / "COM1-2026-12-10.csv"};
    EXPECT_EQ(sweep.expired, expected);
    EXPECT_TRUE(sweep.held_back.empty());
    EXPECT_FALSE(sweep.gap);
    EXPECT_TRUE(sweep.later.empty());
    EXPECT_TRUE(sweep_day_files(base, 2026y / December / 13d, 3650).expired.empty());
}

// A gap of more than the days kept and a week between two days of the log,
// or between its newest and today, is not taken for time gone by: what lies
// before it stays, whatever its age.
TEST(Recorder, DaysBeforeAGapTooLongToBeTimeGoneByAreHeldBack) {
    struct Case {
        const char* name;
        std::vector<unsigned> december;  // the log's days in December 2026
        unsigned today;
        std::vector<unsigned> expired;
        std::vector<unsigned> held_back;
    };
    // Three days kept: a gap of up to 10 days is time gone by.
    const Case cases[] = {
        {"days in a row", {1, 2, 3, 4, 5}, 6, {1, 2, 3}, {}},
        {"10 days off: time gone by", {1, 2}, 12, {1, 2}, {}},
        {"11 days off: the clock not trusted", {1, 2}, 13, {}, {1, 2}},
        {"the gap behind the newest days", {1, 2, 20, 21}, 23, {20}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder temp;
        const std::filesystem::path base = temp.path() / "COM1.csv";
        auto frames_of = [&](const std::vector<unsigned>& days) {
            std::vector<std::filesystem::path> files;
            for (unsigned day : days) files.push_back(daily_record_files(base, 2026y / December / std::chrono::day(day)).frames);
            return files;
        };
        for (const std::filesystem::path& file : frames_of(c.december)) std::ofstream(file, std::ios::binary) << csv_header() << "\r\n";
        const DayFileSweep sweep = sweep_day_files(base, 2026y / December / std::chrono::day(c.today), 3);
        EXPECT_EQ(sweep.expired, frames_of(c.expired));
        EXPECT_EQ(sweep.held_back, frames_of(c.held_back));
        EXPECT_EQ(sweep.gap.has_value(), !c.held_back.empty());
        if (sweep.gap) {
            EXPECT_EQ(sweep.gap->newest_before, frames_of(c.held_back).back());
        }
    }
}

}  // namespace
}  // namespace zelk20
