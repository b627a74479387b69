// monitor --csv's log over days, with the clock handed in: the files of each
// local day, the days kept, and what it says when a file fails.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/csv_log.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frames.h"
#include "tests/support/time_zone.h"

namespace zelk20::cli {
namespace {

using namespace std::chrono;

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A zone of the computer's own for the test, with summer time: Central Europe.
class CentralEuropeanTime : public test::TimeZoneTest {
protected:
    void SetUp() override { set_zone("CET-1CEST,M3.5.0,M10.5.0/3"); }

    // 2026-12-13 at `hours`:`minutes`:`seconds` local time (UTC+1 in December).
    static system_clock::time_point december_13(int hours, int minutes, double seconds) {
        const auto midnight_utc = sys_days(2026y / December / 13d) - 1h;
        return midnight_utc + hours * 1h + minutes * 1min + duration_cast<system_clock::duration>(duration<double>(seconds));
    }
    // Noon on `day`, in winter (UTC+1).
    static system_clock::time_point winter_noon(year_month_day day) { return sys_days(day) + 11h; }

    test::TempFolder temp;

private:
};

TEST_F(CentralEuropeanTime, EachLocalDayHasItsFilesAndOnlyTheDaysKeptStay) {
    const std::filesystem::path base = temp.path() / "COM1.csv";
    // Two days kept, today one of them: the 11th goes at the start on the 13th, the 12th at midnight.
    std::ofstream(temp.path() / "COM1-2026-12-11.csv") << csv_header() << "\r\n";
    std::ofstream(temp.path() / "COM1-2026-12-12-events.csv") << history_events_csv_header() << "\r\n";
    std::vector<std::string> said;
    auto log = std::make_unique<CsvLog>(
        CsvLogSettings{.file = base, .format = CsvFormat::plain, .replace = false, .daily = true, .keep_days = 2},
        Language::english, [&said](const std::string& line) { said.push_back(line); });

    const StatusValues values = accepted_status_values(test::typical_frame(0x00)).value();
    const auto before_midnight = december_13(23, 59, 59.8);
    const auto after_midnight = december_13(24, 0, 0.2);
    ASSERT_FALSE(log->start(before_midnight));
    log->frame(before_midnight, values);
    log->frame(after_midnight, values);
    const HistoryEvent silent{.time = after_midnight, .subject = HistorySubject::link, .lamp = 0, .on = true};
    log->events(std::vector{silent});
    log->check(after_midnight);

    EXPECT_EQ(file_bytes(temp.path() / "COM1-2026-12-13.csv"),
              csv_header() + "\r\n" + csv_row(before_midnight, values) + "\r\n");
    EXPECT_EQ(file_bytes(temp.path() / "COM1-2026-12-14.csv"),
              csv_header() + "\r\n" + csv_row(after_midnight, values) + "\r\n");
    EXPECT_EQ(file_bytes(temp.path() / "COM1-2026-12-13-events.csv"), history_events_csv_header() + "\r\n");
    EXPECT_EQ(file_bytes(temp.path() / "COM1-2026-12-14-events.csv"),
              history_events_csv_header() + "\r\n" + csv_row(silent) + "\r\n");
    EXPECT_TRUE(std::filesystem::exists(temp.path() / "COM1-2026-12-13.csv"));
    EXPECT_EQ(log->files().frames, temp.path() / "COM1-2026-12-14.csv");
    const std::vector<std::string> removed = {
        "removed the CSV file " + (temp.path() / "COM1-2026-12-11.csv").string() + " (older than 2 days)",
        "removed the CSV file " + (temp.path() / "COM1-2026-12-12-events.csv").string() + " (older than 2 days)"};
    EXPECT_EQ(said, removed);
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "COM1-2026-12-11.csv"));
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "COM1-2026-12-12-events.csv"));
    EXPECT_EQ(log->rows_lost(), 0u);

    // A restart the same day continues the day's file.
    log.reset();
    CsvLog again({.file = base, .format = CsvFormat::plain, .replace = false, .daily = true, .keep_days = 2},
                 Language::english, [](const std::string&) {});
    ASSERT_FALSE(again.start(after_midnight + 1h));
    again.frame(after_midnight + 1h, values);
    EXPECT_EQ(file_bytes(temp.path() / "COM1-2026-12-14.csv"), csv_header() + "\r\n" + csv_row(after_midnight, values) +
                                                                   "\r\n" + csv_row(after_midnight + 1h, values) + "\r\n");
}

