// The windows under a real window manager (openbox on Xvfb, see
// under_window_manager.sh), at the screen size the test is run with: where
// their frames land, and that the history window keeps the main window in view.
#include <memory>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScreen>
#include <QtTest>

#include "tests/support/port_mapping.h"
#include "tests/support/window_fixture.h"

using namespace zelk20::test;

class WindowManagerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void window_frames_stand_where_they_belong();
    void history_window_fits_the_screen_beside_the_main_window();
    void file_dialogs_fit_the_screen();

private:
    std::unique_ptr<Program> program;
    PortMapping ports;
};

void WindowManagerTest::initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    // The window manager frames a window shown once it runs (it may still be
    // starting): shown again until it is framed.
    QWidget probe;
    probe.resize(200, 100);
    bool framed = false;
    for (int attempt = 0; attempt < 20 && !framed; ++attempt) {
        probe.show();
        framed = QTest::qWaitFor([&] { return probe.frameGeometry() != probe.geometry(); }, 500);
        probe.hide();
    }
    QVERIFY2(framed, "no window manager");
}

void WindowManagerTest::init() {
    ports.map(1, "/dev/zelk20-no-module");
    program = std::make_unique<Program>();
    program->main()->show();
    QVERIFY(QTest::qWaitForWindowExposed(program->main()));
}

void WindowManagerTest::cleanup() {
    program.reset();
    ports.restore();
}

// The outer corners where the windowing system puts a window's: the title
// bars on the screen, to move, minimise and close the windows by.
void WindowManagerTest::window_frames_stand_where_they_belong() {
    TForm1* main = program->main();
    QTRY_COMPARE(main->frameGeometry().topLeft(), QPoint(0, 0));
    QVERIFY2(main->geometry().top() > 0, "a title bar above the inside");
    program->main()->Button1Click();
    Tpara* para = program->para();
    QVERIFY(QTest::qWaitForWindowExposed(para));
    QTRY_COMPARE(para->frameGeometry().topLeft(), QPoint(0, 37));
    QVERIFY(para->geometry().top() > 37);
}

void WindowManagerTest::history_window_fits_the_screen_beside_the_main_window() {
    TForm1* main = program->main();
    QTRY_COMPARE(main->frameGeometry().topLeft(), QPoint(0, 0));
    control<QAction>(main, "verlauf")->trigger();
    TVerlauf* verlauf = program->verlauf();
    QVERIFY(QTest::qWaitForWindowExposed(verlauf));
    const QRect screen = main->screen()->availableGeometry();
    const auto where = [&] {
        const QRect outer = verlauf->frameGeometry();
        return QString("%1,%2 %3x%4 on %5x%6").arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height())
            .arg(screen.width()).arg(screen.height());
    };
    QTRY_VERIFY2(screen.contains(verlauf->frameGeometry()), qPrintable(where()));
    // Where the screen is wide enough, it leaves the main window in view.
    if (screen.width() >= main->frameGeometry().width() + verlauf->whole_size().width() + 2) {
        QVERIFY(!verlauf->frameGeometry().intersects(main->frameGeometry()));
    }

    // A recording to a long path does not widen it beyond the screen.
    const QTemporaryDir folder;
    const QString log = folder.filePath(QString(80, 'x') + "-Aufzeichnung-Schaltschrank-Nord.csv");
    answer_next_dialog(log);
    control<QPushButton>(verlauf, "aufnahme")->click();
    QVERIFY(verlauf->recording());
    QTest::qWait(300);
    QVERIFY2(screen.contains(verlauf->frameGeometry()), qPrintable(where()));
    control<QPushButton>(verlauf, "aufnahme")->click();
    QTest::qWait(300);
    QVERIFY2(screen.contains(verlauf->frameGeometry()), qPrintable(where()));
}

void WindowManagerTest::file_dialogs_fit_the_screen() {
    program->main()->Button1Click();
    Tpara* para = program->para();
    para->Button3Click();
    QRect shown;
    when_modal<QFileDialog>([&](QFileDialog* dialog) {
        if (QTest::qWaitForWindowExposed(dialog)) shown = dialog->frameGeometry();
        dialog->reject();
    });
    para->speichernClick();
    const QRect screen = para->screen()->availableGeometry();
    QVERIFY2(screen.contains(shown), qPrintable(QString("%1x%2").arg(shown.width()).arg(shown.height())));
    QVERIFY(shown.width() >= std::min(860, screen.width() * 9 / 10));
}

QTEST_MAIN(WindowManagerTest)
#include "window_manager_test.moc"
