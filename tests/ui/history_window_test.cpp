// The history window on the offscreen platform against the simulated module:
// its menu item, opening and hiding, frames as points, the event list,
// recording and the picture.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QProcess>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QtTest>

#include <qcustomplot.h>

#include "records/status_log.h"
#include "sim/simulated_module.h"
#include "tests/support/test_frames.h"
#include "tests/support/port_mapping.h"
#include "tests/support/scratch_file_system.h"
#include "tests/support/window_fixture.h"
#include "tests/support/history_data.h"
#include "ui/history/event_model.h"
#include "ui/history/history_plot.h"
#include "ui/history/plot_marks.h"
#include "ui/history_window.h"
#include "ui/message_text.h"
#include "ui/parameter_window.h"
#include "ui/window_place.h"

using namespace zelk20;
using namespace zelk20::test;

namespace {

// The legend's name of each measured value, in the order the frame carries them.
const QStringList series_names = {"In1 U",    "In2 U",    "Out U",    "In1 I",    "In2 I",    "Out I",
                                  "In1 Umin", "In2 Umin", "Out Umin", "In1 Imax", "In2 Imax", "Out Imax"};

QCPGraph* graph_named(QCustomPlot* plot, const QString& name) {
    for (int k = 0; k < plot->graphCount(); ++k) {
        if (plot->graph(k)->name() == name) return plot->graph(k);
    }
    qFatal("no graph %s", qPrintable(name));
}

// The values a graph holds, gaps as NaN.
QList<double> values_of(QCPGraph* graph) {
    QList<double> values;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) values << it->value;
    return values;
}

std::size_t number_of_gaps(QCPGraph* graph) {
    std::size_t gaps = 0;
    for (double value : values_of(graph)) gaps += std::isnan(value) ? 1 : 0;
    return gaps;
}

QStringList split_row(const QString& row) { return row.split(','); }

// A history of a minute's frames, fed to a window as the monitor would,
// ending now: In1 at 24 V and 2 A; frames 20 to 29 with In1's over-current
// lit; a silence of three seconds before frame 30, a hand-over of five before
// frame 40. Keeps where each frame went on the time axis.
struct KnownMinute {
    std::vector<double> axis;
    std::vector<std::chrono::system_clock::time_point> wall;

    void feed(TVerlauf& window) {
        using namespace std::chrono_literals;
        Moment at{std::chrono::system_clock::now() - 20s, std::chrono::steady_clock::now() - 20s};
        for (int n = 0; n < 50; ++n) {
            if (n == 30) {
                window.watchdog_tick(true, at);
                at.wall += 3s;
                at.steady += 3s;
            }
            if (n == 40) {
                window.handed_over(at);
                at.wall += 5s;
                at.steady += 5s;
                window.handed_back(at);
            }
            StatusValues values;
            values.alarm = n >= 20 && n < 30 ? 0x08 : 0x00;
            values.measured_hundredths = {static_cast<std::uint16_t>(2400 + n), 2390, 2380, 200, 150, 350,
                                          2300, 2300, 2300, 250, 200, 450};
            values.threshold_tenths = {204, 204, 204, 50, 50, 80};
            window.frame_taken(values, at);
            axis.push_back(window.history().points().back().axis);
            wall.push_back(at.wall);
            at.wall += 200ms;
            at.steady += 200ms;
        }
    }
};

// The mouse over the plot, as Qt hands it over.
void send_mouse(QCustomPlot* plot, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, plot->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(plot, &event);
}

// The pixel of a place on the time axis, halfway down the currents' plot.
QPointF pixel_at(QCustomPlot* plot, double axis) {
    QCPAxisRect* rect = plot->axisRect(1);
    return {rect->axis(QCPAxis::atBottom)->coordToPixel(axis), rect->center().y() + 0.0};
}

QString local(std::chrono::system_clock::time_point time) {
    return QDateTime::fromMSecsSinceEpoch(
               std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count())
        .toString("yyyy-MM-dd HH:mm:ss");
}

// A CSV row's fields, quotes taken off as RFC 4180 puts them on.
QStringList csv_fields(const QString& row) {
    QStringList fields{QString()};
    bool quoted = false;
    for (qsizetype k = 0; k < row.size(); ++k) {
        const QChar c = row[k];
        if (quoted && c == '"' && k + 1 < row.size() && row[k + 1] == '"') {
            fields.last() += '"';
            ++k;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields << QString();
        } else {
            fields.last() += c;
        }
    }
    return fields;
}

QStringList lines_of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

}  // namespace

class HistoryWindowTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        program.reset();
        module.reset();
        ports.restore();
    }

    void menu_item_sits_between_info_and_beenden();
    void opens_non_modally_and_closing_only_hides();
    void frames_become_points_in_volts_and_amperes();
    void views_and_pause_data();
    void views_and_pause();
    void alarm_bit_on_and_off_gives_two_rows();
    void event_times_carry_their_offset_at_the_clock_change();
    void full_event_list_drops_its_oldest_row_in_place();
    void silent_second_gives_the_link_rows_and_a_gap();
    void wall_clock_set_back_keeps_the_order_and_leaves_a_gap();
    void hand_over_gives_its_rows_and_a_gap();
    void recording_parses_back_to_the_frames_sent();
    void recording_begins_with_the_alarms_standing();
    void recording_in_the_format_chosen_data();
    void recording_in_the_format_chosen();
    void recording_that_cannot_write_is_reported_in_red_data();
    void recording_that_cannot_write_is_reported_in_red();
    void recording_refused_by_another_writer_or_gone_is_reported_in_red();
    void recording_to_existing_files_asks_to_append_or_replace_data();
    void recording_to_existing_files_asks_to_append_or_replace();
    void plot_saved_as_png();
    void parameter_window_steps_become_rows_and_records();
    void place_beside_or_below_the_main_window_data();
    void place_beside_or_below_the_main_window();
    void arrangement_is_kept_from_run_to_run();
    void event_list_shows_the_newest_row_whole();
    void plot_is_made_at_the_first_opening();
    void pause_shows_as_pause();
    void wheel_zooms_about_the_pointer_and_a_drag_moves_the_view();
    void readout_names_the_values_lamps_and_gaps_data();
    void readout_names_the_values_lamps_and_gaps();
    void alarm_bands_follow_the_module_s_alarm();
    void value_axes_show_the_values_and_mark_thresholds_outside();
    void day_view_keeps_a_one_frame_dip();
    void lines_shown_live_fold_into_buckets_as_a_rebuild_does();
    void lines_drawn_afresh_hold_the_bucket_still_filling();
    void report_holds_the_configuration_and_events_data();
    void report_holds_the_configuration_and_events();
    void picture_and_report_replace_only_what_they_should_data();
    void picture_and_report_replace_only_what_they_should();

private:
    // Answers the question about existing files with the button named
    // `button`, keeping the question's text in `asked`.
    static void answer_existing_files(const QString& button, QString* asked = nullptr) {
        when_modal<QMessageBox>([button, asked](QMessageBox* box) {
            if (box->objectName() != "datei_vorhanden") return;
            if (asked != nullptr) *asked = box->text();
            if (auto* chosen = box->findChild<QPushButton*>(button)) chosen->click();
        });
    }

    // The program on the simulated module, the history window shown.
    void start(sim::Options options = {}, sim::Faults faults = {}) {
        module = sim::SimulatedModule::start(std::move(options));
        QVERIFY(module);
        module->set_faults(faults);
        ports.map(1, module->port_path());
        program = std::make_unique<Program>();
        program->main()->show();
        control<QAction>(program->main(), "verlauf")->trigger();
        QVERIFY(verlauf()->isVisible());
    }
    TVerlauf* verlauf() const { return program->verlauf(); }
    QAbstractItemModel* events() const { return control<QTableView>(verlauf(), "events")->model(); }
    QString cell(int row, int column) const { return events()->index(row, column).data().toString(); }
    // The event list as "event: state", newest first.
    QStringList event_rows() const {
        QStringList rows;
        for (int r = 0; r < events()->rowCount(); ++r) rows << cell(r, 1) + ": " + cell(r, 2);
        return rows;
    }
    QCustomPlot* plot() const { return control<QCustomPlot>(verlauf(), "diagramm"); }
    std::size_t points() const { return verlauf()->history().points().size(); }

    std::unique_ptr<sim::SimulatedModule> module;
    std::unique_ptr<Program> program;
    zelk20::test::PortMapping ports;
};

void HistoryWindowTest::menu_item_sits_between_info_and_beenden() {
    program = std::make_unique<Program>();
    QStringList items;
    for (QAction* action : control<QMenu>(program->main(), "oeffnen1")->actions()) items << action->objectName();
    QCOMPARE(items, (QStringList{"speicher_datei", "verlauf", "Beenden1"}));
}

