/*
 * Keeps the CSV frame and event logs of a monitor run going through trouble by sending every row
 * through the Recorder. written() turns each row's outcome into lost-row counts and into lines
 * said through tell_: one when a file begins to fail, and one when it takes rows again. frame(),
 * events() and check() all pass their time to follow_day(), which, with daily files, puts a
 * Recorder on the new day's files and sweeps expired ones. Rows that come while no Recorder is
 * running are counted as lost.
 */
#include "cli/csv_log.h"

#include "cli/cli_texts.h"
#include "files/file_refusal.h"

namespace zelk20::cli {

// The recorder is built on the undated file and not started; start() replaces it with one on the
// files of the day.
CsvLog::CsvLog(CsvLogSettings settings, Language language, Tell tell)
    : settings_(std::move(settings)),
      language_(language),
      tell_(std::move(tell)),
      recorder_(record_files(settings_.file), settings_.format) {}

std::optional<std::string> CsvLog::start(std::chrono::system_clock::time_point now) {
    // Setting day_ first keeps the next follow_day() on the same day from reopening the files.
    if (settings_.daily) day_ = local_day(now);
    // The replace setting is honoured only here; every later open appends.
    recorder_ = Recorder(files_of(now), settings_.format);
    if (const std::optional<RecordFailure> failure =
            recorder_.start(settings_.replace ? LogFile::Start::replace : LogFile::Start::append)) {
        return problem_text(*failure);
    }
    remove_expired(now);
    return std::nullopt;
}

void CsvLog::frame(std::chrono::system_clock::time_point time, const StatusValues& values) {
    follow_day(time);
    // With no running recorder add() is not called, and written() counts the row as lost without
    // saying anything.
    written(frames_state_, recorder_.files().frames, recorder_.running() ? recorder_.add(time, values) : std::nullopt, 1);
}

void CsvLog::events(std::span<const HistoryEvent> events) {
    if (events.empty()) return;
    // The first event's time picks the day, so a batch spanning midnight goes whole into one day's
    // files.
    follow_day(events.front().time);
    // A row at a time: on a full disk a short row may fit where a long one did not.
    for (const HistoryEvent& event : events) {
        written(events_state_, recorder_.files().events,
                recorder_.running() ? recorder_.add(std::span(&event, 1)) : std::nullopt, 1);
    }
}

void CsvLog::check(std::chrono::system_clock::time_point now) {
    follow_day(now);
    // Retried on each check; open() says nothing again while both files are already failing.
    if (!recorder_.running()) return open(LogFile::Start::append);
    const std::optional<RecordFailure> failure = recorder_.check_place();
    // Only a vanished file is handled here; other failures show up in the rows' own outcomes.
    if (!failure || failure->problem != LogProblem::gone) return;
    // Whoever deleted or moved it, the log goes on in a file of the same name.
    const std::string file = failure->file.string();
    rows_lost_ += failure->rows_lost;
    tell_(failure->deleted ? fill(texts::csv_deleted.in(language_), {file, std::to_string(failure->rows_lost)})
                           : fill(texts::csv_moved.in(language_), {file}));
    open(LogFile::Start::append);
}

RecordFiles CsvLog::files_of(std::chrono::system_clock::time_point time) const {
    return settings_.daily ? daily_record_files(settings_.file, local_day(time)) : record_files(settings_.file);
}

void CsvLog::follow_day(std::chrono::system_clock::time_point time) {
    if (!settings_.daily) return;
    const std::chrono::year_month_day day = local_day(time);
    if (day == day_) return;
    day_ = day;
    recorder_ = Recorder(files_of(time), settings_.format);
    open(LogFile::Start::append);
    remove_expired(time);
}

void CsvLog::open(LogFile::Start start) {
    const std::optional<RecordFailure> failure = recorder_.start(start);
    if (!failure) return;
    // Neither file is written while one of them cannot be had: both lose their rows.
    if (!frames_state_.failing || !events_state_.failing) {
        tell_(fill(texts::csv_both_failing.in(language_), {problem_text(*failure)}));
    }
    frames_state_.failing = true;
    events_state_.failing = true;
}

void CsvLog::remove_expired(std::chrono::system_clock::time_point now) {
    if (!settings_.daily || !settings_.keep_days) return;
    const auto keep = static_cast<int>(*settings_.keep_days);
    const std::chrono::year_month_day today = local_day(now);
    const DayFileSweep sweep = sweep_day_files(settings_.file, today, keep);
    for (const std::filesystem::path& file : sweep.expired) {
        std::error_code error;
        if (std::filesystem::remove(file, error)) {
            tell_(fill(texts::csv_removed.in(language_), {file.string(), std::to_string(keep)}));
        } else if (error) {
            tell_(fill(texts::csv_remove_failed.in(language_), {file.string(), file_error_text(error, language_)}));
        }
    }
    // A look happens at the start and when a day begins: this is said once a day.
    if (sweep.gap) {
        // Days between the last file before the gap and the first after it, e.g. day 3 to day 10
        // gives 7.
        const auto gap_days = (std::chrono::sys_days(sweep.gap->after) - std::chrono::sys_days(sweep.gap->before)).count();
        tell_(fill(texts::csv_held_back.in(language_),
                   {std::to_string(sweep.held_back.size()), std::to_string(keep), sweep.gap->newest_before.string(),
                    std::to_string(gap_days), day_file_date(sweep.gap->after), day_file_date(today)}));
    }
    for (const std::filesystem::path& file : sweep.later) {
        // insert() reports a new entry only the first time, so each later file is named once per
        // run.
        if (later_told_.insert(file).second) {
            tell_(fill(texts::csv_later_kept.in(language_), {file.string(), day_file_date(today)}));
        }
    }
}

void CsvLog::written(FileState& state, const std::filesystem::path& file, const std::optional<RecordFailure>& failure,
                     std::size_t rows) {
    // A stopped recorder loses the row too, but only a real failure marks the file failing and is
    // said.
    if (failure || !recorder_.running()) {
        rows_lost_ += rows;
        state.lost_since_told += rows;
        if (failure && !state.failing) tell_(fill(texts::csv_failing.in(language_), {problem_text(*failure)}));
        if (failure) state.failing = true;
        return;
    }
    // A row that succeeds on a file that was not failing needs no line.
    if (!state.failing) return;
    tell_(fill(texts::csv_again.in(language_), {file.string(), std::to_string(state.lost_since_told)}));
    // Clearing the state resets both the flag and the count for the next bout of failure.
    state = FileState();
}

std::string CsvLog::problem_text(const RecordFailure& failure) const {
    const std::string file = failure.file.string();
    switch (failure.problem) {
    case LogProblem::in_use: return fill(texts::csv_in_use.in(language_), {file});
    case LogProblem::header_differs: return fill(texts::csv_header_differs.in(language_), {file});
    case LogProblem::none:
    case LogProblem::not_written:
    case LogProblem::gone: break;
    }
    // Not-written, gone and none all fall through to the general text, which names the file and
    // its error.
    return fill(texts::csv_not_written.in(language_), {file, file_error_text(failure.error, language_)});
}

}  // namespace zelk20::cli
