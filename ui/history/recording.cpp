#include "ui/history/recording.h"

#include <filesystem>

#include <QDir>
#include <QFileInfo>

#include "files/file_refusal.h"
#include "ui/file_saving.h"
#include "ui/message_text.h"

namespace zelk20::ui {

namespace {

QString name_of(const std::filesystem::path& path) {
    return QDir::toNativeSeparators(QString::fromStdU16String(path.u16string()));
}

}  // namespace

void Recording::choose(const QString& frames_file, CsvFormat format) {
    format_ = format;
    recorder_.emplace(record_files(file_path(frames_file)), format);
    frames_name_ = name_of(recorder_->files().frames);
    events_name_ = name_of(recorder_->files().events);
}

QStringList Recording::existing_files() const {
    QStringList existing;
    for (const QString& name : {frames_name_, events_name_}) {
        if (QFileInfo::exists(name)) existing << name;
    }
    return existing;
}

bool Recording::start(LogFile::Start start, std::span<const HistoryEvent> standing) {
    failure_.reset();
    recorded_ = false;
    if (!recorder_ || failed_with(recorder_->start(start))) return false;
    // Alarms lit before the recording began would otherwise have no row until they go off.
    add(standing);
    if (!running()) return false;
    emit running_changed(frames_name_);
    emit status_changed();
    return true;
}

void Recording::stop() {
    close_files();
    recorded_ = true;
    emit status_changed();
}

void Recording::close_files() {
    const bool was_running = running();
    if (recorder_) recorder_->stop();
    if (was_running) emit running_changed({});
}

void Recording::add(std::chrono::system_clock::time_point time, const StatusValues& values) {
    if (running()) failed_with(recorder_->add(time, values));
}

void Recording::add(std::span<const HistoryEvent> events) {
    if (running()) failed_with(recorder_->add(events));
}

void Recording::check_place() {
    if (running()) failed_with(recorder_->check_place());
}

bool Recording::failed_with(const std::optional<RecordFailure>& failure) {
    if (!failure) return false;
    Failure shown{.file = name_of(failure->file), .what = &history_texts::file_not_written, .reason = nullptr, .system_reason = {}};
    switch (failure->problem) {
    case LogProblem::in_use: shown.what = &history_texts::file_in_use; break;
    case LogProblem::header_differs: shown.what = &history_texts::header_differs; break;
    case LogProblem::gone: shown.what = &history_texts::file_gone; break;
    case LogProblem::none:
    case LogProblem::not_written:
        // Ours follow the window's language; the system's are its own words.
        shown.reason = refusal_message(failure->error);
        if (!shown.reason) shown.system_reason = QString::fromLocal8Bit(failure->error.message().c_str());
        break;
    }
    // The recording ends: a row lost would leave a gap no one sees.
    close_files();
    recorded_ = false;
    failure_ = std::move(shown);
    emit status_changed();
    return true;
}

void Recording::report_failure(const QString& file, const QString& reason) {
    recorded_ = false;
    failure_ = Failure{.file = QDir::toNativeSeparators(file), .what = &history_texts::file_not_written, .reason = nullptr,
                       .system_reason = reason};
    emit status_changed();
}

void Recording::clear_status() {
    failure_.reset();
    recorded_ = false;
    emit status_changed();
}

QString Recording::status_text(Language language) const {
    if (failure_) {
        const QString reason = failure_->reason ? text(*failure_->reason, language) : failure_->system_reason;
        return text(*failure_->what, language) + failure_->file + (reason.isEmpty() ? QString() : " (" + reason + ")");
    }
    if (running()) return text(history_texts::recording_to, language) + frames_name_ + ", " + events_name_;
    if (recorded_) return text(history_texts::recorded_to, language) + frames_name_ + ", " + events_name_;
    return {};
}

}  // namespace zelk20::ui