void HistoryWindowTest::opens_non_modally_and_closing_only_hides() {
    start();
    TVerlauf* window = verlauf();
    QVERIFY(!window->isModal());
    QVERIFY(program->main()->isEnabled());
    QVERIFY(program->main()->Timer1->isActive());
    QVERIFY(window->minimumSize() != window->maximumSize());  // resizable
    window->resize(700, 500);
    QCOMPARE(window->size(), QSize(700, 500));
    QTRY_VERIFY(points() >= 2);  // the monitor goes on while it is open

    window->close();
    QVERIFY(!window->isVisible());
    const std::size_t hidden_at = points();
    QTRY_VERIFY(points() > hidden_at);  // and collects while it is hidden
    control<QAction>(program->main(), "verlauf")->trigger();
    QCOMPARE(program->windows.verlauf, window);
    QVERIFY(window->isVisible());
    // Shown again, the plot holds what came while hidden.
    QCOMPARE(static_cast<std::size_t>(graph_named(plot(), "In1 U")->data()->size()), points());
}

void HistoryWindowTest::frames_become_points_in_volts_and_amperes() {
    start({.frame_content = numbered_frame});
    QTRY_VERIFY(points() >= 6);
    for (const HistoryPoint& point : verlauf()->history().points()) {
        const std::size_t number = point.values.measured_hundredths[3] + 1000u * point.values.measured_hundredths[4];
        QCOMPARE(point.values, accepted_status_values(numbered_frame(number)).value());
    }
    // The plot's last point of every series: the value sent, in volts or amperes.
    const std::size_t at_plot = points();
    const StatusValues sent = verlauf()->history().points().back().values;
    for (std::size_t k = 0; k < 12; ++k) {
        QCPGraph* graph = graph_named(plot(), series_names[static_cast<int>(k)]);
        // Lowest voltages and highest currents are kept as steps, from their changes.
        if (k < 6) QCOMPARE(static_cast<std::size_t>(graph->data()->size()), at_plot);
        QCOMPARE(values_of(graph).last(), sent.measured_hundredths[k] / 100.0);
        QCOMPARE(graph->valueAxis()->label(), QString(measured_in_volts(k) ? "U [V]" : "I [A]"));
    }
    const QList<double> i1 = values_of(graph_named(plot(), "In1 I"));
    QCOMPARE(i1[i1.size() - 1] - i1[i1.size() - 2], 0.01);  // numbered frames count up in I1
    QCOMPARE(events()->rowCount(), 0);
}

void HistoryWindowTest::views_and_pause_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<double>("seconds");
    QTest::newRow("1 min") << 0 << 60.0;
    QTest::newRow("10 min") << 1 << 600.0;
    QTest::newRow("60 min") << 2 << 3600.0;
}

void HistoryWindowTest::views_and_pause() {
    QFETCH(int, view);
    QFETCH(double, seconds);
    start();
    auto* span = control<QComboBox>(verlauf(), "zeitraum");
    QCOMPARE(span->currentText(), QString("10 min"));
    span->setCurrentIndex(view);
    QCOMPARE(span->currentText(), QString("%1 min").arg(seconds / 60));
    QTRY_VERIFY(points() >= 2);
    QCPAxis* time_axis = graph_named(plot(), "In1 I")->keyAxis();
    QCOMPARE(time_axis->range().size(), seconds);
    // The view ends at the latest frame; on the longer views it moves on a
    // pixel at a time, so the newest points may run a little ahead of it.
    QTRY_VERIFY(graph_named(plot(), "In1 I")->data()->constEnd()[-1].key - time_axis->range().upper <= seconds / 100);

    // Paused, the view stands still while the history goes on.
    auto* pause = control<QPushButton>(verlauf(), "pause");
    pause->click();
    QVERIFY(pause->isChecked());
    const QCPRange frozen = time_axis->range();
    const int plotted = graph_named(plot(), "In1 U")->data()->size();
    const std::size_t at = points();
    QTRY_VERIFY(points() >= at + 3);
    QCOMPARE(time_axis->range(), frozen);
    QCOMPARE(graph_named(plot(), "In1 U")->data()->size(), plotted);
    pause->click();
    QCOMPARE(static_cast<std::size_t>(graph_named(plot(), "In1 U")->data()->size()), points());
    QVERIFY(time_axis->range().upper > frozen.upper);

    // A line switched off takes its threshold with it.
    control<QCheckBox>(verlauf(), "kurve_u2")->setChecked(false);
    QVERIFY(!graph_named(plot(), "In2 U")->visible());
    int dashed_shown = 0;
    for (int k = 0; k < plot()->graphCount(); ++k) {
        QCPGraph* graph = plot()->graph(k);
        if (graph->pen().style() == Qt::DashLine && graph->visible()) ++dashed_shown;
    }
    QCOMPARE(dashed_shown, 5);
}

void HistoryWindowTest::alarm_bit_on_and_off_gives_two_rows() {
    start({}, {.alarm = 0x00});
    QTRY_VERIFY(points() >= 2);
    module->set_faults({.alarm = 0x10});
    QTRY_COMPARE(events()->rowCount(), 1);
    module->set_faults({.alarm = 0x00});
    QTRY_COMPARE(events()->rowCount(), 2);
    QCOMPARE(event_rows(), (QStringList{"Überstrom I2: aus", "Überstrom I2: ein"}));
    QVERIFY(cell(0, 0) >= cell(1, 0));  // newest at the top
    QVERIFY2(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3}$)").match(cell(0, 0)).hasMatch(),
             qPrintable(cell(0, 0)));
    program->main()->englischClick();
    QCOMPARE(event_rows(), (QStringList{"overcurrent I2: off", "overcurrent I2: on"}));
    QCOMPARE(events()->headerData(1, Qt::Horizontal).toString(), QString("event"));
}

void HistoryWindowTest::event_times_carry_their_offset_at_the_clock_change() {
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    // 2026-10-25: at 03:00 summer time the clocks go back to 02:00.
    const auto utc = [](int hour, int minute) {
        return std::chrono::system_clock::from_time_t(1792886400 + hour * 3600 + minute * 60);
    };
    History history;
    ui::EventModel model(history, nullptr);
    for (const auto time : {utc(0, 10), utc(0, 30), utc(1, 30), utc(1, 40)}) {
        history.configuration({time, std::chrono::steady_clock::now()}, ConfigurationStep::written);
        model.follow();
    }
    QStringList shown;
    QStringList tips;
    for (int r = 0; r < model.rowCount({}); ++r) {
        shown << model.index(r, 0).data().toString();
        tips << model.index(r, 0).data(Qt::ToolTipRole).toString();
    }
    if (zone.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", zone);
    }
    ::tzset();
    // Newest first: the repeated hour is told apart where the offset changes.
    QCOMPARE(shown, (QStringList{"2026-10-25 02:40:00,000", "2026-10-25 02:30:00,000 +01:00",
                                 "2026-10-25 02:30:00,000", "2026-10-25 02:10:00,000"}));
    QCOMPARE(tips, (QStringList{"2026-10-25 02:40:00,000 +01:00", "2026-10-25 02:30:00,000 +01:00",
                                "2026-10-25 02:30:00,000 +02:00", "2026-10-25 02:10:00,000 +02:00"}));
}

void HistoryWindowTest::wall_clock_set_back_keeps_the_order_and_leaves_a_gap() {
    using namespace std::chrono_literals;
    TVerlauf window;
    window.show();
    const auto steady = std::chrono::steady_clock::now() - 4s;
    const auto wall = std::chrono::system_clock::now();
    StatusValues values;
    for (int n = 0; n < 20; ++n) {
        values.measured_hundredths[0] = static_cast<std::uint16_t>(2400 + n);
        // Set back ten minutes after the tenth frame.
        window.frame_taken(values, {wall + n * 200ms - (n >= 10 ? 10min : 0min), steady + n * 200ms});
    }
    QCPGraph* graph = graph_named(control<QCustomPlot>(&window, "diagramm"), "In1 U");
    QCPGraphDataContainer& data = *graph->data();
    QCOMPARE(data.size(), 21);  // twenty points and the gap
    for (auto it = data.constBegin() + 1; it != data.constEnd(); ++it) QVERIFY(it->key > (it - 1)->key);
    QCOMPARE(number_of_gaps(graph), std::size_t{1});
    // The view ends now on the monotonic clock: the points after the change are in it.
    QVERIFY(graph->keyAxis()->range().contains((data.constEnd() - 1)->key));
}

