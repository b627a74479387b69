#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <span>
#include <system_error>

#include <QWidget>

#include "link/history.h"
#include "link/status_log.h"
#include "texts/text_sets.h"

class QCheckBox;
class QComboBox;
class QCPAxisRect;
class QCPGraph;
class QCustomPlot;
class QFileDialog;
class QLabel;
class QLayout;
class QPushButton;
class QSplitter;
class QTableView;
class QTimer;

namespace zelk20::ui {
class EventModel;
}

// The history window: the module's twelve measured values over the last
// minutes as a plot, the alarm, link, hand-over and configuration events as
// a list, and a recording of both to CSV files. One instance for the whole
// run; the main window feeds it from the start, shown or not, and closing
// only hides it. While it is hidden (or paused) the plot is left alone and
// rebuilt from the history when it shows again. Its size, place, division and
// time span are kept from run to run.
class TVerlauf : public QWidget {
    Q_OBJECT
public:
    TVerlauf();
    ~TVerlauf() override;

    using Moment = zelk20::Moment;

    // The main window's monitor: an accepted frame, a watchdog tick, the
    // hand-over of the port to the parameter window and its return; at the
    // moment of the call, or `at` another for a history filled at speed.
    void frame_taken(const zelk20::StatusValues& values, Moment at = Moment::now());
    void watchdog_tick(bool silent, Moment at = Moment::now());
    void handed_over(Moment at = Moment::now());
    void handed_back(Moment at = Moment::now());
    // What the parameter window did with the configuration; `detail` as the
    // user reads it (the module's version, a file's name).
    void configuration_step(zelk20::ConfigurationStep step, const QString& detail = {}, Moment at = Moment::now());

    // "Verlauf...": shown and raised; the first time in a run where it was
    // last, or else beside or below the main window's outer rectangle as far
    // as the screen allows. `frame`: what the window manager adds around the
    // main window, and so around this one.
    void open_beside(const QRect& main_frame, const QMargins& frame);

    // The language switch of the main window.
    void apply_language(zelk20::Language language);

    void aufnahmeClick();
    void bild_speichernClick();
    void pauseClick();
    void zeitraumChange();

    const zelk20::History& history() const { return history_; }
    bool recording() const { return frames_file_.has_value(); }
    // How long the last redraw of the plot took.
    double last_redraw_ms() const;

    QFileDialog* SaveDialog1 = nullptr;  // the recording's file, in one of two formats
    QFileDialog* SaveDialog2 = nullptr;  // the plot as a picture

signals:
    // A recording begins to `file` (the values' file), or ends (empty).
    void recording_changed(const QString& file);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build_controls();
    QLayout* build_tool_row();
    void build_plot();
    QLayout* build_legend();
    QWidget* build_event_table();
    // The time and event columns as wide as their texts; the state takes the rest.
    void fit_event_columns();
    void note(std::span<const zelk20::HistoryEvent> events);
    void record(std::span<const zelk20::HistoryEvent> events);
    void stop_recording();
    // Files of the recording that exist already: append to them, replace them, or nothing (cancel).
    std::optional<zelk20::LogFile::Start> ask_about_existing(const QStringList& files);
    // The recording stopped: `file` could not be written, is gone or is another's.
    void show_failure(const QString& file, const zelk20::CsvFile& written);
    void show_failure(const QString& file, const QString& reason, const zelk20::Message& what);
    void show_status();
    // What the user arranged: kept when the window hides, taken up at creation.
    void remember_arrangement() const;
    void restore_arrangement();
    // The plot from the whole history; then one point at a time while shown.
    void rebuild_plot();
    void append_to_plot(const zelk20::HistoryPoint& point);
    // The view moved on to the latest time, its value axes fitted, and redrawn.
    void update_view();
    // update_view() now, or once the time axis has moved by a pixel.
    void redraw_soon();
    bool plot_live() const;
    void set_series_visible(std::size_t series, bool visible);

    zelk20::History history_;
    zelk20::Language language_ = zelk20::Language::german;

    QCustomPlot* plot_ = nullptr;
    std::array<QCPAxisRect*, 2> axis_rects_{};  // voltages, currents
    std::array<QCPGraph*, zelk20::status_layout::measured_count> series_{};          // value label order
    std::array<QCPGraph*, zelk20::status_layout::threshold_count> threshold_lines_{}; // as the frame orders them
    std::array<QCheckBox*, zelk20::status_layout::measured_count> series_boxes_{};
    QComboBox* zeitraum_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* aufnahme_ = nullptr;
    QLabel* status_ = nullptr;
    QSplitter* split_ = nullptr;
    QTimer* redraw_timer_ = nullptr;
    std::chrono::steady_clock::time_point last_redraw_{};
    double paused_at_ = 0;  // the end of the view while paused, on the time axis
    QTableView* events_ = nullptr;
    zelk20::ui::EventModel* event_model_ = nullptr;

    std::optional<zelk20::CsvFile> frames_file_;
    std::optional<zelk20::CsvFile> events_file_;
    zelk20::CsvFormat recording_format_ = zelk20::CsvFormat::plain;  // both files' format, chosen in the save dialog
    QString frames_name_;      // the recording's two files, as the status line names them
    QString events_name_;
    bool recorded_ = false;    // a recording ended: the status line says where its files are
    QString failed_file_;      // the file that could not be written, shown in red
    QString failure_reason_;   // and why, as the system said it
    const zelk20::Message* failure_text_ = nullptr;  // what the status line says of it
    QString last_recording_;   // the files the two dialogs returned last
    QString last_picture_;
    bool placed_ = false;      // shown once in this run
};
