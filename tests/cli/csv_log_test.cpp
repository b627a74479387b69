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

    test::TempFolder temp;

private:
};

TEST_F(CentralEuropeanTime, EachLocalDayHasItsFilesAndOnlyTheDaysKeptStay) {
    const std::filesystem::path base = temp.path() / "COM1.csv";
    // Two days kept, today one of them: the 11th goes at the start on the 13th, the 12th at midnight.
    std::ofstream(temp.path() / "COM1-2026-12-11.csv") << "x";
    std::ofstream(temp.path() / "COM1-2026-12-12-events.csv") << "x";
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

}  // namespace
}  // namespace zelk20::cli
