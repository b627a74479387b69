// The windows on screens smaller than their fixed layout (a laptop's screen at
// 125 % to 200 %): every window's frame within the screen's available area,
// every control inside its window and labels whole, the parameter window's
// "!" marks clear of the lists and the history legend's samples clear of
// their names; and the rules behind it.
// Run on the offscreen platform and under a window manager, at each scale
// (QT_SCALE_FACTOR) and screen size the test is started with.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QtTest>

#include "tests/support/port_mapping.h"
#include "tests/support/window_fit.h"
#include "tests/support/window_fixture.h"
#include "ui/screen_fit.h"
#include "ui/window_place.h"

using namespace zelk20::test;
using namespace zelk20::ui;

class ScreenFitTest : public QObject {
    Q_OBJECT

private slots:
    void fitting_zoom_data();
    void fitting_zoom();
    void onto_screen_data();
    void onto_screen();
    void every_window_lies_within_the_screen();
    void remembered_history_place_comes_back_on_the_screen();
    void threshold_marks_stand_clear_of_the_lists();
    void legend_samples_stand_clear_of_their_names();
    void cleanup();

private:
    std::unique_ptr<Program> program;
    PortMapping ports;
};

void ScreenFitTest::fitting_zoom_data() {
    QTest::addColumn<QSize>("content");
    QTest::addColumn<QSize>("around");
    QTest::addColumn<QSize>("room");
    QTest::addColumn<double>("zoom");
    // The main window's client area, with a menu bar and a frame around it.
    const QSize main_area(811, 627);
    const QSize around(16, 66);
    QTest::newRow("1920x1080 at 100 %: as built") << main_area << around << QSize(1920, 1080) << 1.0;
    QTest::newRow("exactly the room: as built") << main_area << around << QSize(827, 693) << 1.0;
    QTest::newRow("never enlarged") << QSize(100, 100) << QSize() << QSize(4000, 4000) << 1.0;
    QTest::newRow("1366x768 at 125 %: the height decides") << main_area << around << QSize(1093, 614)
                                                          << (614.0 - 66) / 627;
    QTest::newRow("1366x768 at 150 %: the height decides") << main_area << around << QSize(911, 512)
                                                          << (512.0 - 66) / 627;
    QTest::newRow("a narrow screen: the width decides") << main_area << around << QSize(600, 1000) << (600.0 - 16) / 811;
    QTest::newRow("room for the frame only: nothing") << main_area << around << QSize(16, 66) << 0.0;
    QTest::newRow("less room than the frame: nothing, not below") << main_area << around << QSize(10, 10) << 0.0;
}

void ScreenFitTest::fitting_zoom() {
    QFETCH(QSize, content);
    QFETCH(QSize, around);
    QFETCH(QSize, room);
    QFETCH(double, zoom);
    QCOMPARE(zelk20::ui::fitting_zoom(content, around, room), zoom);
}

void ScreenFitTest::onto_screen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("remembered");
    QTest::addColumn<QRect>("brought");
    const QRect laptop(0, 0, 1366, 768);
    const QRect laptop_150(0, 0, 911, 512);  // 1366x768 at 150 %
    const QRect with_panel(0, 28, 1366, 740);
    const QRect right_screen(1920, 0, 1280, 1024);
    QTest::newRow("inside: stays") << laptop << QRect(500, 100, 700, 500) << QRect(500, 100, 700, 500);
    QTest::newRow("filling the screen: stays") << laptop << laptop << laptop;
    QTest::newRow("kept at 100 %, back at 150 %: smaller and in") << laptop_150 << QRect(300, 200, 900, 600)
                                                                   << QRect(11, 0, 900, 512);
    QTest::newRow("a third beyond the right edge: moved in") << laptop_150 << QRect(600, 50, 450, 300)
                                                             << QRect(461, 50, 450, 300);
    QTest::newRow("beyond the bottom: moved up") << laptop << QRect(100, 600, 600, 400) << QRect(100, 368, 600, 400);
    QTest::newRow("on a screen to the left, gone: moved in") << laptop << QRect(-1200, 100, 800, 600)
                                                             << QRect(0, 100, 800, 600);
    QTest::newRow("on a screen to the right, gone: moved in") << laptop << QRect(2100, 300, 800, 600)
                                                              << QRect(566, 168, 800, 600);
    QTest::newRow("above a top panel: below it") << with_panel << QRect(100, 0, 800, 600) << QRect(100, 28, 800, 600);
    QTest::newRow("taller than below the panel: the panel kept free") << with_panel << QRect(0, 0, 800, 900)
                                                                      << QRect(0, 28, 800, 740);
    QTest::newRow("on the second screen: stays") << right_screen << QRect(2000, 100, 900, 700)
                                                 << QRect(2000, 100, 900, 700);
}

void ScreenFitTest::onto_screen() {
    QFETCH(QRect, available);
    QFETCH(QRect, remembered);
    QFETCH(QRect, brought);
    QCOMPARE(zelk20::ui::onto_screen(remembered, available), brought);
}

void ScreenFitTest::cleanup() {
    program.reset();
    ports.restore();
}

void ScreenFitTest::every_window_lies_within_the_screen() {
    ports.map(1, "/dev/zelk20-no-module");
    program = std::make_unique<Program>();
    verify_every_window_within_the_screen(*program);
}