void HistoryWindowTest::full_event_list_drops_its_oldest_row_in_place() {
    using namespace std::chrono_literals;
    History history;
    ui::EventModel model(history, nullptr);
    Moment at = Moment::now();
    const auto add = [&](int n) {
        history.configuration(at, ConfigurationStep::file_saved, std::to_string(n));
        at.steady += 1ms;
        model.follow();
    };
    for (int n = 0; n < static_cast<int>(history_event_capacity); ++n) add(n);
    QCOMPARE(model.rowCount({}), static_cast<int>(history_event_capacity));
    // The model's own checks from the full list on: run at every one of the
    // 10,000 rows coming in they take minutes under the address sanitizer.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // The user's row: it keeps its event as rows come at the top and go at the bottom.
    const QPersistentModelIndex chosen = model.index(5, 2);
    QCOMPARE(chosen.data().toString(), QString::number(history_event_capacity - 6));
    for (int n = 0; n < 3; ++n) add(static_cast<int>(history_event_capacity) + n);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(removed.count(), 3);
    QCOMPARE(model.rowCount({}), static_cast<int>(history_event_capacity));
    QCOMPARE(chosen.row(), 8);
    QCOMPARE(chosen.data().toString(), QString::number(history_event_capacity - 6));
    QCOMPARE(model.index(0, 2).data().toString(), QString::number(history_event_capacity + 2));
    QCOMPARE(model.index(model.rowCount({}) - 1, 2).data().toString(), QString("3"));

    // Aged out as the points are: removed at the bottom with the next frame.
    at.steady += history_event_span;
    history.frame(at, {});
    model.follow();
    QCOMPARE(model.rowCount({}), 0);
    QCOMPARE(resets.count(), 0);

    // A flickering alarm: one row counting its changes, in the window's language.
    for (std::uint8_t alarm : {0x01, 0x00, 0x01, 0x00, 0x01}) {
        StatusValues values;
        values.alarm = alarm;
        at.steady += 200ms;
        history.frame(at, values);
        model.follow();
    }
    QCOMPARE(model.rowCount({}), 2);
    QCOMPARE(model.index(0, 2).data().toString(), QString("ein (4 Wechsel)"));
    model.set_language(Language::english);
    QCOMPARE(model.index(0, 2).data().toString(), QString("on (4 changes)"));
    QCOMPARE(model.index(1, 2).data().toString(), QString("on"));
}

void HistoryWindowTest::silent_second_gives_the_link_rows_and_a_gap() {
    start({}, {.alarm = 0x00});
    QTRY_VERIFY(points() >= 2);
    module->set_faults({.silent = true, .alarm = 0x00});
    QTRY_COMPARE_WITH_TIMEOUT(event_rows(), QStringList{"Verbindung zum Modul: unterbrochen"}, 4000);
    QCOMPARE(number_of_gaps(graph_named(plot(), "Out U")), std::size_t{0});
    module->set_faults({.alarm = 0x00});
    QTRY_COMPARE_WITH_TIMEOUT(event_rows().size(), 2, 4000);
    QCOMPARE(event_rows(), (QStringList{"Verbindung zum Modul: wieder da", "Verbindung zum Modul: unterbrochen"}));
    for (const QString& name : series_names) QCOMPARE(number_of_gaps(graph_named(plot(), name)), std::size_t{1});
}

void HistoryWindowTest::hand_over_gives_its_rows_and_a_gap() {
    start({}, {.alarm = 0x00});
    QTRY_VERIFY(points() >= 2);
    program->main()->Button1Click();
    QCOMPARE(event_rows(), QStringList{"Parametrierung: Port übergeben"});
    QTest::qWait(2500);  // the watchdog finds the line silent meanwhile: the hand-over's silence, no row
    QCOMPARE(event_rows().size(), 1);
    control<QAction>(program->para(), "schliessen")->trigger();
    QCOMPARE(event_rows(), (QStringList{"Parametrierung: Port zurück", "Parametrierung: Port übergeben"}));
    const std::size_t before = points();
    QTRY_VERIFY_WITH_TIMEOUT(points() > before, 4000);
    QVERIFY(verlauf()->history().points()[before].gap == HistoryGap::hand_over);
    QCOMPARE(number_of_gaps(graph_named(plot(), "In2 I")), std::size_t{1});
    QCOMPARE(event_rows().size(), 2);
    // The gap begins at the last point before the hand-over, in the lines
    // drawn as steps too, which would otherwise carry their value across it.
    for (const QString& name : {QString("In1 U"), QString("Out Umin"), QString("In2 Imax")}) {
        QCPGraphDataContainer& data = *graph_named(plot(), name)->data();
        for (auto it = data.constBegin() + 1; it != data.constEnd(); ++it) {
            if (std::isnan(it->value)) QVERIFY2(it->key - (it - 1)->key < 0.01, qPrintable(name));
        }
    }
}

void HistoryWindowTest::recording_parses_back_to_the_frames_sent() {
    QTemporaryDir folder;
    start({.frame_content = numbered_frame});
    QTRY_VERIFY(points() >= 1);
    const QString path = folder.filePath("log.csv");
    answer_next_dialog(path);
    control<QPushButton>(verlauf(), "aufnahme")->click();
    QVERIFY(verlauf()->recording());
    // The button says a recording runs, and so does the main window's connection line.
    QCOMPARE(control<QPushButton>(verlauf(), "aufnahme")->text(), QString("Aufnahme läuft – beenden"));
    QVERIFY(!control<QPushButton>(verlauf(), "aufnahme")->icon().isNull());
    QVERIFY(control<QLabel>(verlauf(), "aufnahme_status")->text().contains("log.csv"));
    QCOMPARE(control<QLabel>(program->main(), "verbindung")->text().section('\n', 2), QString("Aufnahme: log.csv"));

    verlauf()->close();  // recording goes on while the window is hidden
    const std::size_t first = points();
    QTRY_VERIFY(points() >= first + 3);
    module->set_faults({.silent = true});
    QTRY_COMPARE_WITH_TIMEOUT(events()->rowCount(), 1, 4000);
    module->set_faults({});
    QTRY_COMPARE_WITH_TIMEOUT(events()->rowCount(), 2, 4000);
    const std::size_t last = points();
    QTRY_VERIFY(points() >= last + 2);
    control<QPushButton>(verlauf(), "aufnahme")->click();
    QVERIFY(!verlauf()->recording());
    QCOMPARE(control<QPushButton>(verlauf(), "aufnahme")->text(), QString("Aufnahme..."));
    // Stopped, it says where the files are.
    QCOMPARE(control<QLabel>(verlauf(), "aufnahme_status")->text(),
             "Aufnahme gespeichert in " + path + ", " + folder.filePath("log-events.csv"));
    QCOMPARE(control<QLabel>(program->main(), "verbindung")->text().count('\n'), 1);
    const std::size_t recorded = points() - first;

    const QStringList rows = lines_of(path);
    QCOMPARE(rows.value(0), QString::fromStdString(csv_header()));
    QCOMPARE(static_cast<std::size_t>(rows.size() - 1), recorded);
    std::size_t previous = 0;
    for (int r = 1; r < rows.size(); ++r) {
        const QStringList fields = split_row(rows[r]);
        QCOMPARE(fields.size(), 1 + 18 + 8);
        // I1 and I2 carry the frame's number; every other field must be that frame's.
        const std::size_t number = static_cast<std::size_t>(std::lround(fields[4].toDouble() * 100)) +
                                   1000 * static_cast<std::size_t>(std::lround(fields[5].toDouble() * 100));
        QVERIFY(number > previous);
        previous = number;
        const StatusValues sent = accepted_status_values(numbered_frame(number)).value();
        for (std::size_t k = 0; k < 12; ++k) QCOMPARE(fields[1 + static_cast<int>(k)].toDouble(), sent.measured_hundredths[k] / 100.0);
        for (std::size_t k = 0; k < 6; ++k) QCOMPARE(fields[13 + static_cast<int>(k)].toDouble(), sent.threshold_tenths[k] / 10.0);
        QCOMPARE(fields.mid(19).join(','), QString("0,0,0,0,0,0,0,0"));
    }
    const QStringList event_lines = lines_of(folder.filePath("log-events.csv"));
    QCOMPARE(event_lines.size(), 3);
    QCOMPARE(event_lines[0], QString("time,event,state"));
    QVERIFY(event_lines[1].endsWith(",link,silent"));
    QVERIFY(event_lines[2].endsWith(",link,back"));
    QCOMPARE(event_lines[1].section(',', 0, 0).size(), QString("2026-12-10T14:05:09.042+01:00").size());
}

void HistoryWindowTest::recording_begins_with_the_alarms_standing() {
    QTemporaryDir folder;
    start({}, {.alarm = 0x90});
    QTRY_COMPARE(events()->rowCount(), 2);
    answer_next_dialog(folder.filePath("log.csv"));
    control<QPushButton>(verlauf(), "aufnahme")->click();
    QVERIFY(verlauf()->recording());
    module->set_faults({.alarm = 0x80});
    QTRY_COMPARE(events()->rowCount(), 3);
    control<QPushButton>(verlauf(), "aufnahme")->click();
    QStringList recorded;
    for (const QString& row : lines_of(folder.filePath("log-events.csv")).mid(1)) recorded << row.section(',', 1);
    QCOMPARE(recorded, (QStringList{"alarm_overcurrent_in2,on", "alarm_hardware_fault,on", "alarm_overcurrent_in2,off"}));
}

