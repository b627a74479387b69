#pragma once

// What the history window's tests share: the program on the simulated
// module with the history window shown, and ways to read its plot, list and files.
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

inline QCPGraph* graph_named(QCustomPlot* plot, const QString& name) {
    for (int k = 0; k < plot->graphCount(); ++k) {
        if (plot->graph(k)->name() == name) return plot->graph(k);
    }
    qFatal("no graph %s", qPrintable(name));
}

// The values a graph holds, gaps as NaN.
inline QList<double> values_of(QCPGraph* graph) {
    QList<double> values;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) values << it->value;
    return values;
}

inline std::size_t number_of_gaps(QCPGraph* graph) {
    std::size_t gaps = 0;
    for (double value : values_of(graph)) gaps += std::isnan(value) ? 1 : 0;
    return gaps;
}

inline QStringList split_row(const QString& row) { return row.split(','); }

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
inline void send_mouse(QCustomPlot* plot, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, plot->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(plot, &event);
}

// The pixel of a place on the time axis, halfway down the currents' plot.
inline QPointF pixel_at(QCustomPlot* plot, double axis) {
    QCPAxisRect* rect = plot->axisRect(1);
    return {rect->axis(QCPAxis::atBottom)->coordToPixel(axis), rect->center().y() + 0.0};
}

inline QString local(std::chrono::system_clock::time_point time) {
    return QDateTime::fromMSecsSinceEpoch(
               std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count())
        .toString("yyyy-MM-dd HH:mm:ss");
}

// A CSV row's fields, quotes taken off as RFC 4180 puts them on.
inline QStringList csv_fields(const QString& row) {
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

inline QStringList lines_of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

}  // namespace

class HistoryWindowFixture : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        program.reset();
        module.reset();
        ports.restore();
    }

protected:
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
