// The windows on the offscreen platform: start state, the live path over a
// pseudo-terminal, port pick, hand-over and back, both text sets, info window.
#include <array>
#include <memory>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include <unistd.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QRegularExpression>
#include <QScreen>
#include <QTreeView>
#include <QHelpEvent>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>
#include <QtTest>

#include "link/port_list.h"
#include "link/serial_port.h"
#include "sim/pseudo_terminal.h"
#include "sim/simulated_module.h"
#include "tests/support/test_frames.h"
#include "ui/info_window.h"
#include "ui/main_window.h"
#include "ui/parameter_window.h"
#include "ui/picture.h"
#include "ui/program.h"
#include "tests/support/port_mapping.h"
#include "tests/support/window_fixture.h"

using zelk20::SerialPort;
using namespace zelk20::test;

class WindowsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        auto opened = zelk20::sim::PseudoTerminal::open();
        QVERIFY(opened);
        line = std::make_unique<zelk20::sim::PseudoTerminal>(std::move(*opened));
        ports.map(1, line->slave_path());
    }
    void cleanup() {
        program.reset();
        line.reset();
        module.reset();
        ports.restore();
    }

    void start_state_data();
    void start_state();
    void threshold_lists_data();
    void threshold_lists();
    void threshold_lists_drop_down_eight_items_data();
    void threshold_lists_drop_down_eight_items();
    void window_frames();
    void live_frame_shows_values_and_lamps_data();
    void live_frame_shows_values_and_lamps();
    void silent_second_blanks_but_noise_keeps_values();
    void line_full_of_noise_shows_every_valid_frame_and_no_other();
    void port_pick_takes_effect_on_the_next_tick();
    void port_tooltips_name_the_device_in_the_current_language();
    void hand_over_and_back_data();
    void hand_over_and_back();
    void text_sets_data();
    void text_sets();
    void info_window();
    void pictures_look_as_drawn();
    void closing_the_main_window_ends_the_program();
    void connection_line_says_what_the_link_does_data();
    void connection_line_says_what_the_link_does();
    void connection_line_follows_silence_and_the_hand_over();
    void connection_line_tells_a_bad_line();
    void value_labels_and_lamps_say_what_they_show_data();
    void value_labels_and_lamps_say_what_they_show();
    void flags_are_buttons();
    void windows_say_what_happened_by_signals();
    void qt_dialogs_speak_the_windows_language();

private:
    void start() {
        program = std::make_unique<Program>();
    }
    void send(const zelk20::test::Bytes& bytes) { QVERIFY(line->write(bytes)); }

    std::unique_ptr<zelk20::sim::PseudoTerminal> line;
    zelk20::test::PortMapping ports;
    std::unique_ptr<zelk20::sim::SimulatedModule> module;
    std::unique_ptr<Program> program;
};

void WindowsTest::start_state_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");

    auto row = [](const char* title, const char* window, const char* name, const char* property, QVariant value) {
        QTest::newRow(title) << window << name << property << value;
    };
    row("comport shows COM1", "main", "comport", "currentText", "COM1");
    row("comport has eleven ports", "main", "comport", "count", 11);
    row("comport last item COM11", "main", "comport", "itemText10", "COM11");
    row("comport shown", "main", "comport", "shown", true);
    row("a hidden", "main", "a", "shown", false);
    row("a unchecked", "main", "a", "checked", false);
    row("main Timer1 50 ms running", "main", "Timer1", "timer", "50 running");
    row("main Timer2 1000 ms running", "main", "Timer2", "timer", "1000 running");
    row("main Timer3 250 ms running", "main", "Timer3", "timer", "250 running");
    row("German max Strom", "main", "l_imax1", "text", "max Strom:");
    row("German Überstrom I1", "main", "l_igood1", "text", "Überstrom I1");
    row("German Parametrierung", "main", "Button1", "text", "Parametrierung");
    row("main title", "main", "Form1", "text", "ZELK20");
    row("para hidden", "para", "para", "shown", false);
    row("info hidden", "info", "Information", "shown", false);
    row("para Timer1 400 ms stopped", "para", "Timer1", "timer", "400 stopped");
    row("para Timer3 5000 ms stopped", "para", "Timer3", "timer", "5000 stopped");
    row("German Grenzwerte I[A]", "para", "l_igood", "text", "Grenzwerte I[A]");
    row("German Port 1", "para", "l_p1", "text", "Port 1");
    row("German KORVA Standard", "para", "Button3", "text", "KORVA Standard");
    row("status empty", "para", "status", "text", "");
    row("sw emptied", "para", "sw", "text", "");
    row("fa emptied", "para", "fa", "text", "");
    row("sprache_deutsch set", "para", "para", "sprache_deutsch", 1);
    row("sprache_englisch clear", "para", "para", "sprache_englisch", 0);
}

void WindowsTest::start_state() {
    QFETCH(QString, window);
    QFETCH(QString, name);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    start();
    QObject* object = object_named(*program, window, name);
    QVERIFY2(object, qPrintable(name));

    QVariant actual;
    if (property == "shown") {
        actual = !qobject_cast<QWidget*>(object)->isHidden();
    } else if (property == "text") {
        actual = text_of(object);
    } else if (property == "timer") {
        auto* timer = qobject_cast<QTimer*>(object);
        actual = QString("%1 %2").arg(timer->interval()).arg(timer->isActive() ? "running" : "stopped");
    } else if (property.startsWith("itemText")) {
        actual = qobject_cast<QComboBox*>(object)->itemText(property.mid(8).toInt());
    } else if (property == "sprache_deutsch") {
        actual = int(program->para()->sprache_deutsch);
    } else if (property == "sprache_englisch") {
        actual = int(program->para()->sprache_englisch);
    } else {
        actual = object->property(property.toLatin1());
    }
    QCOMPARE(actual, expected);
}