// A file of another day that cannot be had is said once; its rows are
// counted as lost until a look finds it can be had again.
TEST_F(CentralEuropeanTime, ADayWhoseFileCannotBeHadCountsItsRowsAsLost) {
    const std::filesystem::path base = temp.path() / "COM1.csv";
    std::ofstream(temp.path() / "COM1-2026-12-14.csv") << "not a log\r\n";
    std::vector<std::string> said;
    CsvLog log({.file = base, .format = CsvFormat::plain, .replace = false, .daily = true, .keep_days = std::nullopt},
               Language::english, [&said](const std::string& line) { said.push_back(line); });
    const StatusValues values = accepted_status_values(test::typical_frame(0x00)).value();
    ASSERT_FALSE(log.start(december_13(23, 0, 0)));
    for (double s = 0; s < 3; s += 1) log.frame(december_13(24, 0, s), values);
    EXPECT_EQ(log.rows_lost(), 3u);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("holds something other than this log"), std::string::npos) << said[0];
    EXPECT_EQ(file_bytes(temp.path() / "COM1-2026-12-14.csv"), "not a log\r\n");

    std::filesystem::remove(temp.path() / "COM1-2026-12-14.csv");
    log.check(december_13(24, 0, 3));
    log.frame(december_13(24, 0, 3.2), values);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1], "the CSV file " + (temp.path() / "COM1-2026-12-14.csv").string() +
                           " is written again; 3 rows were lost");
    EXPECT_EQ(log.rows_lost(), 3u);
}

// A file that fails is its own: the frames' log refused by the system while
// its events file still takes rows (as on a full disk, where the events file
// still has room in its last block) is said once, the events' rows do not
// make it "written again", and each file says so when it takes rows again,
// with the rows it lost; their sum is exact.
TEST_F(CentralEuropeanTime, EachFileFailsAndComesBackOnItsOwn) {
    const std::filesystem::path frames_file = temp.path() / "log.csv";
    const std::filesystem::path events_file = temp.path() / "log-events.csv";
    std::vector<std::string> said;
    CsvLog log({.file = frames_file, .format = CsvFormat::plain, .replace = false, .daily = false, .keep_days = std::nullopt},
               Language::english, [&said](const std::string& line) { said.push_back(line); });
    const StatusValues values = accepted_status_values(test::typical_frame(0x00)).value();
    const auto at = [](int second) { return december_13(10, 0, second); };
    const auto alarm = [&at](int second, bool on) {
        return std::vector{HistoryEvent{.time = at(second), .subject = HistorySubject::alarm, .lamp = 0, .on = on}};
    };
    ASSERT_FALSE(log.start(at(0)));
    log.frame(at(0), values);
    log.events(alarm(0, true));
    {
        // No byte more for the frames' log; the events file is far shorter.
        test::FileSizeLimit limit(std::filesystem::file_size(frames_file));
        ASSERT_TRUE(limit.ok());
        ASSERT_LT(std::filesystem::file_size(events_file), std::filesystem::file_size(frames_file));
        log.frame(at(1), values);
        log.events(alarm(1, false));
        log.frame(at(2), values);
        EXPECT_EQ(said.size(), 1u) << testing::PrintToString(said);
        // Then none for the events file either.
        limit.set(std::filesystem::file_size(events_file));
        log.events(alarm(3, true));
        log.frame(at(3), values);
    }
    log.frame(at(4), values);
    log.events(alarm(4, false));

    const std::string lost_until = ": File too large; its rows are lost until it can be written again";
    const std::vector<std::string> expected = {
        "cannot write the CSV file " + frames_file.string() + lost_until,
        "cannot write the CSV file " + events_file.string() + lost_until,
        "the CSV file " + frames_file.string() + " is written again; 3 rows were lost",
        "the CSV file " + events_file.string() + " is written again; 1 rows were lost",
    };
    EXPECT_EQ(said, expected);
    EXPECT_EQ(log.rows_lost(), 4u);
    EXPECT_EQ(file_bytes(frames_file),
              csv_header() + "\r\n" + csv_row(at(0), values) + "\r\n" + csv_row(at(4), values) + "\r\n");
    EXPECT_EQ(file_bytes(events_file), history_events_csv_header() + "\r\n" + csv_row(alarm(0, true)[0]) + "\r\n" +
                                           csv_row(alarm(1, false)[0]) + "\r\n" + csv_row(alarm(4, false)[0]) + "\r\n");
}

