#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "link/log_file.h"
#include "link/status_frame.h"

// The log of accepted status frames that zelk20ctl monitor --csv and the
// history window's recording both write: a header, then a row per frame with
// its local time in ISO 8601 (milliseconds and offset), the twelve values in
// volts and amperes and the six thresholds, and one 0/1 column per alarm bit.
namespace zelk20 {

// How a log file is spelled. The columns, their names and the time are the
// same in both; only the separators and the start of the file differ.
enum class CsvFormat : std::uint8_t {
    plain,     // comma between fields, decimal point: for scripts and most programs
    excel_de,  // semicolon, decimal comma, UTF-8 with a byte-order mark: German spreadsheet programs open it in columns
};

// One line of a log in its format, built field by field. A field that holds
// the separator, a double quote or a line end is quoted, its quotes doubled.
class CsvLine {
public:
    explicit CsvLine(CsvFormat format);

    // A word or a time, as it stands.
    CsvLine& text(std::string_view field);
    // `value` in units of 10^-decimals (1 or 2): 2412 with 2 decimals is 24.12, or 24,12.
    CsvLine& number(unsigned value, int decimals);

    const std::string& line() const { return line_; }

private:
    void next_field();

    std::string line_;
    char separator_;
    char decimal_mark_;
    bool first_ = true;
};

std::string csv_header(CsvFormat format = CsvFormat::plain);
std::string csv_row(std::chrono::system_clock::time_point time, const StatusValues& values,
                    CsvFormat format = CsvFormat::plain);
// The header's name for the alarm column of `bit` (0x01 to 0x80): "alarm_pgood_in1".
std::string_view alarm_column(std::uint8_t bit);

// Local time as 2026-12-10T14:05:09.042+01:00.
std::string iso8601_local(std::chrono::system_clock::time_point time);
// Local time of day as 14:05:09.042.
std::string local_clock_time(std::chrono::system_clock::time_point time);

// A CSV file written a line at a time, CR LF ended, each line in one write
// straight to the file, so that a run cut short loses nothing already
// written and a full disk never leaves half a line unreported. Locked against
// a second writer while open.
class CsvFile {
public:
    // Creates or empties `path` and writes `header` as its first line, after
    // the byte-order mark where `format` has one. Appending, the header is
    // written only to a file that is empty or new: whether the one there
    // matches is for the caller to ask first (existing_log_start).
    CsvFile(const std::filesystem::path& path, std::string_view header, CsvFormat format = CsvFormat::plain,
            LogFile::Start start = LogFile::Start::replace);

    void add(std::string_view row);
    // Now and then while a recording runs: a file deleted or moved away (or
    // replaced by another) from under the program is a failure from then on,
    // since its rows would go nowhere anyone can read.
    void check_place();
    // False once the file could not be created or a line could not be written.
    bool good() const { return !error_; }
    // Why, as the system said it when that happened.
    const std::error_code& error() const { return error_; }
    // Another writer held the file's lock when it was to be opened.
    bool locked_by_another() const { return file_.locked_by_another(); }
    // check_place() found it gone.
    bool gone() const { return gone_; }

private:
    LogFile file_;
    bool gone_ = false;
    std::filesystem::path path_;
    std::error_code error_;
};

// What a file that is to be appended to begins with, against a log's header
// in `format` (its byte-order mark included).
enum class LogStart : std::uint8_t { empty, header_matches, other };
LogStart existing_log_start(const std::filesystem::path& path, std::string_view header, CsvFormat format);

}  // namespace zelk20
