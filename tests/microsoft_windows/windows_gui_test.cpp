// The windows of zelk20.exe on Windows (run under Wine by
// scripts/windows-gui-check.sh), driven through their object names against
// simulated modules that the check maps into Windows' port table:
//   COM1   a module as it comes
//   COM3   a silent module
//   COM10  a module with Uin1 below power good (alarm byte 01)
//   COM14  an FTDI adapter in SetupAPI's records ("USB Serial Port", serial number A1B2C3)
// The same window sources as on Linux; what is tested here is what only
// Windows does: \\.\COMk through the Win32 serial calls behind the windows'
// timers, which ports exist and what Windows calls them, file names in UTF-16
// with spaces and umlauts, the windows platform and its style, and how the
// windows fit the screen at the system's scale (the check runs
// every_window_lies_within_the_screen again on a laptop's screen at 125 % and
// 150 %).
#include <memory>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

#include "link/port_names.h"
#include "link/serial_port.h"
#include "ui/history_window.h"
#include "ui/main_window.h"
#include "ui/parameter_window.h"
#include "tests/support/window_fit.h"
#include "tests/support/window_fixture.h"

using namespace zelk20::test;

namespace {

// A module's values arrive within a few frames; Wine and a loaded machine
// get a generous margin.
constexpr int arrival_ms = 8000;

QComboBox* comport(TForm1* main) { return control<QComboBox>(main, "comport"); }

bool values_shown(TForm1* main) { return !value_texts(main).contains(QString()); }

}  // namespace

class WindowsGuiTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        program = std::make_unique<Program>();
        program->main()->show();
    }
    void cleanup() { program.reset(); }

    void windows_platform_and_native_style();
    void com1_shows_live_values_and_white_lamps();
    void com10_picked_in_the_list_shows_its_alarm();
    void silent_com3_is_blanked_by_the_watchdog();
    void port_list_tells_the_ports_there_and_shows_its_items_whole();
    void hand_over_load_write_and_read_back();
    void file_under_a_path_with_space_and_umlaut();
    void history_collects_while_hidden();
    void languages_switch_by_the_flags();
    void every_window_lies_within_the_screen();

private:
    TForm1* main() const { return program->main(); }
    Tpara* para() const { return program->para(); }
    QLabel* status() const { return control<QLabel>(para(), "status"); }
    void hand_over() {
        QTRY_VERIFY_WITH_TIMEOUT(values_shown(main()), arrival_ms);
        QTest::mouseClick(control<QPushButton>(main(), "Button1"), Qt::LeftButton);
        QTRY_VERIFY(para()->isVisible());
    }

    std::unique_ptr<Program> program;
};

// The platform and style plugins are linked into the program, not found
// beside it: without them it would not start, or look like no Windows program.
void WindowsGuiTest::windows_platform_and_native_style() {
    QCOMPARE(QGuiApplication::platformName(), QString("windows"));
    QCOMPARE(QApplication::style()->name(), QString("windowsvista"));
}

void WindowsGuiTest::com1_shows_live_values_and_white_lamps() {
    QCOMPARE(comport(main())->currentText(), QString("COM1"));
    QTRY_VERIFY_WITH_TIMEOUT(values_shown(main()), arrival_ms);
    QCOMPARE(control<QLabel>(main(), "pgoodu1")->text(), QString("[20,4 Vdc]"));
    QVERIFY(control<QLabel>(main(), "u1")->text().endsWith(" Vdc"));
    QCOMPARE(lit_lamps(main()), QStringList());
    // The values move: the simulated module's currents wander.
    const QStringList first = value_texts(main());
    QTRY_VERIFY_WITH_TIMEOUT(value_texts(main()) != first, arrival_ms);
}

void WindowsGuiTest::com10_picked_in_the_list_shows_its_alarm() {
    QTRY_VERIFY_WITH_TIMEOUT(values_shown(main()), arrival_ms);
    QCOMPARE(comport(main())->itemText(9), QString("COM10"));
    comport(main())->setCurrentIndex(9);
    QTRY_COMPARE(main()->link().current_port_name(), std::string("COM10"));
    QTRY_COMPARE_WITH_TIMEOUT(lit_lamps(main()), QStringList{"mb1_1"}, arrival_ms);
    QVERIFY(values_shown(main()));
}