// A size and place the history window kept at another scale or on another
// screen: shown again, it lies on this screen whole.
void ScreenFitTest::remembered_history_place_comes_back_on_the_screen() {
    ports.map(1, "/dev/zelk20-no-module");
    program = std::make_unique<Program>();
    TForm1* main = program->main();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    const QRect screen = main->screen()->availableGeometry();
    TVerlauf* verlauf = program->verlauf();
    control<QAction>(main, "verlauf")->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(verlauf));
    // As a larger screen, or this one at a smaller scale, left it: beyond the right and lower edges.
    verlauf->setGeometry(QRect(screen.topLeft() + QPoint(screen.width() * 2 / 3, screen.height() / 3),
                               QSize(screen.width() * 3 / 2, screen.height() * 3 / 2)));
    verlauf->close();

    program = std::make_unique<Program>(Program::keep_settings);
    main = program->main();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    verlauf = program->verlauf();
    control<QAction>(main, "verlauf")->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(verlauf));
    QTRY_VERIFY2(screen.contains(verlauf->frameGeometry()), qPrintable(where(verlauf)));
}

// A write refused for empty fields shows all six "!" marks: each stands
// beside its list with a gap, and on no list, however the fit made the
// lists wider than the zoom (to keep "20,4" whole).
void ScreenFitTest::threshold_marks_stand_clear_of_the_lists() {
    ports.map(1, "/dev/zelk20-no-module");
    program = std::make_unique<Program>();
    TForm1* main = program->main();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    main->Button1Click();
    Tpara* para = program->para();
    QVERIFY(QTest::qWaitForWindowExposed(para));
    para->Button2Click();
    for (std::size_t k = 0; k < para->threshold_marks.size(); ++k) {
        const QLabel* mark = para->threshold_marks[k];
        const QComboBox* own = para->threshold_fields[k];
        const QString seen = where(para) + " " + mark->objectName() + QString(" %1,%2 %3x%4").arg(mark->x())
            .arg(mark->y()).arg(mark->width()).arg(mark->height()) + QString(", list to %1").arg(own->geometry().right());
        QVERIFY2(mark->isVisible(), qPrintable(seen));
        QVERIFY2(mark->x() > own->geometry().right() + 1, qPrintable(seen + ": no gap"));
        QVERIFY2(mark->geometry().top() < own->geometry().bottom() && mark->geometry().bottom() > own->geometry().top(),
                 qPrintable(seen + ": not on the list's line"));
        for (const QComboBox* list : para->threshold_fields) {
            QVERIFY2(!mark->geometry().intersects(list->geometry()), qPrintable(seen + " on " + list->objectName()));
        }
    }
}

// A legend entry's sample, as drawn at this scale: the columns of the
// sample's colour end before the first dark (text) column after them.
void ScreenFitTest::legend_samples_stand_clear_of_their_names() {
    ports.map(1, "/dev/zelk20-no-module");
    program = std::make_unique<Program>();
    TForm1* main = program->main();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    control<QAction>(main, "verlauf")->trigger();
    TVerlauf* verlauf = program->verlauf();
    QVERIFY(QTest::qWaitForWindowExposed(verlauf));
    const QList<QCheckBox*> entries = verlauf->findChildren<QCheckBox*>(QRegularExpression("^kurve_"));
    QCOMPARE(entries.size(), 12);
    for (QCheckBox* entry : entries) {
        const QImage drawn = entry->grab().toImage();
        const double ratio = drawn.devicePixelRatio();
        // The sample's colour from its own picture, at the line's middle.
        const QImage sample = entry->icon().pixmap(QSize(24, 12), 1.0).toImage();
        const QColor colour = sample.pixelColor(sample.width() / 2, sample.height() / 2);
        QVERIFY2(colour.alpha() == 255, qPrintable(entry->objectName() + ": no sample at its middle"));
        const auto is_sample = [&colour](QColor seen) {
            return std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green()) +
                       std::abs(seen.blue() - colour.blue()) < 60;
        };
        const auto is_text = [](QColor seen) { return std::max({seen.red(), seen.green(), seen.blue()}) < 100; };
        int sample_from = -1;
        int sample_to = -1;
        for (int x = 0; x < drawn.width(); ++x) {
            for (int y = 0; y < drawn.height(); ++y) {
                if (!is_sample(drawn.pixelColor(x, y))) continue;
                if (sample_from < 0) sample_from = x;
                sample_to = x;
            }
        }
        QVERIFY2(sample_from >= 0, qPrintable(entry->objectName() + ": no sample drawn"));
        int text_from = -1;
        for (int x = sample_from; x < drawn.width() && text_from < 0; ++x) {
            for (int y = 0; y < drawn.height(); ++y) {
                if (is_text(drawn.pixelColor(x, y))) {
                    text_from = x;
                    break;
                }
            }
        }
        const QString seen = where(verlauf) + " " + entry->objectName() +
                             QString(": sample %1 to %2, text from %3 (device pixels)").arg(sample_from).arg(sample_to).arg(text_from);
        QVERIFY2(text_from >= 0, qPrintable(seen));
        // At least two pixels of the window's between them.
        QVERIFY2(text_from - sample_to - 1 >= std::lround(2 * ratio), qPrintable(seen));
    }
}

QTEST_MAIN(ScreenFitTest)
#include "screen_fit_test.moc"
