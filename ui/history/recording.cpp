#include "ui/history/recording.h"

#include <filesystem>

#include <QDir>
#include <QFileInfo>

#include "ui/message_text.h"

namespace zelk20::ui {

namespace {

std::filesystem::path path_of(const QString& name) { return std::filesystem::path(name.toStdU16String()); }

}  // namespace

void Recording::choose(const QString& frames_file, CsvFormat format) {
    format_ = format;
    const QFileInfo chosen(frames_file);
    frames_name_ = QDir::toNativeSeparators(frames_file);
    events_name_ = QDir::toNativeSeparators(chosen.dir().filePath(chosen.completeBaseName() + "-events.csv"));
}

QStringList Recording::existing_files() const {
    QStringList existing;
    for (const QString& name : {frames_name_, events_name_}) {
        if (QFileInfo::exists(name)) existing << name;
    }
    return existing;
}

bool Recording::start(LogFile::Start start, std::span<const HistoryEvent> standing) {
    failed_file_.clear();
    recorded_ = false;
    const std::string frames_header = csv_header(format_);
    const std::string events_header = history_events_csv_header(format_);
    if (start == LogFile::Start::append) {
        if (existing_log_start(path_of(frames_name_), frames_header, format_) == LogStart::other) {
            fail(frames_name_, {}, history_texts::header_differs);
            return false;
        }
        if (existing_log_start(path_of(events_name_), events_header, format_) == LogStart::other) {
            fail(events_name_, {}, history_texts::header_differs);
            return false;
        }
    }
    {
        // The values' file is emptied only when the events file is not another
        // program's: its lock is tried first, without emptying anything.
        LogFile events_probe;
        (void)events_probe.open(path_of(events_name_), LogFile::Start::append);
        if (events_probe.locked_by_another()) {
            fail(events_name_, {}, history_texts::file_in_use);
            return false;
        }
    }
    frames_file_.emplace(path_of(frames_name_), frames_header, format_, start);
    if (!frames_file_->good()) {
        fail(frames_name_, *frames_file_);
        return false;
    }
    events_file_.emplace(path_of(events_name_), events_header, format_, start);
    if (!events_file_->good()) {
        fail(events_name_, *events_file_);
        return false;
    }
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
    frames_file_.reset();
    events_file_.reset();
    if (was_running) emit running_changed({});
}

void Recording::add(std::chrono::system_clock::time_point time, const StatusValues& values) {
    if (!frames_file_) return;
    frames_file_->add(csv_row(time, values, format_));
    if (!frames_file_->good()) fail(frames_name_, *frames_file_);
}

void Recording::add(std::span<const HistoryEvent> events) {
    if (!events_file_) return;
    for (const HistoryEvent& event : events) events_file_->add(csv_row(event, format_));
    if (!events_file_->good()) fail(events_name_, *events_file_);
}

void Recording::check_place() {
    if (!running()) return;
    frames_file_->check_place();
    events_file_->check_place();
    if (!frames_file_->good()) {
        fail(frames_name_, *frames_file_);
    } else if (!events_file_->good()) {
        fail(events_name_, *events_file_);
    }
}

void Recording::fail(const QString& file, const CsvFile& written) {
    if (written.locked_by_another()) return fail(file, {}, history_texts::file_in_use);
    if (written.gone()) return fail(file, {}, history_texts::file_gone);
    fail(file, QString::fromLocal8Bit(written.error().message().c_str()), history_texts::file_not_written);
}

void Recording::fail(const QString& file, const QString& reason, const Message& what) {
    close_files();
    recorded_ = false;
    failed_file_ = file;
    failure_reason_ = reason;
    failure_text_ = &what;
    emit status_changed();
}

void Recording::report_failure(const QString& file, const QString& reason) {
    recorded_ = false;
    failed_file_ = QDir::toNativeSeparators(file);
    failure_reason_ = reason;
    failure_text_ = &history_texts::file_not_written;
    emit status_changed();
}

void Recording::clear_status() {
    failed_file_.clear();
    recorded_ = false;
    emit status_changed();
}

QString Recording::status_text(Language language) const {
    if (!failed_file_.isEmpty()) {
        return text(*failure_text_, language) + failed_file_ +
               (failure_reason_.isEmpty() ? QString() : " (" + failure_reason_ + ")");
    }
    if (running()) return text(history_texts::recording_to, language) + frames_name_ + ", " + events_name_;
    if (recorded_) return text(history_texts::recorded_to, language) + frames_name_ + ", " + events_name_;
    return {};
}

}  // namespace zelk20::ui