void WindowsTest::threshold_lists_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    for (const char* name : {"pgood1_sel", "pgood2_sel", "pgoodout_sel"}) {
        QTest::newRow(name) << name << 51 << "20,0" << "25,0";
    }
    for (const char* name : {"igood1_sel", "igood2_sel", "igoodout_sel"}) {
        QTest::newRow(name) << name << 41 << "1,0" << "21,0";
    }
}

void WindowsTest::threshold_lists() {
    QFETCH(QString, name);
    QFETCH(int, count);
    QFETCH(QString, first);
    QFETCH(QString, last);
    start();
    auto* field = control<QComboBox>(program->para(), name.toLatin1());
    QCOMPARE(field->count(), count);
    QCOMPARE(field->itemText(0), first);
    QCOMPARE(field->itemText(count - 1), last);
    QCOMPARE(field->currentIndex(), -1);
    QVERIFY(!field->isEditable());
    QCOMPARE(field->maxVisibleItems(), 8);
    QVERIFY(control(program->para(), ("error_" + name).toLatin1())->isHidden());

    program->main()->englischClick();  // the items keep their decimal comma
    QCOMPARE(field->itemText(1), QString(count == 51 ? "20,1" : "1,5"));
}

void WindowsTest::threshold_lists_drop_down_eight_items_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("name");
    // Every style this Qt has: Fusion opens a non-editable list as a popup
    // menu as high as the screen unless told otherwise.
    for (const QString& style : QStyleFactory::keys()) {
        for (const char* name : {"pgood1_sel", "igoodout_sel"}) {
            QTest::newRow(qPrintable(style + " " + name)) << style << name;
        }
    }
}

void WindowsTest::threshold_lists_drop_down_eight_items() {
    QFETCH(QString, style);
    QFETCH(QString, name);
    const QString application_style = QApplication::style()->name();
    const auto restore = qScopeGuard([&] { QApplication::setStyle(application_style); });
    QApplication::setStyle(style);
    start();
    program->para()->show();
    auto* field = control<QComboBox>(program->para(), name.toLatin1());
    field->setCurrentIndex(20);  // a popup menu would open around this item
    field->showPopup();
    QAbstractItemView* list = field->view();
    QTRY_VERIFY(list->isVisible());
    const int row = list->sizeHintForRow(0);
    QVERIFY(row > 0);
    const double rows_shown = static_cast<double>(list->viewport()->height()) / row;
    field->hidePopup();
    QVERIFY2(rows_shown > 7.5 && rows_shown < 8.5, qPrintable(QString("%1 rows shown").arg(rows_shown)));
}

