#pragma once

#include <chrono>
#include <optional>
#include <span>

#include <QWidget>

#include "history/history.h"
#include "records/status_log.h"
#include "parameter/line_messages.h"
#include "texts/text_sets.h"

class QComboBox;
class QFileDialog;
class QIODevice;
class QLabel;
class QLayout;
class QPushButton;
class QSplitter;

namespace zelk20::ui {
class EventList;
class HistoryPlot;
class Recording;
}

// The history window: the module's twelve measured values over the last
// minutes or hours as a plot, the alarm, link, hand-over and configuration
// events as a list, and a recording of both to CSV files. One instance for
// the whole run; the main window feeds it from the start, shown or not, and
// closing only hides it. Collecting needs only the history: the plot, the
// list and the other controls are made when the window first shows. While it
// is hidden (or paused) the plot is left alone and rebuilt from the history
// when it shows again. Its size, place, division and time span are kept from
// run to run.
class TVerlauf : public QWidget {
    Q_OBJECT
public:
    TVerlauf();
    ~TVerlauf() override;

    // Shown the first time, its controls are made.
    void setVisible(bool visible) override;
    // The least size at which its controls show whole, without scrolling.
    QSize whole_size() const;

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
    // The port and device the main window monitors, for the saved picture's title.
    void port_in_use(const QString& port, const QString& device);
    // The configuration the parameter window read from the module or wrote
    // to it, for the service report.
    void configuration_read(const zelk20::ReadAnswer& answer);
    void configuration_written(const zelk20::ParameterSet& set);

    void aufnahmeClick();
    void bild_speichernClick();
    // "Bericht...": the service report as a PDF, to the file chosen.
    void berichtClick();
    // The service report of the view shown to `file`, which it replaces only
    // once written whole; the reason (which the status line shows too) when
    // it cannot be written.
    std::optional<QString> write_report(const QString& file);
    // The same report drawn into `out`, open for writing; the reason when
    // the drawing fails (zelk20ctl report, which claims its file itself).
    std::optional<QString> draw_report(QIODevice& out);
    // The view of the last `span`, whatever the span list offers: the report
    // of a monitor run of that length (zelk20ctl report).
    void show_last(std::chrono::seconds span);
    void pauseClick();
    void zeitraumChange();

    const zelk20::History& history() const { return history_; }
    // The saved picture's title, a line each: the module (version and Fa
    // number when a configuration was read), the port and its device, the
    // span shown with its date.
    QStringList picture_title() const;
    bool recording() const;
    // How long the last redraw of the plot took.
    double last_redraw_ms() const;

    QFileDialog* SaveDialog1 = nullptr;  // the recording's file, in one of two formats
    QFileDialog* SaveDialog2 = nullptr;  // the plot as a picture
    QFileDialog* SaveDialog3 = nullptr;  // the service report

signals:
    // A recording begins to `file` (the values' file), or ends (empty).
    void recording_changed(const QString& file);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The plot's view at the latest time before a picture or report is taken from it.
    void bring_plot_up_to_date();
    void build_controls();
    QLayout* build_tool_row();
    void note(std::span<const zelk20::HistoryEvent> events);
    // Files of the recording that exist already: append to them, replace them, or nothing (cancel).
    std::optional<zelk20::LogFile::Start> ask_about_existing(const QStringList& files);
    void show_status();
    // A file of the window's own written, or its failure said in red.
    void show_saved(const QString& file, const std::optional<QString>& failed);
    // The pause button says what a click does: pause, or resume.
    void show_pause();
    // What the user arranged: kept when the window hides, taken up when it is made.
    void remember_arrangement() const;
    void restore_arrangement();
    bool plot_live() const;
    std::chrono::seconds view_span() const;

    zelk20::History history_;
    zelk20::Language language_ = zelk20::Language::german;
    zelk20::ui::Recording* recording_ = nullptr;
    QString module_;  // version and Fa number, as the last configuration read gave them
    QString port_;    // and device, as the title names them
    std::string port_name_;
    std::string device_;
    std::optional<zelk20::ReadAnswer> configuration_;  // as last read or written
    bool configuration_written_ = false;

    // Made at the first showing.
    zelk20::ui::HistoryPlot* plot_ = nullptr;
    zelk20::ui::EventList* events_ = nullptr;
    QComboBox* zeitraum_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* aufnahme_ = nullptr;
    QLabel* status_ = nullptr;
    QSplitter* split_ = nullptr;
    QWidget* inside_ = nullptr;  // what the controls lie on, scrolled on a small screen

    QString last_recording_;   // the files the two dialogs returned last
    QString last_picture_;
    QString last_report_;
    bool placed_ = false;      // shown once in this run
};