void HistoryWindowTest::recording_in_the_format_chosen_data() {
    QTest::addColumn<bool>("english");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QByteArray>("start");  // what both files begin with
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QChar>("decimal_mark");
    const QStringList german = {"CSV (*.csv)", "CSV für Excel deutsch: Semikolon, Dezimalkomma (*.csv)"};
    const QStringList english = {"CSV (*.csv)", "CSV for German Excel: semicolon, decimal comma (*.csv)"};
    QTest::newRow("CSV, German") << false << 0 << german << QByteArray("time,") << QChar(',') << QChar('.');
    QTest::newRow("Excel German, German") << false << 1 << german << QByteArray("\xEF\xBB\xBFtime;") << QChar(';')
                                          << QChar(',');
    QTest::newRow("Excel German, English") << true << 1 << english << QByteArray("\xEF\xBB\xBFtime;") << QChar(';')
                                           << QChar(',');
}

// The save dialog offers the two formats in the window's language; the one
// picked goes to both files, and is offered first the next time.
void HistoryWindowTest::recording_in_the_format_chosen() {
    QFETCH(bool, english);
    QFETCH(int, filter);
    QFETCH(QStringList, offered);
    QFETCH(QByteArray, start);
    QFETCH(QChar, separator);
    QFETCH(QChar, decimal_mark);
    QTemporaryDir folder;
    this->start({}, {.alarm = 0x00});  // no alarm comes or goes: the event file holds its header alone
    if (english) program->main()->englischClick();
    const QString path = folder.filePath("log.csv");
    QStringList shown;
    QString first_offered;
    when_modal<QFileDialog>([&, filter](QFileDialog* dialog) {
        shown = dialog->nameFilters();
        first_offered = dialog->selectedNameFilter();
        // As the user picks it, in the dialog's file type list.
        if (auto* types = dialog->findChild<QComboBox*>("fileTypeCombo")) types->setCurrentIndex(filter);
        answer_next_dialog(path);
    });
    control<QPushButton>(verlauf(), "aufnahme")->click();
    QCOMPARE(shown, offered);
    QCOMPARE(first_offered, offered[0]);
    QVERIFY(verlauf()->recording());
    const std::size_t first = points();
    QTRY_VERIFY(points() >= first + 3);
    control<QPushButton>(verlauf(), "aufnahme")->click();
    QVERIFY(!verlauf()->recording());

    QFile frames(path);
    QVERIFY(frames.open(QIODevice::ReadOnly));
    const QByteArray bytes = frames.readAll();
    QVERIFY2(bytes.startsWith(start), bytes.left(20).constData());
    const QStringList rows = QString::fromUtf8(bytes.mid(start.size() - 5)).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(rows.value(0).split(separator), QString::fromStdString(csv_header()).split(','));
    QCOMPARE(static_cast<std::size_t>(rows.size() - 1), points() - first);
    for (int r = 1; r < rows.size(); ++r) {
        const QStringList fields = rows[r].split(separator);
        QCOMPARE(fields.size(), 1 + 18 + 8);
        const StatusValues& sent = verlauf()->history().points()[first + static_cast<std::size_t>(r) - 1].values;
        for (int k = 0; k < 12; ++k) {
            QCOMPARE(QString(fields[1 + k]).replace(decimal_mark, '.').toDouble(),
                     sent.measured_hundredths[static_cast<std::size_t>(k)] / 100.0);
        }
        for (int k = 0; k < 6; ++k) {
            QCOMPARE(QString(fields[13 + k]).replace(decimal_mark, '.').toDouble(),
                     sent.threshold_tenths[static_cast<std::size_t>(k)] / 10.0);
        }
    }
    QFile events(folder.filePath("log-events.csv"));
    QVERIFY(events.open(QIODevice::ReadOnly));
    QCOMPARE(events.readAll(), start.left(start.size() - 5) + QString("time%1event%1state\r\n").arg(separator).toUtf8());

    // The next recording offers the format of this one first.
    when_modal<QFileDialog>([&](QFileDialog* dialog) {
        first_offered = dialog->selectedNameFilter();
        dialog->reject();
    });
    control<QPushButton>(verlauf(), "aufnahme")->click();
    QVERIFY(!verlauf()->recording());
    QCOMPARE(first_offered, offered[filter]);
}

void HistoryWindowTest::recording_that_cannot_write_is_reported_in_red_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("german_reason");
    QTest::addColumn<QString>("english_reason");
    // Not even root can make a file there: the system's reason, in either language.
    const QString absent = QString::fromLocal8Bit(std::strerror(ENOENT));
    QTest::newRow("German") << "/proc/zelk20-history.csv" << false << absent << absent;
    QTest::newRow("English") << "/proc/zelk20-history.csv" << true << absent << absent;
    // A FIFO is neither written into nor waited on; the reason is ours.
    const QString fifo = QDir::temp().filePath("zelk20-history-fifo-" + QString::number(::getpid()) + ".csv");
    QTest::newRow("a FIFO") << fifo << true << "keine gewöhnliche Datei, sondern eine benannte Pipe (FIFO)"
                            << "not a regular file but a named pipe (FIFO)";
}

