#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "records/log_file.h"
#include "history/history.h"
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

// The recording's second file, in the frame log's format: a header, then a
// row per event with its local time as in the frame log, and the event and
// its state as the log file reader has them (history/event_names.h); a
// configuration event's detail quoted where it holds the separator or a
// quote, control characters in it (line ends too) as "?".
std::string history_events_csv_header(CsvFormat format = CsvFormat::plain);
std::string csv_row(const HistoryEvent& event, CsvFormat format = CsvFormat::plain);


// What a file that is to be appended to begins with, against a log's header
// in `format` (its byte-order mark included).
enum class LogStart : std::uint8_t { empty, header_matches, other };
// From the file's first bytes (at least the header's line and its end).
LogStart log_start_of(std::string_view head, std::string_view header, CsvFormat format);
LogStart existing_log_start(const std::filesystem::path& path, std::string_view header, CsvFormat format);

// What went wrong with a log file.
enum class LogProblem : std::uint8_t {
    none,
    not_written,     // refused by the system or by our rules (a device, a FIFO, a link to nothing): error() says why
    in_use,          // another writer holds its lock
    header_differs,  // to be continued, but it holds something other than this log
    gone,            // deleted, moved away or replaced while written
};

// A CSV file written a line at a time, CR LF ended, each line in one write
// straight to the file, so that a run cut short loses nothing already
// written and a full disk never leaves half a line in it. Locked against a
// second writer while open.
class CsvFile {
public:
    // Opens `path`, takes its lock and begins it (see begin()).
    CsvFile(const std::filesystem::path& path, std::string_view header, CsvFormat format = CsvFormat::plain,
            LogFile::Start start = LogFile::Start::replace);
    // Opens `path` and takes its lock, changing nothing yet: begin() does.
    static CsvFile held(const std::filesystem::path& path, std::string_view header, CsvFormat format);

    // What the file held begins with.
    LogStart start_found() const;
    // replace empties the file; append continues one that begins with the
    // header (a half row at its end, from a run cut short, is cut off) and
    // refuses anything else, untouched. An empty file gets the header as its
    // first line, after the byte-order mark where the format has one.
    void begin(LogFile::Start start);

    // A failed write leaves nothing of the row; the next row is tried again.
    void add(std::string_view row);
    // Now and then while it is written: a file deleted or moved away (or
    // replaced by another) from under the program is a failure from then on,
    // since its rows would go nowhere anyone can read.
    void check_place();
    // Rows written since check_place() last found the file in place: lost
    // when it turns out deleted.
    std::size_t rows_unchecked() const { return rows_unchecked_; }

    bool good() const { return problem_ == LogProblem::none; }
    LogProblem problem() const { return problem_; }
    // The system's reason, as it said it when that happened.
    const std::error_code& error() const { return error_; }
    bool locked_by_another() const { return problem_ == LogProblem::in_use; }
    bool gone() const { return problem_ == LogProblem::gone; }
    // Gone with no name left: the rows since the last look are lost.
    bool deleted() const { return deleted_; }
    // Closes the file; one this object made and left empty is taken away
    // again, so that a recording that could not begin leaves nothing behind.
    void withdraw();

private:
    CsvFile(const std::filesystem::path& path, std::string_view header, CsvFormat format, std::nullopt_t);
    void fail(LogProblem problem, std::error_code error = {});

    LogFile file_;
    std::filesystem::path path_;
    std::string header_;
    CsvFormat format_;
    LogProblem problem_ = LogProblem::none;
    std::error_code error_;
    std::size_t rows_unchecked_ = 0;
    bool deleted_ = false;
};

}  // namespace zelk20