void WindowsGuiTest::silent_com3_is_blanked_by_the_watchdog() {
    QTRY_VERIFY_WITH_TIMEOUT(values_shown(main()), arrival_ms);
    comport(main())->setCurrentIndex(2);
    QTRY_COMPARE(main()->link().current_port_name(), std::string("COM3"));
    QTRY_COMPARE_WITH_TIMEOUT(value_texts(main()), QStringList(18, QString()), 4000);
    QCOMPARE(lit_lamps(main()), QStringList());
    QTest::qWait(1500);  // and it stays blank
    QCOMPARE(value_texts(main()), QStringList(18, QString()));
}

// Wine's SetupAPI lists no Ports-class device for the mapped ports: the DOS
// device table tells they are there, and its device names them.
void WindowsGuiTest::port_list_tells_the_ports_there_and_shows_its_items_whole() {
    QComboBox* list = comport(main());
    QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), list->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(list, &hover);
    auto tip = [list](int item) { return list->itemData(item, Qt::ToolTipRole).toString(); };
    for (const int item : {0, 2, 9}) QVERIFY2(tip(item).startsWith("\\Device\\Serial"), qPrintable(tip(item)));
    // The adapter Windows put beyond COM11 is named in the list's own tooltip, with the advice.
    QVERIFY2(list->toolTip().contains("\nCOM14: USB Serial Port (FTDI, A1B2C3) ist hier nicht wählbar:\nim "
                                      "Geräte-Manager"),
             qPrintable(list->toolTip()));
    // A port the list says is absent does not open, as absent.
    int absent = -1;
    for (int item = 3; item < 9 && absent < 0; ++item) absent = tip(item) == "kein Gerät" ? item : -1;
    QVERIFY2(absent >= 0, qPrintable(tip(3)));
    const std::string name = zelk20::port_name(absent + 1);
    QVERIFY(zelk20::SerialPort::open(zelk20::device_path(name)).failure() == zelk20::OpenFailure::absent);
    // The connection line names COM1 by its device, not by \\.\COM1.
    QTRY_VERIFY_WITH_TIMEOUT(control<QLabel>(main(), "verbindung")->text().startsWith("COM1: \\Device\\Serial"),
                             arrival_ms);

    // Open, the list shows all eleven whole: no scroll bar takes room beside them.
    list->showPopup();
    QAbstractItemView* items = list->view();
    QTRY_VERIFY(items->isVisible());
    QVERIFY(!items->verticalScrollBar()->isVisible());
    for (const int item : {9, 10}) {
        const QModelIndex index = items->model()->index(item, 0);
        QVERIFY2(items->viewport()->width() >= items->sizeHintForIndex(index).width(),
                 qPrintable(QString("%1: %2 < %3").arg(list->itemText(item)).arg(items->viewport()->width())
                                .arg(items->sizeHintForIndex(index).width())));
        QVERIFY(items->viewport()->rect().contains(items->visualRect(index)));
    }
    // To look at: the screen with the list open (windows-gui-check with ZELK20_SCREENSHOTS).
    const QString photographs = qEnvironmentVariable("ZELK20_SCREENSHOTS_WINDOWS");
    if (!photographs.isEmpty()) {
        QTest::qWait(1000);  // the list drawn on the screen
        QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(photographs).filePath("wine_port_list.png"));
        items->window()->grab().save(QDir(photographs).filePath("wine_port_list_items.png"));
    }
    list->hidePopup();
}