void WindowsTest::window_frames() {
    start();
    struct Expected {
        QWidget* window;
        QSize client;
        bool minimise;
    };
    for (const Expected& e : {Expected{program->main(), {811, 627}, true}, Expected{program->para(), {770, 486}, true},
                              Expected{program->info(), {731, 226}, false}}) {
        e.window->show();
        QWidget* client = e.window->findChild<QWidget*>("client");
        QCOMPARE(client ? client->size() : e.window->size(), e.client);
        QCOMPARE(e.window->minimumSize(), e.window->maximumSize());  // fixed
        QVERIFY(!(e.window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(e.window->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);  // no sizing border on Windows
        QCOMPARE(bool(e.window->windowFlags() & Qt::WindowMinimizeButtonHint), e.minimise);
    }
    // The outer corners, title bars included, as the windowing system places windows.
    QTRY_COMPARE(program->main()->frameGeometry().topLeft(), QPoint(0, 0));
    QTRY_COMPARE(program->para()->frameGeometry().topLeft(), QPoint(0, 37));
    // Seventeen check boxes, all unticked; port 2 has no programming box.
    QCOMPARE(program->para()->findChildren<QCheckBox*>().size(), 17);
    for (QCheckBox* box : program->para()->findChildren<QCheckBox*>()) QVERIFY(!box->isChecked());
    QVERIFY(!program->para()->findChild<QCheckBox*>("port2_byte2_01"));
    QVERIFY(!program->para()->findChild<QCheckBox*>("port1_byte1_40"));
    QCOMPARE(lit_lamps(program->main()), QStringList());
    QCOMPARE(value_texts(program->main()), QStringList(18, QString()));
}

void WindowsTest::live_frame_shows_values_and_lamps_data() {
    QTest::addColumn<int>("alarm");
    QTest::addColumn<QStringList>("lit");
    QTest::newRow("alarm 00: all white") << 0x00 << QStringList();
    QTest::newRow("alarm FF: all lit, lamp 3 red")
        << 0xFF << QStringList{"mb1_1", "mb1_2", "mb1_3", "mb1_4", "mb1_5", "mb1_6", "mb1_8"};
    QTest::newRow("alarm 40: no lamp") << 0x40 << QStringList();
    QTest::newRow("alarm 04: output power-good red") << 0x04 << QStringList{"mb1_3"};
}

void WindowsTest::live_frame_shows_values_and_lamps() {
    QFETCH(int, alarm);
    QFETCH(QStringList, lit);
    start();
    TForm1* main = program->main();
    main->show();
    send(zelk20::test::typical_frame(static_cast<std::uint8_t>(alarm)));
    QTRY_VERIFY(control(main, "comport")->isHidden());
    QVERIFY(!control(main, "a")->isHidden());
    QTRY_COMPARE(control<QLabel>(main, "u1")->text(), QString("24,1 Vdc"));
    QCOMPARE(value_texts(main), typical_frame_texts);
    QCOMPARE(lit_lamps(main), lit);
}

void WindowsTest::silent_second_blanks_but_noise_keeps_values() {
    start();
    TForm1* main = program->main();
    main->show();
    send(zelk20::test::typical_frame(0x01));
    QTRY_COMPARE(control<QLabel>(main, "u1")->text(), QString("24,1 Vdc"));

    // Bytes that never form a frame keep the values standing.
    QElapsedTimer noise;
    noise.start();
    while (noise.elapsed() < 2500) {
        send({0x00, 0x31, 0x36});
        QTest::qWait(200);
    }
    QCOMPARE(control<QLabel>(main, "u1")->text(), QString("24,1 Vdc"));
    QCOMPARE(lit_lamps(main), QStringList{"mb1_1"});

    // A silent second blanks values and lamps; the indicator stays.
    QTRY_COMPARE_WITH_TIMEOUT(value_texts(main), QStringList(18, QString()), 3000);
    QCOMPARE(lit_lamps(main), QStringList());
    QVERIFY(!control(main, "a")->isHidden());
    QVERIFY(control(main, "comport")->isHidden());
}

void WindowsTest::line_full_of_noise_shows_every_valid_frame_and_no_other() {
    // At the line rate, 60 noise bytes before every frame and every fourth
    // check byte wrong: the line never rests.
    static constexpr std::size_t bad_every = 4;
    module = zelk20::sim::SimulatedModule::start(
        {.frame_period = std::chrono::milliseconds(1), .byte_time = zelk20::sim::line_byte_time,
         .frame_content = numbered_frame});
    QVERIFY(module);
    module->set_faults({.bad_check_every = bad_every, .noise_bytes = 60});
    ports.map(1, module->port_path());
    start();
    TForm1* main = program->main();
    main->show();
    ShownFrames tally(main, [](std::size_t number) { return number % bad_every != 0; });
    QTest::qWait(4000);

    module->set_faults({.silent = true});  // after the frame on its way
    std::size_t sent = 0;
    while (sent != module->frames_sent()) {
        sent = module->frames_sent();
        QTest::qWait(300);
    }
    QVERIFY2(sent >= 2 * bad_every, "a wrong check byte among the frames");
    QTRY_COMPARE(tally.shown(), sent - sent / bad_every);
    QCOMPARE(tally.misdecoded(), std::size_t{0});
}

void WindowsTest::port_pick_takes_effect_on_the_next_tick() {
    auto second = zelk20::sim::PseudoTerminal::open();
    QVERIFY(second);
    ports.map(3, second->slave_path());
    start();
    TForm1* main = program->main();
    main->show();
    QTRY_COMPARE(main->link().current_port_name(), std::string("COM1"));
    control<QComboBox>(main, "comport")->setCurrentIndex(2);
    QTRY_COMPARE(main->link().current_port_name(), std::string("COM3"));
    QVERIFY(SerialPort::open(line->slave_path()).is_open());  // COM1 was given up
    QVERIFY(second->write(zelk20::test::typical_frame()));
    QTRY_COMPARE(control<QLabel>(main, "u1")->text(), QString("24,1 Vdc"));
}

void WindowsTest::port_tooltips_name_the_device_in_the_current_language() {
    ports.unmap(11);
    const bool com11_free = zelk20::system_ports().size() < 11;
    start();
    TForm1* main = program->main();
    auto* comport = control<QComboBox>(main, "comport");
    auto tip = [comport](int item) { return comport->itemData(item, Qt::ToolTipRole).toString(); };
    const QString com1 = QString::fromStdString(line->slave_path()) + " (ZELK20_COM1)";
    QCOMPARE(tip(0), com1);
    QCOMPARE(comport->toolTip(), com1);
    for (int item = 0; item < comport->count(); ++item) {
        QCOMPARE(comport->itemText(item), QString("COM%1").arg(item + 1));
        QVERIFY2(!tip(item).isEmpty(), qPrintable(comport->itemText(item)));
    }
    if (com11_free) QCOMPARE(tip(10), QString("kein Gerät"));
    main->englischClick();
    if (com11_free) QCOMPARE(tip(10), QString("no device"));

    // A device that turns up is described the next time a tooltip is asked for.
    ports.map(11, "/dev/zelk20-plugged-in-later");
    QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), comport->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(comport, &hover);
    QCOMPARE(tip(10), QString("/dev/zelk20-plugged-in-later (ZELK20_COM11)"));
    comport->setCurrentIndex(10);
    QCOMPARE(comport->toolTip(), tip(10));
    ports.unmap(11);
    main->deutschClick();
    if (com11_free) QCOMPARE(comport->toolTip(), QString("kein Gerät"));
}

void WindowsTest::hand_over_and_back_data() {
    QTest::addColumn<bool>("by_menu");
    QTest::newRow("closed by Schließen") << true;
    QTest::newRow("closed by the close box") << false;
}

void WindowsTest::hand_over_and_back() {
    QFETCH(bool, by_menu);
    module = zelk20::sim::SimulatedModule::start();
    QVERIFY(module);
    ports.map(1, module->port_path());
    start();
    TForm1* main = program->main();
    Tpara* para = program->para();
    main->show();
    QTRY_COMPARE(control<QLabel>(main, "pgoodu1")->text(), QString("[20,4 Vdc]"));

    main->Button1Click();
    QVERIFY(para->isVisible());
    QVERIFY(para->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!main->Timer1->isActive());
    QVERIFY(main->Timer2->isActive());
    QVERIFY(!main->isEnabled());
    QVERIFY(para->isEnabled());
    {
        SerialPort port = SerialPort::open(module->port_path());
        QVERIFY2(port.is_open(), "the main window gave the port up");
    }
    QTRY_COMPARE_WITH_TIMEOUT(value_texts(main), QStringList(18, QString()), 3000);

    para->threshold_fields[2]->setCurrentIndex(7);
    para->check_boxes[3]->setChecked(true);
    para->threshold_marks[1]->show();
    if (by_menu) {
        control<QAction>(para, "schliessen")->trigger();
    } else {
        para->close();
    }
    QVERIFY(!para->isVisible());
    QVERIFY(main->isEnabled());
    QVERIFY(main->Timer1->isActive());
    QVERIFY2(!SerialPort::open(module->port_path()).is_open(), "the main window holds the port again");
    QCOMPARE(para->threshold_fields[2]->currentIndex(), -1);
    QVERIFY(!para->check_boxes[3]->isChecked());
    QVERIFY(para->threshold_marks[1]->isHidden());
    QTRY_COMPARE(control<QLabel>(main, "pgoodu1")->text(), QString("[20,4 Vdc]"));
}

void WindowsTest::text_sets_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("german");
    QTest::addColumn<QString>("english");
    auto row = [](const char* window, const char* name, const char* german, const char* english) {
        QTest::newRow(qPrintable(QString("%1 %2").arg(window, name))) << window << name << QString::fromUtf8(german)
                                                                      << QString::fromUtf8(english);
    };
    for (const char* s : {"1", "2", "out"}) {
        const QByteArray suffix(s);
        row("main", "l_uakt" + suffix, "akt. Spannung:", "voltage:");
        row("main", "l_iakt" + suffix, "akt. Strom:", "current:");
        row("main", "l_umin" + suffix, "min. Spannung:", "min. voltage:");
        row("main", "l_imax" + suffix, "max Strom:", "max. current:");
    }
    row("main", "l_pgoodout", "Uout<Power Good", "Uout<Power Good");
    row("main", "l_igoodout", "Überstrom Iout", "overcurrent Iout");
    row("main", "l_pgood1", "Uin1<Power Good", "Uin1<Power Good");
    row("main", "l_igood1", "Überstrom I1", "overcurrent I1");
    row("main", "l_pgood2", "Uin2<Power Good", "Uin2<Power Good");
    row("main", "l_igood2", "Überstrom I2", "overcurrent I2");
    row("main", "a", "Aktualisierung", "update");
    row("main", "l_hwerror", "Hardwarefehler", "hardware fault");
    row("main", "Button1", "Parametrierung", "configuration");
    row("main", "Form1", "ZELK20", "ZELK20");
    row("main", "Label16", "Tessaro", "Tessaro");
    row("main", "Label7", "Redundancy Module", "Redundancy Module");
    row("main", "Label19", "Out", "Out");
    row("main", "Label9", "In1", "In1");
    row("main", "Label10", "In2", "In2");
    row("main", "oeffnen1", "Datei", "Datei");
    row("main", "speicher_datei", "Info...", "Info...");
    row("main", "Beenden1", "Beenden", "Beenden");
    row("para", "l_pgood", "Grenzwerte U[V]", "threshold U[V]");
    row("para", "l_igood", "Grenzwerte I[A]", "threshold I[A]");
    row("para", "l_p1", "Port 1", "port 1");
    row("para", "l_p2", "Port 2", "port 2");
    row("para", "f1", "Uin1<Power Good", "Uin1<Power Good");
    row("para", "f2", "Uin2<Power Good", "Uin2<Power Good");
    row("para", "f3", "Uout<Power Good", "Uout<Power Good");
    row("para", "f4", "Überstrom I1", "overcurrent I1");
    row("para", "f5", "Überstrom I2", "overcurrent I2");
    row("para", "f6", "Überstrom Iout", "overcurrent Iout");
    row("para", "f7", "Hardwarefehler", "hardware fault");
    row("para", "f8", "Ausgang invertieren", "output inverted");
    row("para", "f9", "Programmierung am Gerät erlauben", "programming allowed");
    row("para", "Button1", "Konfiguration laden", "load configuration");
    row("para", "Button2", "Konfiguration schreiben", "write configuration");
    row("para", "Button3", "KORVA Standard", "KORVA default");
    row("para", "oeffnen1", "Datei", "file");
    row("para", "oeffnen", "Öffnen", "open");
    row("para", "speichern", "Speichern", "save");
    row("para", "schliessen", "Schließen", "close");
    row("para", "para", "Parameter", "Parameter");
    row("para", "Label1", "In1", "In1");
    row("para", "Label8", "Out", "Out");
    // The history window and its menu item.
    row("main", "verlauf", "Verlauf...", "History...");
    row("main", "speicher_datei", "Info...", "Info...");
    row("main", "Beenden1", "Beenden", "Beenden");
    row("verlauf", "Verlauf", "Verlauf", "History");
    row("verlauf", "l_zeitraum", "Zeitraum:", "time span:");
    row("verlauf", "pause", "Pause", "pause");
    row("verlauf", "aufnahme", "Aufnahme...", "record...");
    row("verlauf", "bild_speichern", "Bild speichern...", "save picture...");
    row("verlauf", "l_grenzwerte", "Grenzwerte", "thresholds");
    row("verlauf", "kurve_u1", "In1 U", "In1 U");
    row("verlauf", "kurve_imaxout", "Out Imax", "Out Imax");
    row("verlauf", "grenzwerte_zeigen", "Grenzwerte zeigen", "show thresholds");
    row("verlauf", "bericht", "Bericht...", "Report...");
}

