#pragma once

#include <chrono>
#include <optional>
#include <span>

#include <QObject>
#include <QString>
#include <QStringList>

#include "history/history.h"
#include "records/recorder.h"
#include "texts/text_sets.h"

// The history window's recording: every frame to a CSV file in the format
// of zelk20ctl monitor --csv, the events to a second file beside it
// (log.csv, log-events.csv), until it is stopped or a file fails. Says in
// its status line where it records, where it recorded, or (red) which file
// failed and why. The files' rules are the recorder's, which zelk20ctl
// follows too.
namespace zelk20::ui {

class Recording : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The two files for the values' file chosen, as the status line names
    // them, and those of them that exist already.
    void choose(const QString& frames_file, CsvFormat format);
    QStringList existing_files() const;
    // Begins with the standing alarms as the events file's first rows; false
    // (and the status line says why) when a file cannot be written, is
    // another program's, or (appending) has another header.
    bool start(LogFile::Start start, std::span<const HistoryEvent> standing);
    // Stopped by the user: the status line then says where the files are.
    void stop();
    bool running() const { return recorder_ && recorder_->running(); }
    CsvFormat format() const { return format_; }

    void add(std::chrono::system_clock::time_point time, const StatusValues& values);
    void add(std::span<const HistoryEvent> events);
    // Once a second: a file deleted or moved away would take the rows into nothing.
    void check_place();

    // A file of the window's own (the picture) could not be written: said in red as well.
    void report_failure(const QString& file, const QString& reason);
    void clear_status();

    QString status_text(Language language) const;
    bool failed() const { return failure_.has_value(); }

signals:
    // It began (to `file`, the values' file) or ended (empty).
    void running_changed(const QString& file);
    // What the status line says has changed.
    void status_changed();

private:
    // A file that failed, as the status line names it.
    struct Failure {
        QString file;
        const Message* what;
        const Message* reason = nullptr;  // ours, in the window's language
        QString system_reason;            // or the system's words
    };

    bool failed_with(const std::optional<RecordFailure>& failure);
    void close_files();

    std::optional<Recorder> recorder_;
    CsvFormat format_ = CsvFormat::plain;  // both files' format, chosen in the save dialog
    QString frames_name_;      // the recording's two files, as the status line names them
    QString events_name_;
    bool recorded_ = false;    // a recording ended: the status line says where its files are
    std::optional<Failure> failure_;
};

}  // namespace zelk20::ui