void HistoryWindowTest::recording_that_cannot_write_is_reported_in_red() {
    QFETCH(QString, path);
    QFETCH(bool, english);
    QFETCH(QString, german_reason);
    QFETCH(QString, english_reason);
    const bool fifo = path.endsWith("-fifo-" + QString::number(::getpid()) + ".csv");
    if (fifo) QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
    const auto remove_fifo = qScopeGuard([&] {
        if (fifo) QFile::remove(path);
    });
    start();
    if (english) program->main()->englischClick();
    answer_next_dialog(path);
    if (fifo) answer_existing_files("ersetzen");
    control<QPushButton>(verlauf(), "aufnahme")->click();
    auto* status = control<QLabel>(verlauf(), "aufnahme_status");
    // Which file, and why.
    QCOMPARE(status->text(), english ? "cannot write the file: " + path + " (" + english_reason + ")"
                                     : "Datei lässt sich nicht schreiben: " + path + " (" + german_reason + ")");
    QCOMPARE(status->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(!verlauf()->recording());
    QCOMPARE(control<QPushButton>(verlauf(), "aufnahme")->text(), QString(english ? "record..." : "Aufnahme..."));
    program->main()->deutschClick();  // the message follows the language
    QCOMPARE(status->text(), "Datei lässt sich nicht schreiben: " + path + " (" + german_reason + ")");
    if (fifo) QVERIFY(QFileInfo(path).isFile() == false && QFileInfo::exists(path));
}

void HistoryWindowTest::recording_refused_by_another_writer_or_gone_is_reported_in_red() {
    QTemporaryDir folder;
    const QString path = folder.filePath("log.csv");
    start();
    auto* status = control<QLabel>(verlauf(), "aufnahme_status");
    {
        // zelk20ctl monitor --csv, say, writes it.
        CsvFile other(path.toStdString(), "other");
        answer_next_dialog(path);
        answer_existing_files("ersetzen");
        control<QPushButton>(verlauf(), "aufnahme")->click();
        QVERIFY(!verlauf()->recording());
        QCOMPARE(status->text(), "Datei wird schon von einem anderen Programm geschrieben: " + path);
        QCOMPARE(status->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(lines_of(path), QStringList{"other"});
    }
    {
        // Only the events file is another program's: the values' file, which
        // that program does not hold, is not emptied either.
        const QString events = folder.filePath("log-events.csv");
        CsvFile other(events.toStdString(), "other events");
        answer_next_dialog(path);
        answer_existing_files("ersetzen");
        control<QPushButton>(verlauf(), "aufnahme")->click();
        QVERIFY(!verlauf()->recording());
        QCOMPARE(status->text(), "Datei wird schon von einem anderen Programm geschrieben: " + events);
        QCOMPARE(lines_of(path), QStringList{"other"});
        QCOMPARE(lines_of(events), QStringList{"other events"});
    }
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::remove(folder.filePath("log-events.csv")));
    answer_next_dialog(path);
    control<QPushButton>(verlauf(), "aufnahme")->click();
    QVERIFY(verlauf()->recording());
    QVERIFY(QFile::rename(path, folder.filePath("moved.csv")));
    // Noticed within a watchdog tick or two.
    QTRY_VERIFY_WITH_TIMEOUT(!verlauf()->recording(), 4000);
    QCOMPARE(status->text(), "Datei ist nicht mehr da (gelöscht oder verschoben): " + path);
    QCOMPARE(status->palette().color(QPalette::WindowText), QColor(Qt::red));
    program->main()->englischClick();
    QCOMPARE(status->text(), "the file is gone (deleted or moved): " + path);
}

void HistoryWindowTest::recording_to_existing_files_asks_to_append_or_replace_data() {
    QTest::addColumn<QString>("answer");      // the button clicked
    QTest::addColumn<bool>("english");
    QTest::addColumn<QByteArray>("held");     // log.csv's first line before
    QTest::addColumn<bool>("events_exist");   // log-events.csv too
    QTest::addColumn<QString>("outcome");     // "appended", "replaced", "untouched"
    QTest::addColumn<QString>("status");      // the status line's start
    const QByteArray header = QByteArray::fromStdString(csv_header());
    QTest::newRow("append to both") << "anhaengen" << false << header << true << "appended" << "Aufnahme in ";
    QTest::newRow("append, only the values' file there")
        << "anhaengen" << true << header << false << "appended" << "recording to ";
    QTest::newRow("replace") << "ersetzen" << false << header << true << "replaced" << "Aufnahme in ";
    QTest::newRow("cancel") << "abbrechen" << true << header << true << "untouched" << "";
    QTest::newRow("append to another header")
        << "anhaengen" << false << QByteArray("time;other") << true << "untouched"
        << "Kopfzeile passt nicht, Anhängen nicht möglich: ";
}

void HistoryWindowTest::recording_to_existing_files_asks_to_append_or_replace() {
    QFETCH(QString, answer);
    QFETCH(bool, english);
    QFETCH(QByteArray, held);
    QFETCH(bool, events_exist);
    QFETCH(QString, outcome);
    QFETCH(QString, status);
    QTemporaryDir folder;
    const QString path = folder.filePath("log.csv");
    const QString events_path = folder.filePath("log-events.csv");
    const QByteArray old_frames = held + "\r\nearlier row\r\n";
    const QByteArray old_events = "time,event,state\r\nearlier event\r\n";
    const auto write = [](const QString& file, const QByteArray& bytes) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    write(path, old_frames);
    if (events_exist) write(events_path, old_events);
    start();
    if (english) program->main()->englischClick();
    QTRY_VERIFY(points() >= 1);
    QString asked;
    answer_next_dialog(path);
    answer_existing_files(answer, &asked);
    control<QPushButton>(verlauf(), "aufnahme")->click();
    // Both files named where they exist, in the window's language.
    QStringList expected_files{path};
    if (events_exist) expected_files << events_path;
    QCOMPARE(asked, QString(english ? "These files exist already:\n%1\n\nAppend the new rows, or replace the files?"
                                    : "Diese Dateien gibt es schon:\n%1\n\nDie neuen Zeilen anhängen oder die Dateien ersetzen?")
                        .arg(expected_files.join('\n')));
    const QString said = control<QLabel>(verlauf(), "aufnahme_status")->text();
    QVERIFY2(status.isEmpty() ? said.isEmpty() : said.startsWith(status), qPrintable(said));
    if (outcome == "untouched") {
        QVERIFY(!verlauf()->recording());
        QCOMPARE(lines_of(path), (QStringList{QString(held), "earlier row"}));
        return;
    }
    QVERIFY(verlauf()->recording());
    const std::size_t first = points();
    QTRY_VERIFY(points() >= first + 2);
    control<QPushButton>(verlauf(), "aufnahme")->click();
    const QStringList frames = lines_of(path);
    const QStringList events = lines_of(events_path);
    if (outcome == "appended") {
        QCOMPARE(frames.mid(0, 2), (QStringList{QString(held), "earlier row"}));
        QCOMPARE(frames.count(QString(held)), 1);  // the header not repeated
        QVERIFY(frames.size() >= 4);
        QCOMPARE(events.value(0), QString("time,event,state"));
        if (events_exist) QCOMPARE(events.value(1), QString("earlier event"));
    } else {
        QCOMPARE(frames.value(0), QString(held));
        QVERIFY(!frames.contains("earlier row"));
        QCOMPARE(events, QStringList{"time,event,state"});
    }
}

void HistoryWindowTest::plot_saved_as_png() {
    QTemporaryDir folder;
    start();
    QTRY_VERIFY(points() >= 2);
    const QString path = folder.filePath("plot.png");
    answer_next_dialog(path);
    control<QPushButton>(verlauf(), "bild_speichern")->click();
    const QImage saved(path);
    QVERIFY(!saved.isNull());
    // The plot under its title and legend.
    QCOMPARE(saved.width(), plot()->width());
    QVERIFY(saved.height() > plot()->height() + 40);
    QVERIFY(control<QLabel>(verlauf(), "aufnahme_status")->text().isEmpty());

    // The title: the module (said plainly when no configuration was read), the port and its device, the span.
    const QRegularExpression span(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (bis|to) \d\d:\d\d:\d\d$)");
    QStringList title = verlauf()->picture_title();
    QCOMPARE(title.size(), 3);
    QCOMPARE(title[0], QString("Modul: Konfiguration in dieser Sitzung nicht gelesen"));
    QCOMPARE(title[1], QString("Port: COM1 (%1)").arg(QString::fromStdString(program->main()->link().current_device())));
    QVERIFY2(span.match(title[2]).hasMatch(), qPrintable(title[2]));
    program->main()->Button1Click();
    program->para()->laden();
    QTRY_COMPARE(control<QLabel>(program->para(), "status")->text(), QString("Übertragung erfolgreich!"));
    program->para()->close();
    program->main()->englischClick();
    title = verlauf()->picture_title();
    QCOMPARE(title[0], QString("module: ZELK20-Version: V1.3, Fa: 251104-00731"));
    QVERIFY(title[1].startsWith("port: COM1 ("));
    QVERIFY2(span.match(title[2]).hasMatch() && title[2].contains(" to "), qPrintable(title[2]));
}

// What the parameter window does goes into the list and the recording: the
// module's version and Fa number with the load, the files by name.
void HistoryWindowTest::parameter_window_steps_become_rows_and_records() {
    QTemporaryDir folder;
    start();
    const QString log = folder.filePath("log.csv");
    answer_next_dialog(log);
    control<QPushButton>(verlauf(), "aufnahme")->click();
    QVERIFY(verlauf()->recording());

    Tpara* para = program->para();
    auto* status = control<QLabel>(para, "status");
    QTRY_COMPARE(program->main()->link().current_port_name(), std::string("COM1"));
    program->main()->Button1Click();
    para->laden();
    QTRY_COMPARE(status->text(), QString("Übertragung erfolgreich!"));
    para->Button3Click();
    para->Button2Click();
    QTRY_COMPARE(status->text(), QString("Übertragung erfolgreich!"));
    const QString file = folder.filePath("Anlage Nord, Feld 2.txt");  // a comma in the name
    answer_next_dialog(file);
    para->speichernClick();
    answer_next_dialog(file);
    para->oeffnenClick();
    para->close();
    control<QPushButton>(verlauf(), "aufnahme")->click();

    const QString version = "ZELK20-Version: V1.3, Fa: 251104-00731";
    QCOMPARE(event_rows(), (QStringList{"Parametrierung: Port zurück", "Datei geöffnet: " + file,
                                        "Datei gespeichert: " + file, "Konfiguration geschrieben: ",
                                        "KORVA Standard eingetragen: ", "Konfiguration geladen: " + version,
                                        "Parametrierung: Port übergeben"}));
    program->main()->englischClick();
    QCOMPARE(event_rows().mid(1, 5), (QStringList{"file opened: " + file, "file saved: " + file,
                                                 "configuration written: ", "KORVA default filled in: ",
                                                 "configuration loaded: " + version}));
    QStringList recorded;
    for (const QString& row : lines_of(folder.filePath("log-events.csv")).mid(1)) {
        const QStringList fields = csv_fields(row);
        QCOMPARE(fields.size(), 3);
        recorded << fields[1] + ": " + fields[2];
    }
    QCOMPARE(recorded, (QStringList{"hand_over: handed_over", "configuration_loaded: " + version,
                                    "defaults_filled_in: ", "configuration_written: ", "file_saved: " + file,
                                    "file_opened: " + file, "hand_over: back"}));
}

void HistoryWindowTest::place_beside_or_below_the_main_window_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    // The main window's outer rectangle at the screen's corner: 811 x 627 inside
    // a frame of 1 pixel and a title bar of 20.
    QTest::newRow("1366x768 laptop: beside it, as wide as is left") << QRect(0, 0, 1366, 768) << QRect(813, 0, 553, 741);
    QTest::newRow("1400x900: beside it") << QRect(0, 0, 1400, 900) << QRect(813, 0, 587, 741);
    QTest::newRow("1920x1080: beside it at its own size") << QRect(0, 0, 1920, 1080) << QRect(813, 0, 1102, 741);
    QTest::newRow("a narrow tall screen: below it") << QRect(0, 0, 900, 1600) << QRect(0, 648, 900, 741);
    QTest::newRow("1024x768: no room, on the screen all the same") << QRect(0, 0, 1024, 768) << QRect(0, 0, 1024, 741);
    QTest::newRow("a panel at the bottom: as high as is left") << QRect(0, 0, 1366, 700) << QRect(813, 0, 553, 700);
}

