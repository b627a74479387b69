#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "history/history.h"
#include "records/local_time.h"
#include "records/status_log.h"

// A recording of the module's frames and events into two CSV files, by the
// rules that the history window's recording and zelk20ctl monitor --csv
// share: nothing emptied unless both files can be had, a file continued only
// after its header, no half row left, a file gone from under it noticed.
namespace zelk20 {

// A recording's two files: the frames' log, and its events beside it
// (log.csv, log-events.csv).
struct RecordFiles {
    std::filesystem::path frames;
    std::filesystem::path events;

    friend bool operator==(const RecordFiles&, const RecordFiles&) = default;
};
RecordFiles record_files(const std::filesystem::path& frames_file);

// What went wrong with one of the two files.
struct RecordFailure {
    std::filesystem::path file;
    LogProblem problem = LogProblem::none;
    std::error_code error;      // the system's reason, where it gave one
    bool deleted = false;       // gone with no name left, not moved away
    std::size_t rows_lost = 0;  // deleted: rows written into it since the last look
};

class Recorder {
public:
    Recorder(RecordFiles files, CsvFormat format) : files_(std::move(files)), format_(format) {}

    // Opens both files and takes their locks before either is changed;
    // replace then empties both, append continues each (a new or empty one
    // gets its header) and refuses one that holds anything else. On a
    // failure both are closed as they were.
    std::optional<RecordFailure> start(LogFile::Start start);
    // A row each; a row that could not be written leaves nothing in the file,
    // and the next one is tried again. Of several events, the first row not
    // written is the failure, whatever the rows after it did.
    std::optional<RecordFailure> add(std::chrono::system_clock::time_point time, const StatusValues& values);
    std::optional<RecordFailure> add(std::span<const HistoryEvent> events);
    // Once a second or so: a file deleted or moved away is a failure from then on.
    std::optional<RecordFailure> check_place();
    void stop();

    bool running() const { return frames_.has_value(); }
    const RecordFiles& files() const { return files_; }
    CsvFormat format() const { return format_; }

private:
    std::optional<RecordFailure> failure_of(const CsvFile& file, const std::filesystem::path& path) const;

    RecordFiles files_;
    CsvFormat format_;
    std::optional<CsvFile> frames_;
    std::optional<CsvFile> events_;
};

RecordFiles daily_record_files(const std::filesystem::path& frames_file, std::chrono::year_month_day day);
// "2026-12-13", as a day file's name carries its day.
std::string day_file_date(std::chrono::year_month_day day);

// A gap between two days of a daily log longer than the days kept and this
// as well is not taken for time gone by: the computer's clock may have
// jumped, and the days before the gap are not removed.
inline constexpr std::chrono::days day_gap_margin{7};

// What --csv-keep finds of a daily log in `frames_file`'s folder. Only the
// log's own files count: regular files (no link) named as daily_record_files
// names them, whose first line is the header of their kind (the frames' or
// the events'), in either spelling; anything else is no business of it.
struct DayFileSweep {
    // Before the last `keep` days up to today (today counts as one), oldest first: to be removed.
    std::vector<std::filesystem::path> expired;
    // Before the days kept as well, but before a gap of more than keep +
    // day_gap_margin days between two days of the log or the newest and
    // today: kept, oldest first.
    std::vector<std::filesystem::path> held_back;
    struct Gap {
        std::filesystem::path newest_before;  // the newest file before the gap
        std::chrono::year_month_day before;
        std::chrono::year_month_day after;  // the next day of the log after it, or today
    };
    std::optional<Gap> gap;  // the newest gap, when files are held back
    // Dated after today: kept, oldest first.
    std::vector<std::filesystem::path> later;
};
DayFileSweep sweep_day_files(const std::filesystem::path& frames_file, std::chrono::year_month_day today, int keep);

}  // namespace zelk20
