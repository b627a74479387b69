#include "records/recorder.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "records/calendar_time.h"

namespace zelk20 {

namespace {

constexpr std::string_view events_suffix = "-events";
constexpr std::string_view events_extension = ".csv";

// The day in `name` when it is `stem` + "-YYYY-MM-DD" + `ending`.
std::optional<std::chrono::year_month_day> day_in(std::string_view name, std::string_view stem, std::string_view ending) {
    constexpr std::size_t day_size = 11;  // "-2026-12-13"
    if (name.size() != stem.size() + day_size + ending.size() || !name.starts_with(stem) || !name.ends_with(ending)) {
        return std::nullopt;
    }
    const std::string_view day = name.substr(stem.size(), day_size);
    for (std::size_t k = 0; k < day.size(); ++k) {
        const bool dash = k == 0 || k == 5 || k == 8;
        if (dash ? day[k] != '-' : (day[k] < '0' || day[k] > '9')) return std::nullopt;
    }
    auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t k = from; k < from + count; ++k) value = value * 10 + (day[k] - '0');
        return value;
    };
    const std::chrono::year_month_day found{std::chrono::year(number(1, 4)),
                                            std::chrono::month(static_cast<unsigned>(number(6, 2))),
                                            std::chrono::day(static_cast<unsigned>(number(9, 2)))};
    if (!found.ok()) return std::nullopt;
    return found;
}

// The log's own by its first line: the header of its kind, in either spelling.
bool begins_with_header(const std::filesystem::path& file, std::string (*header)(CsvFormat)) {
    for (const CsvFormat format : {CsvFormat::plain, CsvFormat::excel_de}) {
        if (existing_log_start(file, header(format), format) == LogStart::header_matches) return true;
    }
    return false;
}

}  // namespace

RecordFiles record_files(const std::filesystem::path& frames_file) {
    std::filesystem::path events = frames_file;
    events.replace_filename(frames_file.stem().string() + std::string(events_suffix) + std::string(events_extension));
    return {.frames = frames_file, .events = events};
}

std::optional<RecordFailure> Recorder::start(LogFile::Start start) {
    stop();
    // One after the other: the events file is not even made while the frames' log is refused.
    frames_.emplace(CsvFile::held(files_.frames, csv_header(format_), format_));
    std::optional<RecordFailure> failure = failure_of(*frames_, files_.frames);
    if (!failure) {
        events_.emplace(CsvFile::held(files_.events, history_events_csv_header(format_), format_));
        failure = failure_of(*events_, files_.events);
    }
    // Neither is emptied or begun while the other is another's or holds something else.
    if (!failure && start == LogFile::Start::append) {
        for (auto [file, path] : {std::pair{&*frames_, &files_.frames}, std::pair{&*events_, &files_.events}}) {
            if (!failure && file->start_found() == LogStart::other) {
                failure = RecordFailure{.file = *path, .problem = LogProblem::header_differs, .error = {}, .deleted = false, .rows_lost = 0};
            }
        }
    }
    if (!failure) {
        frames_->begin(start);
        failure = failure_of(*frames_, files_.frames);
    }
    if (!failure) {
        events_->begin(start);
        failure = failure_of(*events_, files_.events);
    }
    if (failure) {
        // What this start made, and left empty, goes again.
        for (std::optional<CsvFile>* file : {&frames_, &events_}) {
            if (*file) (*file)->withdraw();
        }
        stop();
    }
    return failure;
}

std::optional<RecordFailure> Recorder::add(std::chrono::system_clock::time_point time, const StatusValues& values) {
    if (!running()) return std::nullopt;
    frames_->add(csv_row(time, values, format_));
    return failure_of(*frames_, files_.frames);
}