void HistoryWindowTest::place_beside_or_below_the_main_window() {
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    const QMargins frame(1, 20, 1, 1);
    const QRect main_frame(QPoint(0, 0), QSize(811, 627).grownBy(frame));
    const QRect place = zelk20::ui::beside_or_below(available, main_frame, frame, QSize(1100, 720), QSize(500, 400));
    QCOMPARE(place, expected);
    QVERIFY(available.contains(place));
}

// Size, place, division and time span are kept from run to run.
void HistoryWindowTest::arrangement_is_kept_from_run_to_run() {
    start();
    verlauf()->setGeometry(QRect(QPoint(120, 80), QSize(760, 560)));
    control<QComboBox>(verlauf(), "zeitraum")->setCurrentIndex(0);
    auto* division = control<QSplitter>(verlauf(), "teilung");
    division->setSizes({300, 160});
    const QList<int> sizes = division->sizes();
    const QRect geometry = verlauf()->geometry();
    verlauf()->close();

    program.reset();
    program = std::make_unique<Program>(Program::keep_settings);
    program->main()->show();
    control<QAction>(program->main(), "verlauf")->trigger();
    QCOMPARE(verlauf()->geometry(), geometry);
    QCOMPARE(control<QComboBox>(verlauf(), "zeitraum")->currentText(), QString("1 min"));
    QCOMPARE(control<QSplitter>(verlauf(), "teilung")->sizes(), sizes);
}

// The event list takes a fair share of the window, and its newest row shows
// whole under the column header, also as rows keep coming.
void HistoryWindowTest::event_list_shows_the_newest_row_whole() {
    start();
    auto* list = control<QTableView>(verlauf(), "events");
    QVERIFY(QTest::qWaitForWindowExposed(verlauf()));
    QVERIFY2(list->height() * 4 >= verlauf()->height(),
             qPrintable(QString("%1 of %2").arg(list->height()).arg(verlauf()->height())));
    const int row_height = list->rowHeight(0) > 0 ? list->rowHeight(0) : list->verticalHeader()->defaultSectionSize();
    QVERIFY(list->viewport()->height() >= 8 * row_height);
    for (int k = 0; k < 40; ++k) {
        verlauf()->configuration_step(ConfigurationStep::file_saved, QString("/tmp/konfig%1.txt").arg(k));
        QApplication::processEvents();
        const QRect newest = list->visualRect(events()->index(0, 0));
        QVERIFY2(newest.top() >= 0 && newest.bottom() < list->viewport()->height(),
                 qPrintable(QString("after %1 rows the newest lies at %2").arg(k + 1).arg(newest.top())));
    }
    QCOMPARE(cell(0, 2), QString("/tmp/konfig39.txt"));
}

// Collecting needs only the history: the plot and the list are made when the window first shows.
void HistoryWindowTest::plot_is_made_at_the_first_opening() {
    module = sim::SimulatedModule::start({});
    QVERIFY(module);
    ports.map(1, module->port_path());
    program = std::make_unique<Program>();
    program->main()->show();
    QTRY_VERIFY(points() >= 3);
    QCOMPARE(verlauf()->findChild<QCustomPlot*>(), nullptr);
    QCOMPARE(verlauf()->findChild<QTableView*>(), nullptr);
    program->main()->englischClick();
    control<QAction>(program->main(), "verlauf")->trigger();
    // Made, it holds what came before, in the language chosen meanwhile.
    QCOMPARE(static_cast<std::size_t>(graph_named(plot(), "In1 U")->data()->size()), points());
    QCOMPARE(control<QPushButton>(verlauf(), "pause")->text(), QString("pause"));
    QCOMPARE(events()->headerData(1, Qt::Horizontal).toString(), QString("event"));
}

void HistoryWindowTest::pause_shows_as_pause() {
    start();
    auto* pause = control<QPushButton>(verlauf(), "pause");
    auto* note = control<QCPItemText>(verlauf(), "angehalten");
    QCOMPARE(pause->text(), QString("Pause"));
    QVERIFY(!note->visible());
    pause->click();
    QCOMPARE(pause->text(), QString("Weiter"));
    QVERIFY(note->visible());
    QCOMPARE(note->text(), QString("angehalten"));
    program->main()->englischClick();
    QCOMPARE(pause->text(), QString("Resume"));
    QCOMPARE(note->text(), QString("paused"));
    pause->click();
    QCOMPARE(pause->text(), QString("pause"));
    QVERIFY(!note->visible());
}

void HistoryWindowTest::wheel_zooms_about_the_pointer_and_a_drag_moves_the_view() {
    TVerlauf window;
    window.show();
    KnownMinute minute;
    minute.feed(window);
    control<QComboBox>(&window, "zeitraum")->setCurrentIndex(0);  // a minute
    auto* plot = control<QCustomPlot>(&window, "diagramm");
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCPAxis* time = plot->axisRect(1)->axis(QCPAxis::atBottom);
    QTRY_VERIFY(time->range().contains(minute.axis.back()));  // the redraw the frames asked for
    plot->replot();
    auto* pause = control<QPushButton>(&window, "pause");

    // A wheel step up over frame 25: the span shrinks, frame 25 stays under the pointer.
    const QPointF at = pixel_at(plot, minute.axis[25]);
    QWheelEvent wheel(at, plot->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);
    QCOMPARE_LT(time->range().size(), 59.0);
    QCOMPARE_GT(time->range().size(), 40.0);
    QVERIFY(std::abs(time->pixelToCoord(at.x()) - minute.axis[25]) < 0.05);
    // The view then stands as with the pause, also in the other plot.
    QVERIFY(pause->isChecked());
    QCOMPARE(pause->text(), QString("Weiter"));
    QCOMPARE(plot->axisRect(0)->axis(QCPAxis::atBottom)->range(), time->range());

    // Dragged 100 pixels to the right: earlier times come into view.
    const QCPRange before = time->range();
    const double seconds_per_pixel = before.size() / plot->axisRect(1)->width();
    send_mouse(plot, QEvent::MouseButtonPress, at, Qt::LeftButton);
    send_mouse(plot, QEvent::MouseMove, at + QPointF(50, 0), Qt::LeftButton);
    send_mouse(plot, QEvent::MouseMove, at + QPointF(100, 0), Qt::LeftButton);
    send_mouse(plot, QEvent::MouseButtonRelease, at + QPointF(100, 0), Qt::NoButton);
    QVERIFY(std::abs(before.upper - time->range().upper - 100 * seconds_per_pixel) < 2 * seconds_per_pixel);
    QCOMPARE(time->range().size(), before.size());
    // Frames go on into the history; the view stays where it was left.
    const QCPRange left = time->range();
    window.frame_taken(window.history().points().back().values);
    QCOMPARE(time->range(), left);
    // "Weiter" brings it back to now, at the view's span.
    pause->click();
    QCOMPARE(time->range().size(), 60.0);
    QVERIFY(time->range().upper > minute.axis.back());
    QCOMPARE(pause->text(), QString("Pause"));
}

void HistoryWindowTest::readout_names_the_values_lamps_and_gaps_data() {
    QTest::addColumn<int>("frame");   // the frame pointed at; -1 in the silence, -2 in the hand-over
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("expected");  // after the time line
    QTest::newRow("frame 25, In1 over-current lit") << 25 << false << "In1 U: 24,25 V\nIn1 I: 2 A\nAlarm: Überstrom I1";
    QTest::newRow("frame 25 in English") << 25 << true << "In1 U: 24,25 V\nIn1 I: 2 A\nalarm: overcurrent I1";
    QTest::newRow("frame 5, no lamp lit") << 5 << false << "In1 U: 24,05 V\nIn1 I: 2 A";
    QTest::newRow("in the silent spell") << -1 << false << "Lücke: keine Daten vom Modul";
    QTest::newRow("in the hand-over") << -2 << true << "gap: port handed to the configuration window";
}

