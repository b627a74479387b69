// The windows on screens smaller than their fixed layout (a laptop's screen at
// 125 % to 200 %): every window's frame within the screen's available area,
// every control inside its window and labels whole; and the rules behind it.
// Run on the offscreen platform and under a window manager, at each scale
// (QT_SCALE_FACTOR) and screen size the test is started with.
#include <memory>

#include <QAction>
#include <QApplication>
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

QTEST_MAIN(ScreenFitTest)
#include "screen_fit_test.moc"