void WindowsTest::text_sets() {
    QFETCH(QString, window);
    QFETCH(QString, name);
    QFETCH(QString, german);
    QFETCH(QString, english);
    start();
    // The history window makes its controls when it first opens.
    if (window == "verlauf") control<QAction>(program->main(), "verlauf")->trigger();
    QObject* object = object_named(*program, window, name);
    QVERIFY2(object, qPrintable(name));
    QCOMPARE(text_of(object), german);
    program->main()->englischClick();
    QCOMPARE(text_of(object), english);
    QCOMPARE(program->para()->sprache_englisch, std::uint8_t{1});
    QCOMPARE(program->para()->sprache_deutsch, std::uint8_t{0});
    program->main()->englischClick();  // the active language again: nothing changes
    QCOMPARE(text_of(object), english);
    program->main()->deutschClick();
    QCOMPARE(text_of(object), german);
    QCOMPARE(program->para()->sprache_deutsch, std::uint8_t{1});
    QCOMPARE(program->para()->sprache_englisch, std::uint8_t{0});
}

// The pictures are rendered to PNG when the program is built, at the sizes the
// windows show them: each must look as its drawing does in its place (a size
// out of step with the window would show a blurred or shifted picture).
void WindowsTest::pictures_look_as_drawn() {
    start();
    const auto over_white = [](const QImage& image) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, image);
        return flat;
    };
    struct Shown {
        QWidget* widget;
        QString name;
    };
    QList<Shown> pictures;
    for (QWidget* window : {static_cast<QWidget*>(program->main()), static_cast<QWidget*>(program->info())}) {
        for (auto* picture : window->findChildren<zelk20::ui::Picture*>()) pictures.append({picture, picture->name()});
        for (auto* flag : window->findChildren<zelk20::ui::PictureButton*>()) pictures.append({flag, flag->name()});
    }
    QCOMPARE(pictures.size(), 1 + 2 + 7 * 3 + 2);  // module, flags, seven lamps of three faces, banner and logo
    for (const auto& [picture, name] : pictures) {
        QSvgRenderer drawing(QString(ZELK20_RESOURCES_DIR "/%1.svg").arg(name));
        QVERIFY2(drawing.isValid(), qPrintable(name));
        drawing.setAspectRatioMode(Qt::KeepAspectRatio);
        QImage expected(picture->size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        QPainter painter(&expected);
        drawing.render(&painter);
        painter.end();
        const QImage shown = over_white(picture->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
        expected = over_white(expected);
        QCOMPARE(shown.size(), expected.size());
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor a = shown.pixelColor(x, y), b = expected.pixelColor(x, y);
                const int most = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                           std::abs(a.blue() - b.blue())});
                if (most > 24) ++differing;  // edge smoothing may differ by a shade
            }
        }
        QVERIFY2(differing == 0, qPrintable(QString("%1 (%2): %3 pixels differ")
                                                .arg(name, picture->objectName()).arg(differing)));
    }
}

