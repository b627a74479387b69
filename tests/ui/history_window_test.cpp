// The history window itself: where it sits in the menu and on the screen, what it keeps from run to run, and when its plot is made.
#include "tests/ui/history_window_fixture.h"

class HistoryWindowTest : public HistoryWindowFixture {
    Q_OBJECT

private slots:
    void menu_item_sits_between_info_and_beenden();
    void opens_non_modally_and_closing_only_hides();
    void place_beside_or_below_the_main_window_data();
    void place_beside_or_below_the_main_window();
    void arrangement_is_kept_from_run_to_run();
    void event_list_shows_the_newest_row_whole();
    void plot_is_made_at_the_first_opening();
    void pause_shows_as_pause();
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

QTEST_MAIN(HistoryWindowTest)
#include "history_window_test.moc"