void HistoryWindowTest::readout_names_the_values_lamps_and_gaps() {
    QFETCH(int, frame);
    QFETCH(bool, english);
    QFETCH(QString, expected);
    TVerlauf window;
    window.show();
    KnownMinute minute;
    minute.feed(window);
    control<QComboBox>(&window, "zeitraum")->setCurrentIndex(0);
    // Only In1's voltage and current shown.
    for (const char* off : {"kurve_u2", "kurve_uout", "kurve_i2", "kurve_iout", "kurve_umin1", "kurve_umin2",
                            "kurve_uminout", "kurve_imax1", "kurve_imax2", "kurve_imaxout"}) {
        control<QCheckBox>(&window, off)->setChecked(false);
    }
    if (english) window.apply_language(Language::english);
    auto* plot = control<QCustomPlot>(&window, "diagramm");
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(plot->axisRect(1)->axis(QCPAxis::atBottom)->range().contains(minute.axis.back()));
    plot->replot();
    const double at = frame >= 0 ? minute.axis[static_cast<std::size_t>(frame)]
                      : frame == -1 ? (minute.axis[29] + minute.axis[30]) / 2
                                    : (minute.axis[39] + minute.axis[40]) / 2;
    send_mouse(plot, QEvent::MouseMove, pixel_at(plot, at), Qt::NoButton);
    auto* readout = control<QCPItemText>(&window, "ablesung");
    QVERIFY(readout->visible());
    const QStringList lines = readout->text().split('\n');
    if (frame >= 0) QCOMPARE(lines.value(0), local(minute.wall[static_cast<std::size_t>(frame)]));
    QCOMPARE(lines.mid(1).join('\n'), expected);
    // Leaving the plot takes the readout away.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(plot, &leave);
    QVERIFY(!readout->visible());
}

void HistoryWindowTest::alarm_bands_follow_the_module_s_alarm() {
    start({}, {.alarm = 0x00});
    control<QComboBox>(verlauf(), "zeitraum")->setCurrentIndex(0);
    QTRY_VERIFY(points() >= 2);
    module->set_faults({.alarm = 0x90});  // In2 over-current and the hardware fault
    QTRY_COMPARE(events()->rowCount(), 2);
    const std::size_t lit = points();
    QTRY_VERIFY(points() >= lit + 3);
    module->set_faults({.alarm = 0x00});
    QTRY_COMPARE(events()->rowCount(), 4);
    const std::size_t off = points();
    QTRY_VERIFY(points() >= off + 2);
    verlauf()->findChild<ui::HistoryPlot*>()->update_view();
    const auto* currents = control<ui::PlotMarks>(verlauf(), "marken_i");
    const auto* voltages = control<ui::PlotMarks>(verlauf(), "marken_u");
    // In2's over-current (lamp 5 of 7, index 4) below, the hardware fault (index 6) in both plots.
    QCOMPARE(currents->bands().size(), std::size_t{2});
    QCOMPARE(voltages->bands().size(), std::size_t{2});
    const auto& points_kept = verlauf()->history().points();
    double first_lit = 0;
    double first_off = 0;
    for (std::size_t k = 1; k < points_kept.size(); ++k) {
        if (points_kept[k].values.alarm == 0x90 && points_kept[k - 1].values.alarm == 0x00) first_lit = points_kept[k].axis;
        if (points_kept[k].values.alarm == 0x00 && points_kept[k - 1].values.alarm == 0x90) first_off = points_kept[k].axis;
    }
    QCOMPARE(currents->bands()[0], (AlarmBand{4, first_lit, first_off}));
    QCOMPARE(currents->bands()[1], (AlarmBand{6, first_lit, first_off}));
    QCOMPARE(voltages->bands()[1].lamp, std::size_t{6});
    QCOMPARE(ui::lamp_colour(4), QColor(241, 220, 27));
    QCOMPARE(ui::lamp_colour(2), QColor(211, 47, 40));  // the output's power-good lamp is red
}

void HistoryWindowTest::value_axes_show_the_values_and_mark_thresholds_outside() {
    TVerlauf window;
    window.show();
    KnownMinute minute;
    minute.feed(window);
    control<QComboBox>(&window, "zeitraum")->setCurrentIndex(0);
    auto* plot = control<QCustomPlot>(&window, "diagramm");
    QCPAxis* currents = plot->axisRect(1)->axis(QCPAxis::atLeft);
    QCPAxis* voltages = plot->axisRect(0)->axis(QCPAxis::atLeft);
    // Currents of 1,5 to 4,5 A under thresholds of 5 and 8 A; voltages of 23 to 24,5 V over 20,4 V
    // (once the redraw the frames asked for has run).
    QTRY_VERIFY(voltages->range().lower > 20.4);
    QCOMPARE_LT(currents->range().upper, 8.0);
    QCOMPARE_GT(currents->range().lower, 1.0);
    // The highest current stays below the lanes of the alarm bands along the top.
    const double lanes = 1 + 4 * (5 + 1);  // three over-currents and the hardware fault
    QCOMPARE_GE(currents->coordToPixel(4.5), plot->axisRect(1)->top() + lanes);
    auto* above = control<QCPItemText>(&window, "grenze_oben_i");
    auto* below = control<QCPItemText>(&window, "grenze_unten_u");
    QVERIFY(above->visible());
    // Marked at the edge: the thresholds over the axis, and only those.
    const QString five_amperes = currents->range().upper < 5.0 ? "In1 5  In2 5  " : "";
    QCOMPARE(above->text(), "\u25B2 " + five_amperes + "Out 8 A");
    QVERIFY(below->visible());
    QCOMPARE(below->text(), QString("\u25BC In1 20,4  In2 20,4  Out 20,4 V"));
    // The button takes them into view.
    control<QPushButton>(&window, "grenzwerte_zeigen")->click();
    QCOMPARE_GT(currents->range().upper, 8.0);
    QCOMPARE_LT(voltages->range().lower, 20.4);
    QVERIFY(!above->visible());
    QVERIFY(!below->visible());
    // A double click leaves them out again.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    plot->replot();
    const QPointF at = pixel_at(plot, minute.axis[10]);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, plot->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(plot, &twice);
    QVERIFY(!control<QPushButton>(&window, "grenzwerte_zeigen")->isChecked());
    QCOMPARE_LT(currents->range().upper, 8.0);
}

// A day at five frames a second: older than the hour at full rate, the
// one-frame dips every ten minutes still reach down in the 24-hour view.
void HistoryWindowTest::day_view_keeps_a_one_frame_dip() {
    TVerlauf window;
    feed_an_hour(window, std::chrono::system_clock::now(), std::chrono::hours(24));
    window.show();
    control<QComboBox>(&window, "zeitraum")->setCurrentIndex(4);
    QCOMPARE(control<QComboBox>(&window, "zeitraum")->currentText(), QString("24 h"));
    QCPGraph* u1 = graph_named(control<QCustomPlot>(&window, "diagramm"), "In1 U");
    QCOMPARE(u1->keyAxis()->range().size(), 24.0 * 3600);
    const double full_rate_from = window.history().points().front().axis;
    int dips = 0;
    for (auto it = u1->data()->constBegin(); it != u1->data()->constEnd(); ++it) {
        if (it->key < full_rate_from && it->value < 20) ++dips;
    }
    // Six an hour over the 22 hours and more before the full rate.
    QVERIFY2(dips >= 6 * 22, qPrintable(QString::number(dips)));
    // Bounded: buckets and the hour at full rate, not a day of points.
    QVERIFY2(u1->data()->size() < 3 * static_cast<int>(history_point_capacity),
             qPrintable(QString::number(u1->data()->size())));
}

// Shown while the points leave the full rate, the lines take their buckets
// in as they complete: the same lines as drawn afresh from the history.
void HistoryWindowTest::lines_shown_live_fold_into_buckets_as_a_rebuild_does() {
    TVerlauf window;
    window.show();
    feed_an_hour(window, std::chrono::system_clock::now(), std::chrono::hours(2));
    QVERIFY(!window.history().buckets().empty());
    const double buckets_end = window.history().buckets().back().axis +
                               std::chrono::duration<double>(history_bucket_width).count();
    const auto older = [&](QCPGraph* graph) {
        QList<QPair<double, double>> kept;
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd() && it->key < buckets_end; ++it) {
            kept << qMakePair(it->key, it->value);
        }
        return kept;
    };
    auto* plot = control<QCustomPlot>(&window, "diagramm");
    const QStringList lines = {"In1 U", "Out I", "In1 Umin", "Out Imax"};
    QList<QList<QPair<double, double>>> live;
    for (const QString& name : lines) live << older(graph_named(plot, name));
    QVERIFY(live[0].size() > 500);  // an hour of buckets
    control<QPushButton>(&window, "pause")->click();
    control<QPushButton>(&window, "pause")->click();  // resumed: drawn afresh
    for (int k = 0; k < lines.size(); ++k) {
        const QList<QPair<double, double>> rebuilt = older(graph_named(plot, lines[k]));
        QCOMPARE(rebuilt.size(), live[k].size());
        for (int n = 0; n < rebuilt.size(); ++n) {
            QCOMPARE(rebuilt[n].first, live[k][n].first);
            QVERIFY((std::isnan(rebuilt[n].second) && std::isnan(live[k][n].second)) || rebuilt[n].second == live[k][n].second);
        }
    }
}

