#pragma once

#include <chrono>
#include <optional>
#include <span>

#include <QObject>
#include <QString>
#include <QStringList>

#include "link/history.h"
#include "link/status_log.h"
#include "texts/text_sets.h"

// The history window's recording: every frame to a CSV file in the format
// of zelk20ctl monitor --csv, the events to a second file beside it
// (log.csv, log-events.csv), until it is stopped or a file fails. Says in
// its status line where it records, where it recorded, or (red) which file
// failed and why.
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
    bool running() const { return frames_file_.has_value(); }
    CsvFormat format() const { return format_; }

    void add(std::chrono::system_clock::time_point time, const StatusValues& values);
    void add(std::span<const HistoryEvent> events);
    // Once a second: a file deleted or moved away would take the rows into nothing.
    void check_place();

    // A file of the window's own (the picture) could not be written: said in red as well.
    void report_failure(const QString& file, const QString& reason);
    void clear_status();

    QString status_text(Language language) const;
    bool failed() const { return !failed_file_.isEmpty(); }

signals:
    // It began (to `file`, the values' file) or ended (empty).
    void running_changed(const QString& file);
    // What the status line says has changed.
    void status_changed();

private:
    void fail(const QString& file, const CsvFile& written);
    void fail(const QString& file, const QString& reason, const Message& what);
    void close_files();

    std::optional<CsvFile> frames_file_;
    std::optional<CsvFile> events_file_;
    CsvFormat format_ = CsvFormat::plain;  // both files' format, chosen in the save dialog
    QString frames_name_;      // the recording's two files, as the status line names them
    QString events_name_;
    bool recorded_ = false;    // a recording ended: the status line says where its files are
    QString failed_file_;      // the file that could not be written, shown in red
    QString failure_reason_;   // and why, as the system said it
    const Message* failure_text_ = nullptr;  // what the status line says of it
};

}  // namespace zelk20::ui
