#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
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
    // and the next one is tried again.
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
// The files of the days before the last `keep` days up to `today` (today
// counts as one) that lie in `frames_file`'s folder: regular files named as
// daily_record_files names them, nothing else.
std::vector<std::filesystem::path> expired_day_files(const std::filesystem::path& frames_file,
                                                     std::chrono::year_month_day today, int keep);

}  // namespace zelk20