void WindowsTest::info_window() {
    start();
    TForm1* main = program->main();
    TInfo* info = program->info();
    main->show();
    for (int opening = 0; opening < 2; ++opening) {
        control<QAction>(main, "speicher_datei")->trigger();
        QVERIFY(info->isVisible());
        QCOMPARE(control<QLabel>(info, "StaticText1")->text(), QString("Version 1.1.0"));
        QVERIFY(main->isEnabled());
        QTest::mouseClick(control(info, "StaticText7"), Qt::LeftButton);  // looks like a link, does nothing
        QVERIFY(info->isVisible());
        if (opening == 0) {
            QTest::mouseClick(control<QPushButton>(info, "Button1"), Qt::LeftButton);
        } else {
            info->close();
        }
        QVERIFY(!info->isVisible());
    }
    // While it is open the monitor goes on updating.
    control<QAction>(main, "speicher_datei")->trigger();
    send(zelk20::test::typical_frame());
    QTRY_COMPARE(control<QLabel>(main, "u1")->text(), QString("24,1 Vdc"));
}

void WindowsTest::closing_the_main_window_ends_the_program() {
    start();
    program->main()->show();
    program->main()->speicher_dateiClick();
    // The event loop ends by itself; the info window, still open, does not keep it alive.
    QTimer::singleShot(0, [&] { control<QAction>(program->main(), "Beenden1")->trigger(); });
    // The program failed to end. A timer of the test's own, gone with it: a
    // stray one would end the event loop of a later test's dialog.
    QTimer failed;
    failed.setSingleShot(true);
    connect(&failed, &QTimer::timeout, [] { QApplication::exit(1); });
    failed.start(3000);
    QCOMPARE(QApplication::exec(), 0);
}