std::optional<RecordFailure> Recorder::add(std::span<const HistoryEvent> events) {
    if (!running()) return std::nullopt;
    // A later row that fits (a short one on a full disk) does not make up for one lost.
    std::optional<RecordFailure> failure;
    for (const HistoryEvent& event : events) {
        events_->add(csv_row(event, format_));
        if (!failure) failure = failure_of(*events_, files_.events);
    }
    return failure;
}

std::optional<RecordFailure> Recorder::check_place() {
    if (!running()) return std::nullopt;
    for (auto [file, path] : {std::pair{&*frames_, &files_.frames}, std::pair{&*events_, &files_.events}}) {
        // What a deleted file took since the last look is lost; counted before the look resets it.
        const std::size_t unchecked = file->rows_unchecked();
        file->check_place();
        std::optional<RecordFailure> failure = failure_of(*file, *path);
        if (!failure) continue;
        if (file->deleted()) {
            failure->deleted = true;
            failure->rows_lost = unchecked;
        }
        return failure;
    }
    return std::nullopt;
}

void Recorder::stop() {
    frames_.reset();
    events_.reset();
}

std::optional<RecordFailure> Recorder::failure_of(const CsvFile& file, const std::filesystem::path& path) const {
    if (file.good()) return std::nullopt;
    return RecordFailure{.file = path, .problem = file.problem(), .error = file.error(), .deleted = false, .rows_lost = 0};
}

std::string day_file_date(std::chrono::year_month_day day) {
    char text[32] = {};
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()));
    return text;
}

RecordFiles daily_record_files(const std::filesystem::path& frames_file, std::chrono::year_month_day day) {
    std::filesystem::path daily = frames_file;
    daily.replace_filename(frames_file.stem().string() + "-" + day_file_date(day) + frames_file.extension().string());
    return record_files(daily);
}

DayFileSweep sweep_day_files(const std::filesystem::path& frames_file, std::chrono::year_month_day today, int keep) {
    using namespace std::chrono;
    const std::string stem = frames_file.stem().string();
    const std::string extension = frames_file.extension().string();
    const std::string events_ending = std::string(events_suffix) + std::string(events_extension);
    std::filesystem::path folder = frames_file.parent_path();
    if (folder.empty()) folder = ".";
    std::vector<std::pair<year_month_day, std::filesystem::path>> ours;
    std::error_code error;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code kind_unknown;
        // A link or anything but a regular file is not the recording's.
        if (!entry.is_regular_file(kind_unknown) || entry.is_symlink(kind_unknown)) continue;
        const std::string name = entry.path().filename().string();
        if (const std::optional<year_month_day> day = day_in(name, stem, extension)) {
            if (begins_with_header(entry.path(), [](CsvFormat format) { return csv_header(format); })) {
                ours.emplace_back(*day, entry.path());
            }
        } else if (const std::optional<year_month_day> events_day = day_in(name, stem, events_ending)) {
            if (begins_with_header(entry.path(), [](CsvFormat format) { return history_events_csv_header(format); })) {
                ours.emplace_back(*events_day, entry.path());
            }
        }
    }
    std::sort(ours.begin(), ours.end());

    // From today back, the first gap too long to be time gone by.
    const days longest_gap = days(std::max(keep, 1)) + day_gap_margin;
    DayFileSweep sweep;
    year_month_day after = today;
    for (auto file = ours.rbegin(); file != ours.rend(); ++file) {
        if (file->first > today) continue;
        if (sys_days(after) - sys_days(file->first) > longest_gap) {
            sweep.gap = DayFileSweep::Gap{.newest_before = file->second, .before = file->first, .after = after};
            break;
        }
        after = file->first;
    }
    const year_month_day oldest_kept{sys_days(today) - days(std::max(keep, 1) - 1)};
    for (auto& [day, path] : ours) {
        if (day > today) {
            sweep.later.push_back(std::move(path));
        } else if (day < oldest_kept) {
            (sweep.gap && day <= sweep.gap->before ? sweep.held_back : sweep.expired).push_back(std::move(path));
        }
    }
    return sweep;
}

}  // namespace zelk20
