// The frame log and the event log as files, in both formats, read back the
// way a spreadsheet program reads them: by the format's separator and
// decimal mark, after its byte-order mark.
#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "files/file_refusal.h"
#include "history/history.h"
#include "records/local_time.h"
#include "records/status_log.h"
#include "tests/support/scratch_file_system.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frames.h"

namespace zelk20 {
namespace {

using namespace std::chrono_literals;

struct Spelling {
    CsvFormat format;
    const char* name;
    std::string start;  // what the file begins with before its header
    char separator;
    char decimal_mark;
};
const Spelling spellings[] = {
    {CsvFormat::plain, "plain", "time,", ',', '.'},
    {CsvFormat::excel_de, "excel-de", "\xEF\xBB\xBFtime;", ';', ','},
};

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The rows of a file, each CR LF ended, split at the separator; no field of
// these logs is quoted.
std::vector<std::vector<std::string>> rows_of(std::string text, const Spelling& spelling) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without CR LF: " << text.substr(at);
            break;
        }
        std::vector<std::string> fields;
        std::size_t from = at;
        for (std::size_t next; (next = text.find(spelling.separator, from)) < end; from = next + 1) {
            fields.push_back(text.substr(from, next - from));
        }
        fields.push_back(text.substr(from, end - from));
        rows.push_back(fields);
        at = end + 2;
    }
    return rows;
}

// "24,12" or "24.12" as hundredths (`decimals` 2) or tenths (1); -1 when the
// field is not a number with exactly that many decimals after `mark`.
long fixed_point(const std::string& field, char mark, int decimals) {
    const std::size_t point = field.find(mark);
    if (point == std::string::npos || field.size() - point - 1 != static_cast<std::size_t>(decimals)) return -1;
    long whole = 0;
    long fraction = 0;
    const char* start = field.data();
    if (std::from_chars(start, start + point, whole).ptr != start + point) return -1;
    if (std::from_chars(start + point + 1, start + field.size(), fraction).ptr != start + field.size()) return -1;
    return whole * (decimals == 2 ? 100 : 10) + fraction;
}

TEST(CsvFile, FrameLogParsesBackToTheFramesValuesInEitherFormat) {
    const std::vector<test::Bytes> frames = {
        test::typical_frame(0x00),
        test::typical_frame(0xFF),
        // The largest numbers a frame can carry, zeros and small ones.
        test::status_frame(0x40, {65535, 0, 5, 100, 999, 1000, 0, 1, 10, 65534, 2, 3}, {255, 0, 9, 10, 100, 1}),
    };
    const auto time = std::chrono::system_clock::now();
    for (const Spelling& spelling : spellings) {
        test::TempFolder temp;
        const std::filesystem::path path = temp.path() / "log.csv";
        std::vector<StatusValues> written;
        {
            CsvFile file(path, csv_header(spelling.format), spelling.format);
            for (const test::Bytes& frame : frames) {
                written.push_back(accepted_status_values(frame).value());
                file.add(csv_row(time, written.back(), spelling.format));
            }
            ASSERT_TRUE(file.good());
        }
        const std::string text = file_bytes(path);
        ASSERT_EQ(text.rfind(spelling.start, 0), 0u) << spelling.name;
        const auto rows = rows_of(text.substr(spelling.start.size() - 5), spelling);
        ASSERT_EQ(rows.size(), 1 + frames.size()) << spelling.name;
        ASSERT_EQ(rows[0].size(), 1 + value_label_count + 8) << spelling.name;
        EXPECT_EQ(rows[0][0], "time");
        EXPECT_EQ(rows[0][1], "u_in1_V");
        EXPECT_EQ(rows[0].back(), "alarm_hardware_fault");
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const std::vector<std::string>& row = rows[r];
            const StatusValues& values = written[r - 1];
            ASSERT_EQ(row.size(), rows[0].size()) << spelling.name << " row " << r;
            EXPECT_EQ(row[0], iso8601_local(time));  // the same in both formats
            for (std::size_t k = 0; k < status_layout::measured_count; ++k) {
                EXPECT_EQ(fixed_point(row[1 + k], spelling.decimal_mark, 2), values.measured_hundredths[k])
                    << spelling.name << " " << rows[0][1 + k] << ": " << row[1 + k];
            }
            for (std::size_t k = 0; k < status_layout::threshold_count; ++k) {
                const std::string& field = row[1 + status_layout::measured_count + k];
                EXPECT_EQ(fixed_point(field, spelling.decimal_mark, 1), values.threshold_tenths[k])
                    << spelling.name << ": " << field;
            }
            for (unsigned bit = 0; bit < 8; ++bit) {
                EXPECT_EQ(row[1 + value_label_count + bit], (values.alarm >> bit & 1) != 0 ? "1" : "0");
            }
        }
    }
}