void WindowsTest::connection_line_says_what_the_link_does_data() {
    QTest::addColumn<QString>("reaches");
    QTest::addColumn<QString>("german");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("tip");
    QTest::newRow("a module sends") << "module" << "empfängt Daten" << "receiving data" << "";
    QTest::newRow("no device") << "/dev/zelk20-no-such-port" << "kein Gerät" << "no device" << "";
    // Not even root may open it for writing: the tooltip tells how to get the right.
    QTest::newRow("permission denied") << "/sys/kernel/notes" << "Zugriff verweigert" << "permission denied"
                                       << "sudo adduser $USER dialout";
    // As a second copy of the program finds the port while the first holds
    // it: here this program holds it, and its lock file names it.
    QTest::newRow("held by another program") << "held" << "von einem anderen Programm belegt"
                                             << "in use by another program" << "";
    // A device that takes no line settings; the tooltip gives the system's words.
    QTest::newRow("not a serial port") << "/dev/null" << "keine serielle Schnittstelle" << "not a serial port"
                                       << QString::fromLocal8Bit(std::system_category().message(ENOTTY).c_str());
}

void WindowsTest::connection_line_says_what_the_link_does() {
    QFETCH(QString, reaches);
    QFETCH(QString, german);
    QFETCH(QString, english);
    QFETCH(QString, tip);
    std::optional<SerialPort> holder;
    QString device = reaches;
    // The holder's line: this program by the name the system gives it, and its PID.
    std::array<QString, 2> held_by;
    if (reaches.startsWith("/sys/") && !QFile::exists(reaches)) QSKIP("a kernel without notes");
    if (reaches == "module" || reaches == "held") {
        module = zelk20::sim::SimulatedModule::start();
        QVERIFY(module);
        device = QString::fromStdString(module->port_path());
        if (reaches == "held") {
            holder = SerialPort::open(module->port_path());
            QFile comm("/proc/self/comm");
            QVERIFY(comm.open(QIODevice::ReadOnly));
            const QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
            held_by = {QString("\nbelegt von %1 (PID %2)").arg(name).arg(::getpid()),
                       QString("\nin use by %1 (PID %2)").arg(name).arg(::getpid())};
        }
    }
    ports.map(1, device.toStdString());
    start();
    program->main()->show();
    auto* line = control<QLabel>(program->main(), "verbindung");
    QTRY_COMPARE(line->text(), "COM1: " + device + "\n" + german + held_by[0]);
    QVERIFY(line->toolTip().contains(tip));
    QVERIFY(line->toolTip().contains(held_by[0].mid(1)));
    program->main()->englischClick();
    QCOMPARE(line->text(), "COM1: " + device + "\n" + english + held_by[1]);
    // It stands in the free space between the hardware-fault frame and the In2 title.
    const QRect place = line->geometry();
    QVERIFY(place.top() > control(program->main(), "Bevel5")->geometry().bottom());
    QVERIFY(place.bottom() < control(program->main(), "Label10")->geometry().top());
    QVERIFY(QFontMetrics(line->font()).boundingRect(place, Qt::AlignLeft | Qt::AlignTop, line->text()).height() <=
            place.height());
}

void WindowsTest::connection_line_follows_silence_and_the_hand_over() {
    namespace fs = std::filesystem;
    const fs::path name = fs::temp_directory_path() / ("zelk20-line-adapter-" + std::to_string(::getpid()));
    module = zelk20::sim::SimulatedModule::start();
    QVERIFY(module);
    std::error_code ignored;
    fs::remove(name, ignored);
    fs::create_symlink(module->port_path(), name);
    const auto remove_link = qScopeGuard([&] { fs::remove(name, ignored); });
    ports.map(1, name.string());
    start();
    TForm1* main = program->main();
    main->show();
    auto* line = control<QLabel>(main, "verbindung");
    auto state = [line] { return line->text().section('\n', 1, 1); };
    QTRY_COMPARE(state(), QString("empfängt Daten"));
    QCOMPARE(line->text().section('\n', 0, 0), "COM1: " + QString::fromStdString(name.string()));

    module->set_faults({.silent = true});
    const QRegularExpression silent_since(R"(^keine Daten seit \d\d:\d\d:\d\d$)");
    QTRY_VERIFY_WITH_TIMEOUT(silent_since.match(state()).hasMatch(), 4000);
    QCOMPARE(value_texts(main), QStringList(18, QString()));  // said when the display blanks
    module->set_faults({});
    QTRY_COMPARE_WITH_TIMEOUT(state(), QString("empfängt Daten"), 4000);

    main->Button1Click();
    QCOMPARE(state(), QString("an die Parametrierung übergeben"));
    program->para()->close();
    QTRY_COMPARE_WITH_TIMEOUT(state(), QString("empfängt Daten"), 4000);

    module->unplug();
    fs::remove(name, ignored);  // udev takes the by-id link away with the adapter
    const QRegularExpression gone(R"(^kein Gerät seit \d\d:\d\d:\d\d$)");
    QTRY_VERIFY_WITH_TIMEOUT(gone.match(state()).hasMatch(), 4000);
}

