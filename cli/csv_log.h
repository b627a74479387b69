#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "records/recorder.h"
#include "texts/text_sets.h"

// What zelk20ctl monitor --csv writes: the frames' log and its events beside
// it, by the recording's rules (a log continued after its header, another
// file refused, no half row), for a service that runs for months: a file
// that fails is said at once and tried again with every row, the rows it
// could not take are counted, a file deleted or moved away is begun anew,
// and with --csv-daily each local day has its own pair of files, the oldest
// removed after --csv-keep days. Each of the two files fails and comes back
// on its own: a full disk may still take an events row into the room its
// file has left while the frames' log takes none.
namespace zelk20::cli {

struct CsvLogSettings {
    std::filesystem::path file;
    CsvFormat format = CsvFormat::plain;
    bool replace = false;  // the first files of the run begun anew, not continued
    bool daily = false;
    std::optional<long> keep_days;
};

class CsvLog {
public:
    // Each thing to say, as a line in `language`.
    using Tell = std::function<void(const std::string& line)>;

    CsvLog(CsvLogSettings settings, Language language, Tell tell);

    // The files of `now`'s day opened; the reason, said as a line, when they
    // cannot be: the run does not begin.
    std::optional<std::string> start(std::chrono::system_clock::time_point now);
    // A frame's row and the events' rows, in the files of their local day.
    void frame(std::chrono::system_clock::time_point time, const StatusValues& values);
    void events(std::span<const HistoryEvent> events);
    // Once a second: a file gone from under the log, a day begun, a file
    // that could not be opened tried again.
    void check(std::chrono::system_clock::time_point now);

    // Of both files, exactly.
    std::uint64_t rows_lost() const { return rows_lost_; }
    // The files written to now.
    const RecordFiles& files() const { return recorder_.files(); }

private:
    // One file's trouble: said when it begins to fail, and when it takes a row again with the rows it lost meanwhile.
    struct FileState {
        bool failing = false;
        std::uint64_t lost_since_told = 0;
    };

    RecordFiles files_of(std::chrono::system_clock::time_point time) const;
    // The recorder on the files of `time`'s day, once that day has come.
    void follow_day(std::chrono::system_clock::time_point time);
    void open(LogFile::Start start);
    void remove_expired(std::chrono::system_clock::time_point now);
    // A row's outcome in `file` (`state` its state).
    void written(FileState& state, const std::filesystem::path& file, const std::optional<RecordFailure>& failure,
                 std::size_t rows);
    std::string problem_text(const RecordFailure& failure) const;

    CsvLogSettings settings_;
    Language language_;
    Tell tell_;
    Recorder recorder_;
    std::optional<std::chrono::year_month_day> day_;  // of the files open, with daily files
    std::uint64_t rows_lost_ = 0;
    FileState frames_state_;
    FileState events_state_;
    std::set<std::filesystem::path> later_told_;  // day files after today, named once a run
};

}  // namespace zelk20::cli
