// Renders the three windows to PNG files for looking at them: German and
// English, the port list opened with an item's tooltip, a threshold list
// dropped down, and the main window live against the simulated module with
// lamps lit (the red one included). Usage: render_windows OUTPUT_DIR
#include <cstdlib>
#include <memory>
#include <optional>

#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QMouseEvent>
#include <QToolTip>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QFile>
#include <QDir>
#include <QPainter>
#include <QElapsedTimer>
#include <QTextStream>
#include <QPushButton>

#include <qcustomplot.h>

#include "sim/simulated_module.h"
#include "ui/info_window.h"
#include "ui/main_window.h"
#include "ui/parameter_window.h"
#include "ui/program.h"
#include "tests/support/history_data.h"
#include "tests/support/window_fixture.h"

namespace {

void run_events_for(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The tooltip shows in a window of its own, the opened list in another: the
// three grabs are put together as the screen shows them.
QPixmap screen_part(QWidget* window, std::initializer_list<QWidget*> above) {
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    QRect bounds(QPoint(0, 0), window->size());
    for (QWidget* top : above) bounds |= top->geometry().translated(-origin);
    QPixmap canvas(bounds.size());
    canvas.fill(Qt::darkGray);
    QPainter painter(&canvas);
    painter.drawPixmap(-bounds.topLeft(), window->grab());
    for (QWidget* top : above) painter.drawPixmap(top->geometry().topLeft() - origin - bounds.topLeft(), top->grab());
    return canvas;
}

QWidget* shown_tooltip() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->inherits("QTipLabel")) return top;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QDir out(argc > 1 ? argv[1] : ".");
    QDir().mkpath(out.path());
    QTextStream log(stdout);
    auto save = [&](QWidget* window, const char* name) {
        const QString path = out.filePath(name);
        window->grab().save(path);
        log << path << "\n";
    };

    auto module = zelk20::sim::SimulatedModule::start();
    if (!module) return 1;
    module->set_faults({.alarm = 0x8D});  // lamps 1, 3 (red), 4 and 8
    qputenv("ZELK20_COM1", "/dev/zelk20-not-connected");
    qputenv("ZELK20_COM2", module->port_path().c_str());

    zelk20::test::Program program;
    auto [main_window, para, info, verlauf] = program.windows;
    main_window->show();
    run_events_for(300);
    save(main_window, "main_de.png");

