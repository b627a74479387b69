// Measures the history window's cost (a script, not a test): the whole
// program with frames five times a second, first with the history window cut
// off from the frame path (the program as it was before it), then with a
// day of data in the history (fed at speed) and the window never opened,
// then open on its ten-, sixty- and one-minute and eight- and 24-hour views:
//   cpu, rss  CPU share of the whole process and its resident memory
//   redraw    time of one redraw of the plot after a new frame (p50, p99);
//             the window redraws when the time axis has moved by a pixel:
//             every frame on the 1 minute view, about 1.5 times a second on
//             10 minutes, every 4 seconds on 60, about every 90 on 24 hours
// and then the redraw alone, 300 in a row on each view (p50, p99).
// Usage: history_timing [SECONDS]   (each phase; default 20)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <qcustomplot.h>

#include "bench/process_stats.h"
#include "bench/measuring.h"
#include "tests/support/history_data.h"
#include "tests/support/test_frames.h"
#include "ui/history_window.h"
#include "ui/info_window.h"
#include "ui/main_window.h"
#include "ui/parameter_window.h"
#include "ui/program.h"

namespace {

using zelk20::bench::run_for;
using zelk20::bench::percentile;
using zelk20::bench::cpu_seconds;
using zelk20::bench::rss_kib;
using Clock = std::chrono::steady_clock;

struct Phase {
    double cpu_percent;
    long rss;
    std::vector<double> redraws;
};

Phase measure(int seconds, QCustomPlot* plot) {
    Phase phase{};
    QMetaObject::Connection redrawn;
    if (plot != nullptr) {
        redrawn = QObject::connect(plot, &QCustomPlot::afterReplot,
                                   [&phase, plot] { phase.redraws.push_back(plot->replotTime(false)); });
    }
    const double cpu_before = cpu_seconds();
    const auto wall_before = Clock::now();
    run_for(seconds * 1000);
    phase.cpu_percent =
        (cpu_seconds() - cpu_before) / std::chrono::duration<double>(Clock::now() - wall_before).count() * 100.0;
    phase.rss = rss_kib();
    QObject::disconnect(redrawn);
    return phase;
}

void print(const char* what, const Phase& phase, int seconds) {
    std::printf("%s: CPU %.2f %% over %d s, resident memory %ld KiB", what, phase.cpu_percent, seconds, phase.rss);
    if (!phase.redraws.empty()) {
        std::printf(", redraw p50 %.2f ms p99 %.2f ms (%zu redraws)", percentile(phase.redraws, 0.5),
                    percentile(phase.redraws, 0.99), phase.redraws.size());
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = zelk20::bench::start_measuring(argc, argv, 20);
    auto line = zelk20::bench::line_as_com1();
    if (!line) return 1;

    QApplication application(argc, argv);
    const ProgramWindows windows = start_program();
    stop_feeding_history(windows.main, windows.verlauf);
    windows.main->show();
    run_for(500);

    // Frames five times a second from another thread, each with a new In1 voltage.
    std::atomic<bool> streaming{true};
    std::thread sender([&] {
        std::uint16_t volts = 2000;
        while (streaming) {
            volts = static_cast<std::uint16_t>(volts == 2990 ? 2000 : volts + 10);
            line->write(zelk20::test::status_frame(
                0, {volts, 2398, 2380, 235, 185, 420, 2390, 2375, 2360, 250, 199, 447}, {204, 204, 204, 200, 200, 200}));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    run_for(1000);

    const Phase without = measure(seconds, nullptr);
    feed_history(windows.main, windows.verlauf);
    const auto fed_from = Clock::now();
    zelk20::test::feed_an_hour(*windows.verlauf, std::chrono::system_clock::now(), std::chrono::hours(24));
    const double feeding_s = std::chrono::duration<double>(Clock::now() - fed_from).count();
    run_for(1000);
    const Phase hidden = measure(seconds, nullptr);
    windows.main->verlaufClick();
    auto* plot = windows.verlauf->findChild<QCustomPlot*>("diagramm");
    auto* span = windows.verlauf->findChild<QComboBox*>("zeitraum");
    std::vector<Phase> open;
    for (int view : {1, 2, 0, 3, 4}) {
        span->setCurrentIndex(view);
        run_for(1000);
        open.push_back(measure(seconds, plot));
    }
    // The service report of the 24-hour view, the window open.
    std::vector<double> reports;
    const QString report_file = QDir::temp().filePath("zelk20-history-timing.pdf");
    for (int k = 0; k < 5; ++k) {
        QElapsedTimer took;
        took.start();
        windows.verlauf->write_report(report_file);
        reports.push_back(static_cast<double>(took.nsecsElapsed()) / 1e6);
    }
    QFile::remove(report_file);
    std::vector<std::vector<double>> in_a_row;
    for (int view = 0; view < span->count(); ++view) {
        span->setCurrentIndex(view);
        run_for(300);
        std::vector<double>& times = in_a_row.emplace_back();
        for (int k = 0; k < 300; ++k) {
            plot->replot(QCustomPlot::rpImmediateRefresh);
            times.push_back(plot->replotTime(false));
        }
    }
    streaming = false;
    sender.join();

    std::printf("history holds %zu points and %zu buckets (a day fed in %.1f s); plot %dx%d pixels\n",
                windows.verlauf->history().points().size(), windows.verlauf->history().buckets().size(), feeding_s,
                plot->width(), plot->height());
    print("without the history window", without, seconds);
    print("history window never opened, a day of data", hidden, seconds);
    const char* open_views[] = {"10 min", "60 min", "1 min", "8 h", "24 h"};
    for (std::size_t k = 0; k < open.size(); ++k) {
        const std::string what = std::string("history window open, ") + open_views[k] + " view";
        print(what.c_str(), open[k], seconds);
    }
    for (int view = 0; view < span->count(); ++view) {
        std::printf("redraw alone, %s view: p50 %.2f ms, p99 %.2f ms\n", qPrintable(span->itemText(view)),
                    percentile(in_a_row[static_cast<std::size_t>(view)], 0.5), percentile(in_a_row[static_cast<std::size_t>(view)], 0.99));
    }
    std::printf("report of the 24 h view: p50 %.0f ms, max %.0f ms (5 written)\n", percentile(reports, 0.5),
                *std::max_element(reports.begin(), reports.end()));
    delete windows.verlauf;
    delete windows.info;
    delete windows.para;
    delete windows.main;
    return 0;
}
