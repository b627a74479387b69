// What the history window writes out: the picture and the service report, and the files they may replace.
#include "tests/ui/history_window_fixture.h"

class HistoryExportTest : public HistoryWindowFixture {
    Q_OBJECT

private slots:
    void plot_saved_as_png();
    void exports_leave_out_the_paused_note();
    void paths_keep_their_file_name_and_the_fa_number_stays_whole();
    void report_holds_the_configuration_and_events_data();
    void report_holds_the_configuration_and_events();
    void picture_and_report_replace_only_what_they_should_data();
    void picture_and_report_replace_only_what_they_should();
};

void HistoryExportTest::plot_saved_as_png() {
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

// "angehalten" is for the user at the screen: the picture and the report,
// made while the view stands, show the plot without it.
void HistoryExportTest::exports_leave_out_the_paused_note() {
    QTemporaryDir folder;
    start();
    QTRY_VERIFY(points() >= 2);
    control<QPushButton>(verlauf(), "pause")->click();
    auto* note = plot()->findChild<QCPItemText*>("angehalten");
    QVERIFY(note);
    QTRY_VERIFY(note->visible());
    const QString paused = folder.filePath("paused.png");
    answer_next_dialog(paused);
    control<QPushButton>(verlauf(), "bild_speichern")->click();
    QVERIFY(note->visible());  // still said on the screen
    // The same view with the note taken away by hand: not a pixel differs.
    note->setVisible(false);
    const QString plain = folder.filePath("plain.png");
    answer_next_dialog(plain);
    control<QPushButton>(verlauf(), "bild_speichern")->click();
    note->setVisible(true);
    const QImage with_pause(paused);
    QVERIFY(!with_pause.isNull());
    QCOMPARE(with_pause, QImage(plain));

    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
    const QString report = folder.filePath("bericht.pdf");
    answer_next_dialog(report);
    control<QPushButton>(verlauf(), "bericht")->click();
    QProcess pdftotext;
    pdftotext.start("pdftotext", {report, "-"});
    QVERIFY(pdftotext.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    QVERIFY2(text.contains("U [V]"), qPrintable(text));  // the plot's own words are text in the PDF
    QVERIFY2(!text.contains("angehalten"), qPrintable(text));
    QVERIFY(note->visible());
}

// A path longer than its column gives way in its middle, so that the file
// name and a refused file's code stay; the module's version gives way before
// its Fa number. In the list as in the report.
void HistoryExportTest::paths_keep_their_file_name_and_the_fa_number_stays_whole() {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
    QTemporaryDir folder;
    start();
    QTRY_VERIFY(points() >= 2);
    const QString deep = "/home/technik/" + QString("anlage-nord/").repeated(12) + "zelk20-einspeisung.txt";
    verlauf()->configuration_step(ConfigurationStep::file_refused, deep + " (C7)");
    verlauf()->configuration_step(ConfigurationStep::loaded, "ZELK20-Version: V1.3, Fa: 251104-00731");
    QCOMPARE(events()->index(0, 2).data(ui::EventModel::state_elide_role).toInt(), static_cast<int>(Qt::ElideLeft));
    QCOMPARE(events()->index(1, 2).data(ui::EventModel::state_elide_role).toInt(), static_cast<int>(Qt::ElideMiddle));
    QVERIFY(control<QTableView>(verlauf(), "events")->itemDelegateForColumn(2) != nullptr);

    const std::size_t at = points();
    QTRY_VERIFY(points() >= at + 6);  // the view's end has passed the two events
    const QString report = folder.filePath("bericht.pdf");
    answer_next_dialog(report);
    control<QPushButton>(verlauf(), "bericht")->click();
    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-layout", report, "-"});
    QVERIFY(pdftotext.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    QVERIFY2(text.contains("Datei abgelehnt"), qPrintable(text));
    QVERIFY2(!text.contains(deep), qPrintable(text));  // too long for its column
    const QRegularExpression elided(R"(/home/technik/anlage-nord/\S*\x{2026}\S*/zelk20-einspeisung\.txt \(C7\))");
    QVERIFY2(elided.match(text).hasMatch(), qPrintable(text));
    QVERIFY2(text.contains("Fa: 251104-00731"), qPrintable(text));
}

// What the parameter window does goes into the list and the recording: the
// module's version and Fa number with the load, the files by name.
void HistoryExportTest::report_holds_the_configuration_and_events_data() {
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
void HistoryExportTest::report_holds_the_configuration_and_events() {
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

void HistoryExportTest::picture_and_report_replace_only_what_they_should_data() {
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
void HistoryExportTest::picture_and_report_replace_only_what_they_should() {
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

QTEST_MAIN(HistoryExportTest)
#include "history_export_test.moc"