    // A click opens the port list; the pointer rests on item `item`.
    auto save_port_tip = [&](int item, const char* name) {
        auto* comport = main_window->findChild<QComboBox*>("comport");
        const QPointF inside(20, 10);
        QMouseEvent press(QEvent::MouseButtonPress, inside, comport->mapToGlobal(inside), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(comport, &press);
        run_events_for(200);
        QAbstractItemView* view = comport->view();
        view->setCurrentIndex(view->model()->index(item, 0));
        const QPoint at = view->viewport()->mapToGlobal(view->visualRect(view->model()->index(item, 0)).center());
        QToolTip::showText(at, comport->itemData(item, Qt::ToolTipRole).toString(), view->viewport());
        run_events_for(300);
        QWidget* tip = shown_tooltip();
        const QString path = out.filePath(name);
        (tip ? screen_part(main_window, {view->window(), tip}) : screen_part(main_window, {view->window()})).save(path);
        log << path << (tip ? "" : " (no tooltip shown)") << "\n";
        QToolTip::hideText();
        comport->hidePopup();
        run_events_for(100);
    };
    save_port_tip(1, "main_port_tip_de.png");  // COM2: the simulated module
    save_port_tip(2, "main_port_no_device_de.png");
    para->show();
    run_events_for(100);
    save(para, "para_de.png");
    // A threshold list dropped down, drawn over the window where it opens.
    auto* list = para->threshold_fields[1];
    list->setCurrentIndex(4);
    list->showPopup();
    run_events_for(100);
    QWidget* popup = list->view()->window();
    QPixmap dropped = para->grab();
    QPainter(&dropped).drawPixmap(popup->pos() - para->mapToGlobal(QPoint(0, 0)), popup->grab());
    dropped.save(out.filePath("para_list_dropped.png"));
    log << out.filePath("para_list_dropped.png") << "\n";
    list->hidePopup();
    list->setCurrentIndex(-1);
    para->hide();
    main_window->speicher_dateiClick();
    run_events_for(100);
    save(info, "info.png");
    info->hide();

    main_window->englischClick();
    run_events_for(100);
    save(main_window, "main_en.png");
    save_port_tip(1, "main_port_tip_en.png");
    save_port_tip(2, "main_port_no_device_en.png");
    para->show();
    run_events_for(100);
    save(para, "para_en.png");
    para->hide();

    main_window->deutschClick();
    main_window->findChild<QComboBox*>("comport")->setCurrentIndex(1);  // COM2: the simulated module
    run_events_for(1500);
    save(main_window, "main_live.png");
    // A bad line (every third frame's check byte wrong) while a recording
    // runs: the connection line's four lines, and its tooltip with the count.
    module->set_faults({.bad_check_every = 3, .alarm = 0x8D});
    main_window->recording_changed(out.filePath("log.csv"));
    auto save_line_tip = [&](const char* name) {
        auto* line = main_window->findChild<QLabel*>("verbindung");
        QToolTip::showText(line->mapToGlobal(QPoint(10, line->height())), line->toolTip(), line);
        run_events_for(300);
        QWidget* tip = shown_tooltip();
        const QString path = out.filePath(name);
        (tip ? screen_part(main_window, {tip}) : main_window->grab()).save(path);
        log << path << (tip ? "" : " (no tooltip shown)") << "\n";
        QToolTip::hideText();
    };
    run_events_for(2000);
    save_line_tip("main_bad_line_de.png");
    main_window->englischClick();
    save_line_tip("main_bad_line_en.png");
    main_window->deutschClick();
    main_window->recording_changed(QString());
    module->set_faults({.alarm = 0x8D});

    // The parameter window after a load from the module, then with a field
    // emptied and a write refused, in English.
    main_window->Button1Click();
    para->laden();
    run_events_for(200);
    save(para, "para_loaded.png");
    // The file menu open, and the loaded module compared with a plant's
    // file that differs in a threshold and three boxes; in English with
    // the tooltip of a marked field.
    auto save_file_menu = [&](const char* name) {
        auto* menu = para->findChild<QMenu*>("oeffnen1");
        menu->popup(para->menuBar()->mapToGlobal(para->menuBar()->actionGeometry(menu->menuAction()).bottomLeft()));
        run_events_for(200);
        screen_part(para, {menu}).save(out.filePath(name));
        log << out.filePath(name) << "\n";
        menu->hide();
    };
    save_file_menu("para_menu_de.png");
    const QString plant = out.filePath("plant.txt");
    {
        QFile file(plant);
        file.open(QIODevice::WriteOnly);
        file.write("KORVA_ZELK20\r\nFA,CC,CC,C8,C8,C8;\r\n03,02,98,00;\r\nAE0DFDD12F249\r\n");
    }
    zelk20::test::answer_next_dialog(plant);
    para->vergleichenClick();
    run_events_for(200);
    save(para, "para_compare_de.png");
    para->close();
    main_window->englischClick();
    main_window->Button1Click();
    para->Button3Click();
    para->threshold_fields[5]->setCurrentIndex(-1);
    para->Button2Click();
    run_events_for(200);
    save(para, "para_refused_en.png");
    save_file_menu("para_menu_en.png");
    para->Button3Click();
    zelk20::test::answer_next_dialog(plant);
    para->vergleichenClick();
    run_events_for(200);
    {
        QWidget* field = para->threshold_fields[0];
        QToolTip::showText(field->mapToGlobal(field->rect().bottomLeft()), field->toolTip(), field);
        run_events_for(300);
        QWidget* tip = shown_tooltip();
        (tip ? screen_part(para, {tip}) : para->grab()).save(out.filePath("para_compare_en.png"));
        log << out.filePath("para_compare_en.png") << (tip ? "" : " (no tooltip shown)") << "\n";
        QToolTip::hideText();
    }
    para->close();

    // The history window after an hour with alarms, a silence and a
    // hand-over: the last ten minutes in German, the hour in English.
    TVerlauf history;
    zelk20::test::feed_an_hour(history, std::chrono::system_clock::now());
    history.apply_language(zelk20::Language::german);
    history.show();
    run_events_for(300);
    save(&history, "history_de.png");
    history.apply_language(zelk20::Language::english);
    history.findChild<QComboBox*>("zeitraum")->setCurrentIndex(2);
    history.findChild<QCheckBox*>("kurve_umin1")->setChecked(false);
    run_events_for(300);
    save(&history, "history_en.png");
    // The pointer over the plot: the readout, in both languages; at the
    // silence, the gap's cause; paused.
    auto* plot = history.findChild<QCustomPlot*>("diagramm");
    auto hover = [&](double share_of_width) {
        QCPAxisRect* rect = plot->axisRect(1);
        const QPointF at(rect->left() + share_of_width * rect->width(), rect->top() + 10);
        QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
        run_events_for(200);
    };
    history.findChild<QComboBox*>("zeitraum")->setCurrentIndex(1);
    run_events_for(200);
    hover(0.3);
    save(&history, "history_readout_en.png");
    history.apply_language(zelk20::Language::german);
    hover(0.62);
    save(&history, "history_readout_de.png");
    history.findChild<QPushButton*>("pause")->click();
    hover(0.02);  // the silence twenty minutes before the end is out of view: the oldest points
    save(&history, "history_paused_de.png");
    history.findChild<QPushButton*>("pause")->click();
    // The report after the hour, no configuration read: said plainly.
    zelk20::test::answer_next_dialog(out.filePath("report_hour_de.pdf"));
    history.berichtClick();
    log << out.filePath("report_hour_de.pdf") << "\n";
    // A day in the 24-hour view, thresholds brought into view, the pointer on an over-current.
    {
        TVerlauf day;
        zelk20::test::feed_an_hour(day, std::chrono::system_clock::now(), std::chrono::hours(24));
        day.apply_language(zelk20::Language::english);
        day.show();
        day.findChild<QComboBox*>("zeitraum")->setCurrentIndex(4);
        run_events_for(300);
        save(&day, "history_day_en.png");
        day.findChild<QPushButton*>("grenzwerte_zeigen")->click();
        day.apply_language(zelk20::Language::german);
        plot = day.findChild<QCustomPlot*>("diagramm");
        hover(0.5);
        save(&day, "history_day_de.png");
        // The saved picture, with its title and legend.
        day.port_in_use("COM1", "/dev/ttyUSB0");
        day.configuration_step(zelk20::ConfigurationStep::loaded, "ZELK20-Version: V1.3, Fa: 251104-00731");
        day.findChild<QComboBox*>("zeitraum")->setCurrentIndex(2);
        run_events_for(200);
        zelk20::test::answer_next_dialog(out.filePath("history_picture_de.png"));
        day.bild_speichernClick();
        log << out.filePath("history_picture_de.png") << "\n";
        // Saved while paused: the picture has no "angehalten".
        day.findChild<QPushButton*>("pause")->click();
        run_events_for(100);
        zelk20::test::answer_next_dialog(out.filePath("history_picture_paused_de.png"));
        day.bild_speichernClick();
        log << out.filePath("history_picture_paused_de.png") << "\n";
        day.findChild<QPushButton*>("pause")->click();
        // A narrow window: a long path keeps its file name, the Fa number stays whole.
        day.configuration_step(zelk20::ConfigurationStep::file_refused,
                               "/home/technik/Dokumente/Anlagen/Umspannwerk-Nord/Schrank-3/zelk20-einspeisung.txt (C7)");
        day.configuration_step(zelk20::ConfigurationStep::loaded, "ZELK20-Version: V1.3, Fa: 251104-00731");
        day.resize(640, day.height());
        run_events_for(300);
        save(&day, "history_narrow_de.png");
    }
    // The question about a recording's files that exist already, in both languages.
    for (const auto& [language, name] : {std::pair{zelk20::Language::german, "history_files_exist_de.png"},
                                         std::pair{zelk20::Language::english, "history_files_exist_en.png"}}) {
        const QString existing = QDir(out.path()).filePath("log.csv");
        QFile(existing).open(QIODevice::WriteOnly);
        QFile(QDir(out.path()).filePath("log-events.csv")).open(QIODevice::WriteOnly);
        history.apply_language(language);
        zelk20::test::answer_next_dialog(existing);
        zelk20::test::when_modal<QMessageBox>([&, name = name](QMessageBox* box) {
            if (box->objectName() != "datei_vorhanden") return;
            run_events_for(100);
            box->grab().save(out.filePath(name));
            box->reject();
        });
        history.aufnahmeClick();
        QFile::remove(existing);
        QFile::remove(QDir(out.path()).filePath("log-events.csv"));
    }
    main_window->deutschClick();
    main_window->verlaufClick();  // the program's own, with the live frames
    run_events_for(1500);
    save(verlauf, "history_live.png");
    // The service report of the live window (its configuration loaded above), in both languages.
    // Written without the file dialog: opened again, it keeps the last report
    // selected, and a name put into its field does not undo that selection,
    // so the English report went over the German one under its name.
    for (const auto& [language, name] : {std::pair{zelk20::Language::german, "report_de.pdf"},
                                         std::pair{zelk20::Language::english, "report_en.pdf"}}) {
        if (language == zelk20::Language::english) main_window->englischClick();
        const std::optional<QString> failed = verlauf->write_report(out.filePath(name));
        log << out.filePath(name) << (failed ? " (not written: " + *failed + ")" : QString()) << "\n";
    }
    return 0;
}