TEST(CsvFile, EventLogParsesBackInEitherFormat) {
    const auto time = std::chrono::system_clock::now();
    const std::vector<HistoryEvent> events = {
        {.time = time, .subject = HistorySubject::alarm, .lamp = 6, .on = true},
        {.time = time + 1s, .subject = HistorySubject::link, .on = true},
        {.time = time + 2s, .subject = HistorySubject::link, .on = false},
        {.time = time + 3s, .subject = HistorySubject::hand_over, .on = true},
    };
    const std::vector<std::vector<std::string>> expected = {
        {"time", "event", "state"},
        {iso8601_local(time), "alarm_hardware_fault", "on"},
        {iso8601_local(time + 1s), "link", "silent"},
        {iso8601_local(time + 2s), "link", "back"},
        {iso8601_local(time + 3s), "hand_over", "handed_over"},
    };
    for (const Spelling& spelling : spellings) {
        test::TempFolder temp;
        const std::filesystem::path path = temp.path() / "log-events.csv";
        {
            CsvFile file(path, history_events_csv_header(spelling.format), spelling.format);
            for (const HistoryEvent& event : events) file.add(csv_row(event, spelling.format));
        }
        const std::string text = file_bytes(path);
        ASSERT_EQ(text.rfind(spelling.start, 0), 0u) << spelling.name;
        EXPECT_EQ(rows_of(text.substr(spelling.start.size() - 5), spelling), expected) << spelling.name;
    }
}

// Today's log stays as it was, byte for byte: no byte-order mark, commas.
TEST(CsvFile, PlainIsTheDefaultAndStartsWithItsHeader) {
    test::TempFolder temp;
    const std::filesystem::path path = temp.path() / "log.csv";
    { CsvFile file(path, "a,b"); }
    EXPECT_EQ(file_bytes(path), "a,b\r\n");
}

// A second writer (another instance, or zelk20ctl monitor --csv) is turned
// away before it can empty or garble the file; once the first lets go it may write.
TEST(CsvFile, SecondWriterIsRefusedWithoutTouchingTheFile) {
    test::TempFolder temp;
    const std::filesystem::path path = temp.path() / "log.csv";
    {
        CsvFile first(path, "a,b");
        first.add("1,2");
        for (const LogFile::Start start : {LogFile::Start::replace, LogFile::Start::append}) {
            CsvFile second(path, "a,b", CsvFormat::plain, start);
            EXPECT_FALSE(second.good());
            EXPECT_TRUE(second.locked_by_another());
            second.add("9,9");
        }
        first.add("3,4");
        EXPECT_TRUE(first.good());
        EXPECT_EQ(file_bytes(path), "a,b\r\n1,2\r\n3,4\r\n");
    }
    CsvFile after(path, "a,b", CsvFormat::plain, LogFile::Start::append);
    EXPECT_TRUE(after.good());
    EXPECT_FALSE(after.locked_by_another());
}

// A file deleted or moved away from under a recording is a failure, not
// rows written into nothing; deleted, the rows since the last look are lost.
TEST(CsvFile, GoneIsAFailureAndDeletedIsToldFromMoved) {
    test::TempFolder temp;
    const std::filesystem::path path = temp.path() / "log.csv";
    {
        CsvFile file(path, "a,b");
        file.check_place();
        EXPECT_TRUE(file.good());
        std::filesystem::rename(path, temp.path() / "moved.csv");
        file.check_place();
        EXPECT_FALSE(file.good());
        EXPECT_TRUE(file.gone());
        EXPECT_FALSE(file.deleted());
    }
    {
        CsvFile file(path, "a,b");
        file.add("1,2");
        file.add("3,4");
        EXPECT_EQ(file.rows_unchecked(), 2u);
        std::filesystem::remove(path);
        file.check_place();
        EXPECT_TRUE(file.gone());
        EXPECT_TRUE(file.deleted());
        EXPECT_EQ(file.rows_unchecked(), 2u);
    }
    {
        // Replaced by another file of the same name: the rows would go to the old one.
        CsvFile file(path, "a,b");
        std::filesystem::rename(path, temp.path() / "old.csv");
        std::ofstream(path) << "other\n";
        file.check_place();
        EXPECT_TRUE(file.gone());
    }
}