void WindowsTest::connection_line_tells_a_bad_line() {
    // Every third frame with a wrong check byte, as a bad cable or noise makes it.
    module = zelk20::sim::SimulatedModule::start();
    QVERIFY(module);
    module->set_faults({.bad_check_every = 3});
    ports.map(1, module->port_path());
    start();
    TForm1* main = program->main();
    main->show();
    auto* line = control<QLabel>(main, "verbindung");
    const QColor normal = line->palette().color(QPalette::WindowText);
    const QRegularExpression bad_german(R"(^Rahmen verworfen seit \d\d:\d\d:\d\d$)");
    QTRY_VERIFY_WITH_TIMEOUT(bad_german.match(line->text().section('\n', 2, 2)).hasMatch(), 5000);
    // The link's own words stay; the accepted frames are shown.
    QCOMPARE(line->text().section('\n', 1, 1), QString("empfängt Daten"));
    QVERIFY(!control<QLabel>(main, "u1")->text().isEmpty());
    QCOMPARE(line->palette().color(QPalette::WindowText), QColor(Qt::red).darker(130));

    // The tooltip counts them from the first refused one: a third of the frames.
    module->set_faults({.silent = true});  // the counts stand still
    QTest::qWait(1000);
    const QRegularExpression count(R"((\d+) von (\d+) Rahmen verworfen \(Prüfbyte oder Länge falsch\) seit \d\d:\d\d:\d\d)");
    const QRegularExpressionMatch counted = count.match(line->toolTip());
    QVERIFY2(counted.hasMatch(), qPrintable(line->toolTip()));
    const int refused = counted.captured(1).toInt();
    const int frames = counted.captured(2).toInt();
    QVERIFY2(refused >= 2 && frames >= 3 * refused - 2 && frames <= 3 * refused, qPrintable(line->toolTip()));
    main->englischClick();
    QVERIFY(QRegularExpression(R"(^frames refused since \d\d:\d\d:\d\d$)").match(line->text().section('\n', 2, 2)).hasMatch());
    QVERIFY(line->toolTip().contains(QString("%1 of %2 frames refused (check byte or length wrong) since").arg(refused).arg(frames)));

    // A good line again: the words go ten seconds after the last refused frame.
    module->set_faults({});
    QTRY_COMPARE_WITH_TIMEOUT(line->text().section('\n', 1), QString("receiving data"), 16000);
    QCOMPARE(line->palette().color(QPalette::WindowText), normal);
    QVERIFY(!line->toolTip().contains("refused"));
}

void WindowsTest::value_labels_and_lamps_say_what_they_show_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("german");
    QTest::addColumn<QString>("english");
    auto row = [](const char* name, const char* german, const char* english) {
        QTest::newRow(name) << name << QString::fromUtf8(german) << QString::fromUtf8(english);
    };
    row("u1", "Spannung an In1, wie das Modul sie jetzt misst", "voltage at In1, as the module measures it now");
    row("iout", "Strom durch Out, wie das Modul ihn jetzt misst", "current through Out, as the module measures it now");
    row("umin2", "niedrigste Spannung an In2, die das Modul gemessen hat", "lowest voltage at In2 the module has measured");
    row("imaxout", "höchster Strom durch Out, den das Modul gemessen hat",
        "highest current through Out the module has measured");
    row("pgoodu1", "Power-Good-Schwelle des Moduls für In1: darunter meldet es „Uin1<Power Good“",
        "the module's power-good threshold for In1: below it, it reports \"Uin1<Power Good\"");
    row("igoodi2", "Überstrom-Schwelle des Moduls für In2: darüber meldet es „Überstrom I2“",
        "the module's over-current threshold for In2: above it, it reports \"overcurrent I2\"");
    // Which port signals an alarm, from the configuration the module holds:
    // port 1 events 0x82, port 2 events 0x06.
    row("mb1_1", "leuchtet, solange das Modul „Uin1<Power Good“ meldet\nan keinem Port gemeldet",
        "lit while the module reports \"Uin1<Power Good\"\nsignalled on no port");
    row("mb1_2", "leuchtet, solange das Modul „Uin2<Power Good“ meldet\ngemeldet an Port 1 und Port 2",
        "lit while the module reports \"Uin2<Power Good\"\nsignalled on port 1 and port 2");
    row("mb1_3", "leuchtet, solange das Modul „Uout<Power Good“ meldet\ngemeldet an Port 2",
        "lit while the module reports \"Uout<Power Good\"\nsignalled on port 2");
    row("l_hwerror", "leuchtet, solange das Modul „Hardwarefehler“ meldet\ngemeldet an Port 1",
        "lit while the module reports \"hardware fault\"\nsignalled on port 1");
}

void WindowsTest::value_labels_and_lamps_say_what_they_show() {
    QFETCH(QString, control);
    QFETCH(QString, german);
    QFETCH(QString, english);
    module = zelk20::sim::SimulatedModule::start();
    QVERIFY(module);
    module->set_parameters({0xCC, 0xCC, 0xCC, 0xC8, 0xC8, 0xC8, 0x82, 0x00, 0x06, 0x00});
    ports.map(1, module->port_path());
    start();
    TForm1* main = program->main();
    main->show();
    QWidget* shown = ::control(main, control.toLatin1());
    const bool lamp = german.contains('\n');
    if (lamp) {  // until the configuration is loaded, the port is not known
        QCOMPARE(shown->toolTip(), german.section('\n', 0, 0) + "\nMeldeport: unbekannt, bis die Konfiguration geladen ist");
        QTRY_COMPARE(main->link().current_port_name(), std::string("COM1"));
        main->Button1Click();
        program->para()->laden();
        QTRY_COMPARE(::control<QLabel>(program->para(), "status")->text(), QString("Übertragung erfolgreich!"));
        program->para()->close();
    }
    QCOMPARE(shown->toolTip(), german);
    main->englischClick();
    QCOMPARE(shown->toolTip(), english);
}