// The first lines of the log's own files, as an earlier run wrote them.
std::string first_line(std::string_view header, CsvFormat format) {
    return (format == CsvFormat::excel_de ? "\xEF\xBB\xBF" : "") + std::string(header) + "\r\n";
}

// --csv-keep removes a day file only when it is the log's own: named as the
// log names its days, and its first line the header of its kind in either
// spelling. A file of a day after today is kept and named, once.
TEST_F(CentralEuropeanTime, KeepRemovesOnlyTheLogsOwnDayFilesByTheirFirstLine) {
    const std::string frames_plain = first_line(csv_header(CsvFormat::plain), CsvFormat::plain);
    const std::string frames_excel = first_line(csv_header(CsvFormat::excel_de), CsvFormat::excel_de);
    const std::string events_plain = first_line(history_events_csv_header(CsvFormat::plain), CsvFormat::plain);
    const std::string events_excel = first_line(history_events_csv_header(CsvFormat::excel_de), CsvFormat::excel_de);
    struct File {
        const char* name;
        std::string bytes;
        bool removed;
    };
    // Today is the 13th; three days kept: the 11th to the 13th.
    const File files[] = {
        {"COM1-2026-12-09.csv", frames_plain + "2026-12-09T10:00:00.000+01:00,24.12\r\n", true},
        {"COM1-2026-12-09-events.csv", events_plain, true},
        {"COM1-2026-12-10.csv", frames_excel, true},
        {"COM1-2026-12-10-events.csv", events_excel + "2026-12-10T10:00:00.000+01:00;run;began\r\n", true},
        {"COM1-2020-01-04.csv", "Schrank 7: COM1 am 4. Januar getauscht\r\n", false},
        {"COM1-2026-12-08-events.csv", "time,event\r\nstray\r\n", false},
        {"COM1-2026-12-08.csv", events_plain, false},
        {"COM1-2026-12-07.csv", csv_header() + ",note\r\n", false},
        {"COM1-2026-12-07-events.csv", history_events_csv_header(CsvFormat::excel_de) + "\r\n", false},
        {"COM1-2026-12-06.csv", "", false},
        {"COM1-2026-12-11.csv", frames_plain, true},
        {"COM1-2027-01-05.csv", frames_plain, false},
    };
    for (const File& file : files) std::ofstream(temp.path() / file.name, std::ios::binary) << file.bytes;
    std::vector<std::string> said;
    CsvLog log({.file = temp.path() / "COM1.csv", .format = CsvFormat::plain, .replace = false, .daily = true, .keep_days = 3},
               Language::english, [&said](const std::string& line) { said.push_back(line); });
    const StatusValues values = accepted_status_values(test::typical_frame(0x00)).value();
    ASSERT_FALSE(log.start(december_13(12, 0, 0)));
    log.frame(december_13(12, 0, 0), values);
    log.check(december_13(12, 0, 1));
    // The next day: a look again, and the later file not named again.
    log.frame(december_13(24, 0, 1), values);
    log.check(december_13(24, 0, 2));

    for (const File& file : files) {
        SCOPED_TRACE(file.name);
        EXPECT_EQ(std::filesystem::exists(temp.path() / file.name), !file.removed);
        if (!file.removed) {
            EXPECT_EQ(file_bytes(temp.path() / file.name), file.bytes);
        }
    }
    std::vector<std::string> expected;
    for (const char* name : {"COM1-2026-12-09-events.csv", "COM1-2026-12-09.csv", "COM1-2026-12-10-events.csv",
                             "COM1-2026-12-10.csv"}) {
        expected.push_back("removed the CSV file " + (temp.path() / name).string() + " (older than 3 days)");
    }
    expected.push_back("kept the CSV file " + (temp.path() / "COM1-2027-01-05.csv").string() +
                       ": it is dated after today (2026-12-13); the computer's clock is behind now or was ahead then");
    // On the 14th the 11th's file is older than the days kept.
    expected.push_back("removed the CSV file " + (temp.path() / "COM1-2026-12-11.csv").string() + " (older than 3 days)");
    EXPECT_EQ(said, expected);
}