// A log goes into a regular file only: a folder, a device or a FIFO is
// refused untouched and nothing waits on it; an existing log is written
// through a symbolic link as editors do, but no file is created through one.
TEST(CsvFile, OnlyARegularFileIsWrittenAndNoneIsCreatedThroughALink) {
    test::TempFolder temp;
    const std::filesystem::path fifo = temp.path() / "fifo.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(temp.path() / "folder.csv");
    const std::filesystem::path elsewhere = temp.path() / "elsewhere.csv";
    std::filesystem::create_symlink(elsewhere, temp.path() / "dangling.csv");
    struct Row {
        const char* name;
        std::filesystem::path path;
        std::error_code why;
    };
    const Row rows[] = {
        {"a folder", temp.path() / "folder.csv", std::make_error_code(std::errc::is_a_directory)},
        {"a FIFO", fifo, FileRefusal::fifo},
        {"a character device", "/dev/null", FileRefusal::device},
        {"a link to nothing", temp.path() / "dangling.csv", FileRefusal::dangling_link},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CsvFile file(row.path, "a,b");
        EXPECT_EQ(file.problem(), LogProblem::not_written);
        EXPECT_EQ(file.error(), row.why);
        file.add("1,2");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_FALSE(std::filesystem::exists(elsewhere));

    const std::filesystem::path log = temp.path() / "log.csv";
    const std::filesystem::path link = temp.path() / "link.csv";
    std::ofstream(log, std::ios::binary) << "a,b\r\n1,2\r\n";
    std::filesystem::create_symlink(log, link);
    {
        CsvFile file(link, "a,b", CsvFormat::plain, LogFile::Start::append);
        file.add("3,4");
        EXPECT_TRUE(file.good());
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(file_bytes(log), "a,b\r\n1,2\r\n3,4\r\n");
}

// A full disk takes part of a row, then nothing: the part is cut off, so
// that the file holds whole rows only, and once there is room again the next
// row goes in.
TEST(CsvFile, AFullDiskLeavesNoHalfRowAndTheNextRowIsTriedAgain) {
    test::TempFolder temp;
    test::ScratchFileSystem disk(temp.path() / "disk", 64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.failure();
    const std::filesystem::path path = disk.path() / "log.csv";
    CsvFile file(path, "a,b");
    disk.leave_room(100);
    const std::string row(60, 'r');
    int written = 0;
    for (; written < 100 && file.good(); ++written) file.add(row);
    ASSERT_FALSE(file.good());
    EXPECT_EQ(file.error(), std::make_error_code(std::errc::no_space_on_device));
    const std::string held = file_bytes(path);
    EXPECT_EQ(held.size(), 5 + (written - 1) * 62u);
    EXPECT_TRUE(held.ends_with("\r\n"));
    disk.free_room();
    file.add("3,4");
    EXPECT_TRUE(file.good());
    EXPECT_TRUE(file_bytes(path).ends_with(row + "\r\n3,4\r\n"));
}

// A log continued after a run that was cut short in the middle of a row
// (the power failed): the half row is cut off, not run into the next one.
TEST(CsvFile, ContinuingCutsOffAHalfRowAtTheEnd) {
    test::TempFolder temp;
    const std::filesystem::path path = temp.path() / "log.csv";
    std::ofstream(path, std::ios::binary) << "a,b\r\n1,2\r\n3,";
    {
        CsvFile file(path, "a,b", CsvFormat::plain, LogFile::Start::append);
        file.add("5,6");
    }
    EXPECT_EQ(file_bytes(path), "a,b\r\n1,2\r\n5,6\r\n");
}

// Appending to an earlier recording: its header is asked for first, and not repeated.
TEST(CsvFile, AppendsAfterAMatchingHeaderWithoutRepeatingIt) {
    test::TempFolder temp;
    struct Row {
        const char* name;
        std::string held;  // the file's bytes before; "-" for no file
        CsvFormat format;
        LogStart start;
    };
    const Row rows[] = {
        {"no file", "-", CsvFormat::plain, LogStart::empty},
        {"an empty file", "", CsvFormat::plain, LogStart::empty},
        {"the same header", "a,b\r\n1,2\r\n", CsvFormat::plain, LogStart::header_matches},
        {"the same header for German Excel", "\xEF\xBB\xBF" "a;b\r\n1;2\r\n", CsvFormat::excel_de,
         LogStart::header_matches},
        {"the plain header where German Excel's is asked", "a,b\r\n", CsvFormat::excel_de, LogStart::other},
        {"another header", "a,b,c\r\n", CsvFormat::plain, LogStart::other},
        {"the header without its line end", "a,b", CsvFormat::plain, LogStart::other},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path path = temp.path() / ("log" + std::to_string(++n) + ".csv");
        if (row.held != "-") std::ofstream(path, std::ios::binary) << row.held;
        const std::string header = row.format == CsvFormat::plain ? "a,b" : "a;b";
        EXPECT_EQ(existing_log_start(path, header, row.format), row.start);
        if (row.start == LogStart::other) continue;
        {
            CsvFile file(path, header, row.format, LogFile::Start::append);
            file.add(row.format == CsvFormat::plain ? "3,4" : "3;4");
            EXPECT_TRUE(file.good());
        }
        const std::string before = row.held == "-" || row.held.empty()
                                       ? (row.format == CsvFormat::plain ? "a,b\r\n" : "\xEF\xBB\xBF" "a;b\r\n")
                                       : row.held;
        EXPECT_EQ(file_bytes(path), before + (row.format == CsvFormat::plain ? "3,4\r\n" : "3;4\r\n"));
    }
}

}  // namespace
}  // namespace zelk20
