// The history window's event list: alarms, silences, hand-overs and the parameter window's steps as rows, in order, with their times.
#include <sys/stat.h>

#include "tests/ui/history_window_fixture.h"

class HistoryEventsTest : public HistoryWindowFixture {
    Q_OBJECT

private slots:
    void alarm_bit_on_and_off_gives_two_rows();
    void event_times_carry_their_offset_at_the_clock_change();
    void full_event_list_drops_its_oldest_row_in_place();
    void silent_second_gives_the_link_rows_and_a_gap();
    void wall_clock_set_back_keeps_the_order_and_leaves_a_gap();
    void hand_over_gives_its_rows_and_a_gap();
    void parameter_window_steps_become_rows_and_records();
    void parameter_window_failures_become_rows_and_records();
    void state_texts_give_way_where_they_may_data();
    void state_texts_give_way_where_they_may();
};

void HistoryEventsTest::alarm_bit_on_and_off_gives_two_rows() {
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

void HistoryEventsTest::event_times_carry_their_offset_at_the_clock_change() {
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

void HistoryEventsTest::full_event_list_drops_its_oldest_row_in_place() {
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

void HistoryEventsTest::silent_second_gives_the_link_rows_and_a_gap() {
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

void HistoryEventsTest::wall_clock_set_back_keeps_the_order_and_leaves_a_gap() {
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

void HistoryEventsTest::hand_over_gives_its_rows_and_a_gap() {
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

void HistoryEventsTest::parameter_window_steps_become_rows_and_records() {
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

void HistoryEventsTest::parameter_window_failures_become_rows_and_records() {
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
    const QString empty = folder.filePath("leer.txt");
    QFile(empty).open(QIODevice::WriteOnly);
    answer_next_dialog(empty);
    para->oeffnenClick();
    QCOMPARE(status->text(), QString("Datei fehlerhaft C7"));
    const QString missing = folder.filePath("nicht da.txt");  // cannot be read at all
    QString box;
    answer_next_dialog(missing);
    note_next_box(box);
    para->oeffnenClick();
    QVERIFY(box.contains(missing));
    const QString fifo = folder.filePath("pipe.txt");  // never written into
    QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    para->Button3Click();
    box.clear();
    answer_next_dialog(fifo);
    note_next_box(box);
    para->speichernClick();
    QVERIFY(box.contains(fifo));
    module->set_faults({.silent = true});
    para->Button2Click();
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString("Kommunikation fehlgeschlagen!"), 20000);
    para->laden();
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString("Kommunikation fehlgeschlagen!"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(event_rows().size(), 7, 20000);
    module->set_faults({});
    para->close();
    control<QPushButton>(verlauf(), "aufnahme")->click();

    // Nothing refused or failed reads as done.
    const QString native_empty = QDir::toNativeSeparators(empty);
    const QString native_missing = QDir::toNativeSeparators(missing);
    QCOMPARE(event_rows().mid(1, 5),
             (QStringList{"Laden fehlgeschlagen: ", "Schreiben fehlgeschlagen: ",
                          "Datei nicht gespeichert: " + QDir::toNativeSeparators(fifo),
                          "KORVA Standard eingetragen: ", "Datei abgelehnt: " + native_missing + " (C7)"}));
    QCOMPARE(event_rows()[6], "Datei abgelehnt: " + native_empty + " (C7)");
    program->main()->englischClick();
    QCOMPARE(event_rows().mid(1, 2), (QStringList{"load failed: ", "write failed: "}));
    QStringList recorded;
    for (const QString& row : lines_of(folder.filePath("log-events.csv")).mid(1)) {
        const QStringList fields = csv_fields(row);
        QCOMPARE(fields.size(), 3);
        recorded << fields[1] + ": " + fields[2];
    }
    QCOMPARE(recorded, (QStringList{"hand_over: handed_over", "file_refused: " + native_empty + " (C7)",
                                    "file_refused: " + native_missing + " (C7)", "defaults_filled_in: ",
                                    "file_not_saved: " + QDir::toNativeSeparators(fifo),
                                    "configuration_write_failed: ", "configuration_load_failed: ",
                                    "hand_over: back"}));
}

void HistoryEventsTest::state_texts_give_way_where_they_may_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("room");    // the width of this text is the room it gets
    QTest::addColumn<QString>("prefix");  // what it then begins with
    QTest::addColumn<QString>("suffix");  // and ends with
    const QString deep = "/home/technik/" + QString("anlage-nord/").repeated(6) + "zelk20-einspeisung.txt (C7)";
    QTest::newRow("a path that fits stays as it is")
        << "/tmp/zelk20.txt" << int(Qt::ElideMiddle) << "/tmp/zelk20.txt" << "/tmp/zelk20.txt" << "/tmp/zelk20.txt";
    QTest::newRow("a long path gives way in its folders")
        << deep << int(Qt::ElideMiddle) << "/home/technik/an\u2026/zelk20-einspeisung.txt (C7)" << "/home/technik/"
        << "\u2026/zelk20-einspeisung.txt (C7)";
    QTest::newRow("too narrow for the file name: its end stays")
        << deep << int(Qt::ElideMiddle) << "\u2026speisung.txt (C7)" << "\u2026" << "speisung.txt (C7)";
    QTest::newRow("a Windows path")
        << "C:\\Users\\technik\\Documents\\Anlagen\\Umspannwerk Nord\\zelk20.txt" << int(Qt::ElideMiddle)
        << "C:\\Users\\te\u2026\\zelk20.txt" << "C:\\Users" << "\u2026\\zelk20.txt";
    QTest::newRow("the Fa number stays whole")
        << "ZELK20-Version: V1.3, Fa: 251104-00731" << int(Qt::ElideLeft) << "\u2026, Fa: 251104-00731" << "\u2026"
        << "Fa: 251104-00731";
}

// A file's path in the list and the report gives way in its folders, so
// that the file name stays; the module's version gives way before its Fa number.
void HistoryEventsTest::state_texts_give_way_where_they_may() {
    QFETCH(QString, state);
    QFETCH(int, mode);
    QFETCH(QString, room);
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    const QFontMetricsF metrics(QApplication::font());
    const qreal width = metrics.horizontalAdvance(room) + 1;
    const QString shown = ui::elided_state(state, static_cast<Qt::TextElideMode>(mode), metrics, width);
    QVERIFY2(shown.startsWith(prefix) && shown.endsWith(suffix), qPrintable(shown));
    QVERIFY2(metrics.horizontalAdvance(shown) <= width, qPrintable(shown));
}

QTEST_MAIN(HistoryEventsTest)
#include "history_events_test.moc"