// A clock five years ahead: every day file of the log lies far behind its
// "today". Nothing is removed, neither at the start nor the next day, when
// a file of that wrong year stands after the gap, and it is said once a day;
// with the clock right again, the wrong year's files are after today: kept
// and named once each, and the days before the days kept go as ever.
TEST_F(CentralEuropeanTime, AClockFarAheadRemovesNothingAndItsFilesAreKeptOnceItIsRight) {
    const std::filesystem::path base = temp.path() / "COM1.csv";
    std::vector<std::filesystem::path> archive;
    for (const year_month_day day : {2026y / December / 9d, 2026y / December / 10d, 2026y / December / 11d,
                                     2026y / December / 12d, 2026y / December / 13d}) {
        const RecordFiles pair = daily_record_files(base, day);
        std::ofstream(pair.frames, std::ios::binary) << first_line(csv_header(CsvFormat::excel_de), CsvFormat::excel_de);
        std::ofstream(pair.events, std::ios::binary) << first_line(history_events_csv_header(CsvFormat::excel_de), CsvFormat::excel_de);
        archive.push_back(pair.events);
        archive.push_back(pair.frames);
    }
    std::vector<std::string> said;
    CsvLog log({.file = base, .format = CsvFormat::excel_de, .replace = false, .daily = true, .keep_days = 3},
               Language::english, [&said](const std::string& line) { said.push_back(line); });
    const StatusValues values = accepted_status_values(test::typical_frame(0x00)).value();
    const auto ahead = winter_noon(2031y / December / 13d);
    ASSERT_FALSE(log.start(ahead));
    log.frame(ahead, values);
    log.check(ahead + 1s);
    log.frame(ahead + 12h, values);  // the 14th
    log.check(ahead + 12h + 1s);
    for (const std::filesystem::path& file : archive) EXPECT_TRUE(std::filesystem::exists(file)) << file;
    const std::string held = "kept 10 CSV files older than 3 days: the newest of them, " + archive.back().string() +
                             ", lies 1826 days before 2031-12-13, too far for the computer's clock to be trusted; "
                             "if today is ";
    EXPECT_EQ(said, (std::vector<std::string>{held + "2031-12-13, remove them by hand", held + "2031-12-14, remove them by hand"}));

    said.clear();
    const auto right = winter_noon(2026y / December / 14d);
    log.frame(right, values);
    log.check(right + 1s);
    log.frame(right + 1s, values);
    std::vector<std::string> expected;
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_FALSE(std::filesystem::exists(archive[k])) << archive[k];
        expected.push_back("removed the CSV file " + archive[k].string() + " (older than 3 days)");
    }
    for (const year_month_day day : {2031y / December / 13d, 2031y / December / 14d}) {
        const RecordFiles pair = daily_record_files(base, day);
        for (const std::filesystem::path& file : {pair.events, pair.frames}) {
            EXPECT_TRUE(std::filesystem::exists(file)) << file;
            expected.push_back("kept the CSV file " + file.string() +
                               ": it is dated after today (2026-12-14); the computer's clock is behind now or was "
                               "ahead then");
        }
    }
    EXPECT_EQ(said, expected);
}

}  // namespace
}  // namespace zelk20::cli