void WindowsTest::flags_are_buttons() {
    start();
    TForm1* main = program->main();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    auto* german = control<QAbstractButton>(main, "deutsch");
    auto* english = control<QAbstractButton>(main, "englisch");
    auto* caption = control<QLabel>(main, "l_imax1");
    // A click counts on release over the flag, as on any button.
    QTest::mousePress(english, Qt::LeftButton, {}, QPoint(16, 16));
    QCOMPARE(caption->text(), QString("max Strom:"));
    QTest::mouseRelease(english, Qt::LeftButton, {}, QPoint(16, 16));
    QCOMPARE(caption->text(), QString("max. current:"));
    QTest::mousePress(german, Qt::LeftButton, {}, QPoint(16, 16));
    QTest::mouseRelease(german, Qt::LeftButton, {}, QPoint(60, 16));  // let go beside it: no click
    QCOMPARE(caption->text(), QString("max. current:"));
    // The keyboard reaches them.
    QVERIFY(german->focusPolicy() & Qt::TabFocus);
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    german->setFocus();
    QTest::keyClick(german, Qt::Key_Space);
    QCOMPARE(caption->text(), QString("max Strom:"));
    // Screen readers hear a button named after its language.
    for (auto [flag, name] : {std::pair{german, "Deutsch"}, std::pair{english, "English"}}) {
        QAccessibleInterface* said = QAccessible::queryAccessibleInterface(flag);
        QVERIFY(said != nullptr);
        QCOMPARE(said->role(), QAccessible::Button);
        QCOMPARE(said->text(QAccessible::Name), QString(name));
    }
}

void WindowsTest::windows_say_what_happened_by_signals() {
    module = zelk20::sim::SimulatedModule::start();
    QVERIFY(module);
    ports.map(1, module->port_path());
    start();
    TForm1* main = program->main();
    Tpara* para = program->para();
    QSignalSpy frames(main, &TForm1::frame_taken);
    QSignalSpy ticks(main, &TForm1::watchdog_ticked);
    QSignalSpy handing_over(main, &TForm1::handing_over);
    QSignalSpy taken_back(main, &TForm1::port_taken_back);
    QSignalSpy languages(main, &TForm1::language_switched);
    QSignalSpy closing(para, &Tpara::closing);
    main->show();
    QTRY_VERIFY(frames.count() >= 2);
    QCOMPARE(frames.last().at(0).value<zelk20::StatusValues>().threshold_tenths[0], std::uint8_t{204});
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 1, 3000);
    QCOMPARE(ticks.last().at(0).toBool(), false);

    // The hand-over keeps its order: the parameter window shows itself on top
    // while the main window still polls; then polling stops, the port closes
    // and the main window is disabled.
    bool para_shown = false, still_polling = false, still_enabled = false;
    connect(main, &TForm1::handing_over, this, [&] {
        para_shown = para->isVisible() && (para->windowFlags() & Qt::WindowStaysOnTopHint);
        still_polling = main->Timer1->isActive();
        still_enabled = main->isEnabled();
    });
    main->Button1Click();
    QCOMPARE(handing_over.count(), 1);
    QCOMPARE(handing_over.first().at(0).toString(), QString("COM1"));
    QVERIFY(para_shown);
    QVERIFY(still_polling);
    QVERIFY(still_enabled);
    QVERIFY(!main->Timer1->isActive());
    QVERIFY(!main->isEnabled());

    para->close();
    QCOMPARE(closing.count(), 1);
    QCOMPARE(taken_back.count(), 1);
    QVERIFY(main->isEnabled());
    main->englischClick();
    QCOMPARE(languages.count(), 1);
    QCOMPARE(languages.first().at(0).value<zelk20::Language>(), zelk20::Language::english);
}

void WindowsTest::qt_dialogs_speak_the_windows_language() {
    start();
    TForm1* main = program->main();
    Tpara* para = program->para();
    struct Seen {
        QString look_in;
        QString cancel;
        QString size_column;
        QSize size;
        QSize screen;
    };
    auto save_dialog = [&] {
        Seen seen;
        main->Button1Click();
        para->Button3Click();
        when_modal<QFileDialog>([&](QFileDialog* dialog) {
            seen.look_in = control<QLabel>(dialog, "lookInLabel")->text();
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            seen.cancel = buttons->button(QDialogButtonBox::Cancel)->text();
            auto* details = dialog->findChild<QTreeView*>("treeView");
            seen.size_column = details->model()->headerData(1, Qt::Horizontal).toString();
            seen.size = dialog->size();
            seen.screen = dialog->screen()->availableGeometry().size();
            dialog->reject();
        });
        para->speichernClick();
        para->close();
        return seen;
    };
    const Seen german = save_dialog();
    QCOMPARE(german.look_in, QString("Suchen in:"));
    QCOMPARE(german.cancel, QString("Abbrechen"));
    QCOMPARE(german.size_column, QString("Größe"));
    // Large enough for its columns, as far as the screen allows.
    QVERIFY2(german.size.width() >= std::min(860, german.screen.width() * 9 / 10),
             qPrintable(QString("%1 wide").arg(german.size.width())));

    main->englischClick();
    const Seen english = save_dialog();
    QCOMPARE(english.look_in, QString("Look in:"));
    QCOMPARE(english.cancel, QString("Cancel"));
    QCOMPARE(english.size_column, QString("Size"));
}

QTEST_MAIN(WindowsTest)
#include "windows_test.moc"