void WindowsGuiTest::hand_over_load_write_and_read_back() {
    hand_over();
    QVERIFY(!main()->isEnabled());
    QTest::mouseClick(control<QPushButton>(para(), "Button1"), Qt::LeftButton);  // Konfiguration laden
    QTRY_COMPARE_WITH_TIMEOUT(status()->text(), QString("Übertragung erfolgreich!"), arrival_ms);
    QVERIFY(control<QLabel>(para(), "sw")->text().startsWith("ZELK20-Version: "));
    const int before = para()->threshold_fields[0]->currentIndex();
    QVERIFY(before >= 0);
    const int changed = before == 0 ? 1 : before - 1;
    para()->threshold_fields[0]->setCurrentIndex(changed);
    QTest::mouseClick(control<QPushButton>(para(), "Button2"), Qt::LeftButton);  // Konfiguration schreiben
    QTRY_COMPARE_WITH_TIMEOUT(status()->text(), QString("Übertragung erfolgreich!"), arrival_ms);

    // Read back into a window that shows something else first.
    para()->threshold_fields[0]->setCurrentIndex(before);
    status()->clear();
    QTest::mouseClick(control<QPushButton>(para(), "Button1"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(status()->text(), QString("Übertragung erfolgreich!"), arrival_ms);
    QCOMPARE(para()->threshold_fields[0]->currentIndex(), changed);
    // The module keeps it: written back as it was for the next test.
    para()->threshold_fields[0]->setCurrentIndex(before);
    status()->clear();
    QTest::mouseClick(control<QPushButton>(para(), "Button2"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(status()->text(), QString("Übertragung erfolgreich!"), arrival_ms);

    para()->close();
    QVERIFY(main()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(values_shown(main()), arrival_ms);  // the port came back
}

void WindowsGuiTest::file_under_a_path_with_space_and_umlaut() {
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString folder = temporary.filePath(QString::fromUtf8("Prüfprotokolle Schaltschrank"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir::toNativeSeparators(folder + QString::fromUtf8("/Anlage Süd 1.txt"));
    QVERIFY(path.contains('\\'));
    hand_over();
    QTest::mouseClick(control<QPushButton>(para(), "Button3"), Qt::LeftButton);  // the maker's defaults
    answer_next_dialog(path);
    para()->speichernClick();
    QFile saved(path);
    QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(path));
    QCOMPARE(saved.readAll(), QByteArray("KORVA_ZELK20\r\nCC,CC,CC,C8,C8,C8;\r\n03,03,18,02;\r\nAE0DFDD12F249\r\n"));
    saved.close();

    para()->threshold_fields[0]->setCurrentIndex(0);
    answer_next_dialog(path);
    para()->oeffnenClick();
    QCOMPARE(status()->text(), QString("Datei korrekt eingelesen"));
    QCOMPARE(para()->threshold_fields[0]->currentText(), para()->threshold_fields[1]->currentText());
    para()->close();
}

void WindowsGuiTest::history_collects_while_hidden() {
    QVERIFY(program->verlauf()->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(program->verlauf()->history().points().size() >= 3, arrival_ms);
    program->verlauf()->show();
    QTRY_VERIFY(program->verlauf()->isVisible());
    const std::size_t shown = program->verlauf()->history().points().size();
    QTRY_VERIFY_WITH_TIMEOUT(program->verlauf()->history().points().size() > shown, arrival_ms);
}

void WindowsGuiTest::languages_switch_by_the_flags() {
    QCOMPARE(control<QPushButton>(main(), "Button1")->text(), QString("Parametrierung"));
    // Qt's own texts (the file dialogs') follow the flags, from the translations in the program.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Suchen in:"));
    QTest::mouseClick(control<QWidget>(main(), "englisch"), Qt::LeftButton);
    QCOMPARE(control<QPushButton>(main(), "Button1")->text(), QString("configuration"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Look in:"));
    hand_over();
    QTest::mouseClick(control<QPushButton>(para(), "Button1"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(status()->text(), QString("transmission successful!"), arrival_ms);
    para()->close();
    QTest::mouseClick(control<QWidget>(main(), "deutsch"), Qt::LeftButton);
    QCOMPARE(control<QPushButton>(main(), "Button1")->text(), QString("Parametrierung"));
}

// At the system's scale (LogPixels) Windows gives Qt a screen of fewer
// pixels and its own title bars around the windows. With COM1's values
// shown, the value labels are checked whole with their texts in them.
void WindowsGuiTest::every_window_lies_within_the_screen() {
    QTRY_VERIFY_WITH_TIMEOUT(values_shown(main()), arrival_ms);
    verify_every_window_within_the_screen(*program);
}

int main(int argc, char** argv) {
    // Qt's own file dialogs, which a test can fill in; the program itself
    // shows the native ones.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication application(argc, argv);
    WindowsGuiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "windows_gui_test.moc"
