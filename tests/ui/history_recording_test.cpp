// "Aufnahme...": the recording to CSV, its formats, the question before existing files, and a recording that cannot write.
#include "tests/ui/history_window_fixture.h"

class HistoryRecordingTest : public HistoryWindowFixture {
    Q_OBJECT

private slots:
    void recording_parses_back_to_the_frames_sent();
    void recording_begins_with_the_alarms_standing();
    void recording_in_the_format_chosen_data();
    void recording_in_the_format_chosen();
    void recording_that_cannot_write_is_reported_in_red_data();
    void recording_that_cannot_write_is_reported_in_red();
    void recording_refused_by_another_writer_or_gone_is_reported_in_red();
    void recording_to_existing_files_asks_to_append_or_replace_data();
    void recording_to_existing_files_asks_to_append_or_replace();
};

void HistoryRecordingTest::recording_parses_back_to_the_frames_sent() {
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

void HistoryRecordingTest::recording_begins_with_the_alarms_standing() {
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

void HistoryRecordingTest::recording_in_the_format_chosen_data() {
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
void HistoryRecordingTest::recording_in_the_format_chosen() {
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

void HistoryRecordingTest::recording_that_cannot_write_is_reported_in_red_data() {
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

void HistoryRecordingTest::recording_that_cannot_write_is_reported_in_red() {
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

void HistoryRecordingTest::recording_refused_by_another_writer_or_gone_is_reported_in_red() {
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

void HistoryRecordingTest::recording_to_existing_files_asks_to_append_or_replace_data() {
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

void HistoryRecordingTest::recording_to_existing_files_asks_to_append_or_replace() {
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

QTEST_MAIN(HistoryRecordingTest)
#include "history_recording_test.moc"