// Drawn afresh, the lines hold the points that have left the full rate
// while their bucket is still filling: no stretch of up to ten seconds
// without a line where the full rate begins.
void HistoryWindowTest::lines_drawn_afresh_hold_the_bucket_still_filling() {
    TVerlauf window;
    const auto end = std::chrono::system_clock::now();
    feed_an_hour(window, end, std::chrono::hours(2));
    // More frames until a second and more of points has left the full rate into the filling bucket.
    const HistoryPoint last = window.history().points().back();
    Moment at{last.time, std::chrono::steady_clock::now()};
    const auto filled = [&] {
        const std::optional<HistoryBucket>& filling = window.history().filling();
        return filling && window.history().points().front().axis - filling->axis > 1;
    };
    for (int n = 0; n < 60 && !filled(); ++n) {
        at.wall += std::chrono::milliseconds(200);
        at.steady += std::chrono::milliseconds(200);
        window.frame_taken(last.values, at);
    }
    QVERIFY(filled());
    const HistoryBucket filling = *window.history().filling();
    const double full_rate_from = window.history().points().front().axis;
    window.show();  // drawn afresh from the history
    auto* plot = control<QCustomPlot>(&window, "diagramm");
    const auto between = [&](const char* name) {
        QList<double> values;
        const QCPGraph* graph = graph_named(plot, name);
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
            if (it->key > filling.axis && it->key < full_rate_from) values << it->value;
        }
        return values;
    };
    QCOMPARE(between("In1 U"), (QList<double>{filling.lowest.measured_hundredths[0] / 100.0,
                                              filling.highest.measured_hundredths[0] / 100.0}));
    QVERIFY(!between("In1 Umin").isEmpty());
    QVERIFY(!between("Out Imax").isEmpty());
}

void HistoryWindowTest::report_holds_the_configuration_and_events_data() {
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("read");  // a configuration loaded before
    QTest::addColumn<QStringList>("expected");  // lines the PDF's text holds
    QTest::newRow("German, configuration loaded")
        << false << true
        << QStringList{"Servicebericht ZELK20", "Modul: ZELK20-Version: V1.3, Fa: 251104-00731",
                       "Konfiguration des Moduls (zuletzt gelesen)", "Grenzwerte U[V]: In1 20,4 In2 20,4 Out 20,4",
                       "Port 1: Uin1<Power Good, Uin2<Power Good; Ausgang invertieren",
                       "Aktuelle Werte und Meldungen", "Überstrom I2", "Konfiguration geladen",
                       "Parametrierung", "Port übergeben"};
    QTest::newRow("English, configuration loaded")
        << true << true
        << QStringList{"Service report ZELK20", "module: ZELK20-Version: V1.3, Fa: 251104-00731",
                       "The module's configuration (last read)", "threshold I[A]: In1 20,0 In2 20,0 Out 20,0",
                       "port 2: overcurrent I1, overcurrent I2; output inverted", "Present values and lamps",
                       "overcurrent I2", "configuration loaded", "port handed over"};
    QTest::newRow("never read")
        << false << false
        << QStringList{"Modul: Konfiguration in dieser Sitzung nicht gelesen",
                       "In dieser Sitzung wurde keine Konfiguration gelesen oder geschrieben.", "Überstrom I2"};
}

// The service report as a PDF: its text, as pdftotext gives it, holds the
// configuration read, the present values and the events sent.
void HistoryWindowTest::report_holds_the_configuration_and_events() {
    QFETCH(bool, english);
    QFETCH(bool, read);
    QFETCH(QStringList, expected);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
    QTemporaryDir folder;
    start({}, {.alarm = 0x10});
    QTRY_COMPARE(events()->rowCount(), 1);
    if (read) {
        program->main()->Button1Click();
        program->para()->laden();
        QTRY_COMPARE(control<QLabel>(program->para(), "status")->text(), QString("Übertragung erfolgreich!"));
        program->para()->close();
    }
    if (english) program->main()->englischClick();
    const std::size_t at = points();
    QTRY_VERIFY(points() >= at + 2);
    QCOMPARE(control<QPushButton>(verlauf(), "bericht")->text(), QString(english ? "Report..." : "Bericht..."));
    const QString path = folder.filePath("bericht.pdf");
    answer_next_dialog(path);
    control<QPushButton>(verlauf(), "bericht")->click();
    QVERIFY(control<QLabel>(verlauf(), "aufnahme_status")->text().isEmpty());
    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-layout", path, "-"});
    QVERIFY(pdftotext.waitForFinished(30000));
    QCOMPARE(pdftotext.exitCode(), 0);
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const QString& line : expected) QVERIFY2(text.contains(line), qPrintable(line + "\n---\n" + text));
    // One to three A4 pages.
    QProcess info;
    info.start("pdfinfo", {path});
    QVERIFY(info.waitForFinished(30000));
    const QString said = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch pages = QRegularExpression(R"(Pages:\s+(\d+))").match(said);
    QVERIFY(pages.hasMatch());
    QVERIFY(pages.captured(1).toInt() >= 1 && pages.captured(1).toInt() <= 3);
    QVERIFY2(said.contains("(A4)"), qPrintable(said));
}

void HistoryWindowTest::picture_and_report_replace_only_what_they_should_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("place");
    QTest::newRow("picture through a link") << "bild_speichern" << "link";
    QTest::newRow("report through a link") << "bericht" << "link";
    QTest::newRow("picture onto a full disk") << "bild_speichern" << "full disk";
    QTest::newRow("report through a link to a device") << "bericht" << "device";
}

// The picture and the report replace a file whole, through a link to the file
// at its end (the link stays), or not at all: a full disk leaves the old
// file, a device is refused; the status line says why in red.
void HistoryWindowTest::picture_and_report_replace_only_what_they_should() {
    QFETCH(QString, button);
    QFETCH(QString, place);
    QTemporaryDir folder;
    const std::filesystem::path base = folder.path().toStdString();
    // The dialogs add it to a name without one.
    const QString suffix = button == "bericht" ? ".pdf" : ".png";
    const QByteArray old = "old contents";
    const auto write_old = [&old](const QString& file) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(old), old.size());
    };
    std::optional<ScratchFileSystem> scratch;
    const QString path = folder.filePath((place == "full disk" ? "mnt/saved" : "link") + suffix);
    QString target;  // the file that is replaced
    std::string link_says;
    if (place == "link") {
        QVERIFY(QDir(folder.path()).mkpath("real"));
        link_says = ("real/target" + suffix).toStdString();
        target = folder.filePath(QString::fromStdString(link_says));
        write_old(target);
    } else if (place == "device") {
        link_says = "/dev/null";
    } else {
        scratch.emplace(base / "mnt");
        if (!scratch->mounted()) QSKIP(scratch->failure().c_str());
        target = path;
        write_old(target);
        QVERIFY(scratch->fill());
    }
    if (!link_says.empty()) std::filesystem::create_symlink(link_says, path.toStdString());
    start();
    QTRY_VERIFY(points() >= 2);
    answer_next_dialog(path);
    control<QPushButton>(verlauf(), button.toLatin1())->click();
    auto* status = control<QLabel>(verlauf(), "aufnahme_status");
    if (!link_says.empty()) QCOMPARE(std::filesystem::read_symlink(path.toStdString()).string(), link_says);
    if (place == "link") {
        QVERIFY2(status->text().isEmpty(), qPrintable(status->text()));
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().startsWith(button == "bericht" ? QByteArray("%PDF") : QByteArray("\x89PNG")));
        QCOMPARE(QDir(folder.filePath("real")).entryList(QDir::Files | QDir::Hidden), QStringList{"target" + suffix});
        return;
    }
    QString why = text(messages::not_a_file_but_device, Language::german);
    if (place == "full disk") {
        // What the system says of a full disk, as the window's file writer words it.
        QFile probe(folder.filePath("mnt/probe"));
        QVERIFY(probe.open(QIODevice::WriteOnly));
        probe.write(QByteArray(64 * 1024, 'x'));
        probe.flush();
        QVERIFY(probe.error() != QFileDevice::NoError);
        why = probe.errorString();
        probe.remove();
    }
    QCOMPARE(status->text(), "Datei lässt sich nicht schreiben: " + path + " (" + why + ")");
    QCOMPARE(status->palette().color(QPalette::WindowText), QColor(Qt::red));
    if (place == "device") {
        QVERIFY(std::filesystem::is_character_file("/dev/null"));
        return;
    }
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), old);
    QCOMPARE(QDir(folder.filePath("mnt")).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "saved.png"}));
}

QTEST_MAIN(HistoryWindowTest)
#include "history_window_test.moc"
