#pragma once

// Whether the program's windows fit the screen they show on: each window's
// frame within the screen's available area, every control that is used or
// read inside its window. The same walk on Linux (offscreen and under a
// window manager, at Qt's scale factors) and on Windows (under Wine at the
// system's scales).
#include <algorithm>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QtTest>

#include "tests/support/window_fixture.h"

namespace zelk20::test {

// A window's frame and its screen's available area, for a failure's message.
inline QString where(const QWidget* window) {
    const QRect outer = window->frameGeometry();
    const QRect screen = window->screen()->availableGeometry();
    return QString("%1: %2,%3 %4x%5 on %6,%7 %8x%9 at %10").arg(window->objectName()).arg(outer.x()).arg(outer.y())
        .arg(outer.width()).arg(outer.height()).arg(screen.x()).arg(screen.y()).arg(screen.width())
        .arg(screen.height()).arg(window->devicePixelRatioF());
}

// Every control of a window of fixed layout that is used or read inside the
// window, and every label as wide as its text. A picture may be cut (the info
// window's banner is, by its layout), but stands in the window. A check box's
// square whole.
inline void verify_reachable(QWidget* window) {
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (control->window() != window || !control->isVisibleTo(window)) continue;
        const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
        const bool used_or_read = qobject_cast<QAbstractButton*>(control) != nullptr ||
                                  qobject_cast<QComboBox*>(control) != nullptr || qobject_cast<QLabel*>(control) != nullptr;
        QVERIFY2(used_or_read ? window->rect().contains(place) : window->rect().contains(place.center()),
                 qPrintable(QString("%1 %2 at %3,%4 %5x%6 in %7x%8").arg(where(window), control->objectName())
                                .arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height())
                                .arg(window->width()).arg(window->height())));
        if (auto* box = qobject_cast<QCheckBox*>(control); box != nullptr && box->text().isEmpty()) {
            QVERIFY2(box->width() >= box->sizeHint().width() && box->height() >= box->sizeHint().height(),
                     qPrintable(where(window) + " " + box->objectName() + " cut"));
        }
        if (auto* label = qobject_cast<QLabel*>(control); label != nullptr && !label->wordWrap()) {
            // A label of several lines is as wide as its widest.
            int widest = 0;
            for (const QString& line : label->text().split('\n')) {
                widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
            }
            QVERIFY2(label->width() >= widest,
                     qPrintable(where(window) + " " + label->objectName() + " cut: " + label->text()));
        }
    }
}

// Shows the main window, then the info, history and parameter windows as the
// user opens them, in German and in English, and checks each where it
// stands, and says where each stood and at which scale. The parameter window
// takes the main window's port over while it is open, so the main window's
// port must lead to a module or to nothing (never to a real device).
inline void verify_every_window_within_the_screen(const Program& program) {
    TForm1* main = program.main();
    main->show();
    // A window shown again is fitted again: its new layout is applied before it is looked at.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QVERIFY(QTest::qWaitForWindowExposed(main));
    const QRect screen = main->screen()->availableGeometry();
    QTRY_VERIFY2(screen.contains(main->frameGeometry()), qPrintable(where(main)));
    qInfo().noquote() << where(main);
    verify_reachable(main);
    if (QTest::currentTestFailed()) return;
    // Where the window fits as built (a screen at least 800 high), its layout is the built one.
    if (screen.height() >= 800 && screen.width() >= 900) {
        QCOMPARE(control<QWidget>(main, "client")->size(), QSize(811, 627));
    }

    for (const bool english : {false, true}) {
        if (english) main->englischClick();
        control<QAction>(main, "speicher_datei")->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(program.info()));
        QTRY_VERIFY2(screen.contains(program.info()->frameGeometry()), qPrintable(where(program.info())));
        qInfo().noquote() << where(program.info());
        verify_reachable(program.info());
        if (QTest::currentTestFailed()) return;

        control<QAction>(main, "verlauf")->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(program.verlauf()));
        QTRY_VERIFY2(screen.contains(program.verlauf()->frameGeometry()), qPrintable(where(program.verlauf())));
        qInfo().noquote() << where(program.verlauf());

        main->Button1Click();
        Tpara* para = program.para();
        QVERIFY(QTest::qWaitForWindowExposed(para));
        QTRY_VERIFY2(screen.contains(para->frameGeometry()), qPrintable(where(para)));
        qInfo().noquote() << where(para);
        verify_reachable(para);
        if (QTest::currentTestFailed()) return;
        para->close();
        QTRY_VERIFY(main->isEnabled());
        verify_reachable(main);
        if (QTest::currentTestFailed()) return;
    }
}

}  // namespace zelk20::test
