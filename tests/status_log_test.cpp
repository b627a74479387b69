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

#include "link/history.h"
#include "link/status_log.h"
#include "tests/temp_folder.h"
#include "tests/test_frames.h"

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

}  // namespace
}  // namespace zelk20
