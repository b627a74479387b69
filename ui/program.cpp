#include "ui/program.h"

#include <QDir>

#include "ui/history_window.h"
#include "ui/info_window.h"
#include "ui/main_window.h"
#include "ui/parameter_window.h"
#include "ui/qt_translations.h"

using namespace zelk20;

namespace {

QString latin1(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// What the parameter window does with the configuration goes into the
// history, and what the module holds into the main window's lamp tooltips.
void follow_configuration(Tpara* para, TForm1* main, TVerlauf* verlauf) {
    QObject::connect(para, &Tpara::configuration_loaded, main,
                     [main](const ReadAnswer& answer) { main->configuration_known(answer.set); });
    QObject::connect(para, &Tpara::configuration_written, main, &TForm1::configuration_known);
    QObject::connect(para, &Tpara::configuration_loaded, verlauf,
                     [verlauf](const ReadAnswer& answer) { history_takes_configuration(verlauf, answer); });
    QObject::connect(para, &Tpara::configuration_written, verlauf,
                     [verlauf] { verlauf->configuration_step(ConfigurationStep::written); });
    QObject::connect(para, &Tpara::configuration_written, verlauf, &TVerlauf::configuration_written);
    QObject::connect(para, &Tpara::defaults_filled_in, verlauf,
                     [verlauf] { verlauf->configuration_step(ConfigurationStep::defaults); });
    QObject::connect(para, &Tpara::file_opened, verlauf, [verlauf](const QString& file) {
        verlauf->configuration_step(ConfigurationStep::file_opened, QDir::toNativeSeparators(file));
    });
    QObject::connect(para, &Tpara::file_saved, verlauf, [verlauf](const QString& file) {
        verlauf->configuration_step(ConfigurationStep::file_saved, QDir::toNativeSeparators(file));
    });
    QObject::connect(para, &Tpara::transfer_failed, verlauf, [verlauf](bool loading) {
        verlauf->configuration_step(loading ? ConfigurationStep::load_failed : ConfigurationStep::write_failed);
    });
    QObject::connect(para, &Tpara::file_refused, verlauf, [verlauf](const QString& file, const QString& code) {
        verlauf->configuration_step(ConfigurationStep::file_refused, QDir::toNativeSeparators(file) + " (" + code + ")");
    });
    QObject::connect(para, &Tpara::file_not_saved, verlauf, [verlauf](const QString& file) {
        verlauf->configuration_step(ConfigurationStep::file_not_saved, QDir::toNativeSeparators(file));
    });
}

}  // namespace

void history_takes_configuration(TVerlauf* verlauf, const ReadAnswer& answer) {
    // The module's version and Fa number, which the parameter window shows for five seconds only.
    verlauf->configuration_step(ConfigurationStep::loaded, latin1(version_line(answer)) + ", " + latin1(fa_line(answer)));
    verlauf->configuration_read(answer);
}

void feed_history(TForm1* main, TVerlauf* verlauf) {
    QObject::connect(main, &TForm1::frame_taken, verlauf,
                     [verlauf](const StatusValues& values) { verlauf->frame_taken(values); });
    QObject::connect(main, &TForm1::watchdog_ticked, verlauf,
                     [verlauf](bool silent) { verlauf->watchdog_tick(silent); });
    QObject::connect(main, &TForm1::handing_over, verlauf, [verlauf] { verlauf->handed_over(); });
    QObject::connect(main, &TForm1::port_taken_back, verlauf, [verlauf] { verlauf->handed_back(); });
}

void stop_feeding_history(TForm1* main, TVerlauf* verlauf) {
    QObject::disconnect(main, &TForm1::frame_taken, verlauf, nullptr);
    QObject::disconnect(main, &TForm1::watchdog_ticked, verlauf, nullptr);
    QObject::disconnect(main, &TForm1::handing_over, verlauf, nullptr);
    QObject::disconnect(main, &TForm1::port_taken_back, verlauf, nullptr);
}

ProgramWindows start_program() {
    // Separate top-level windows: disabling the main window at the hand-over
    // must not disable the parameter window with it.
    auto* main = new TForm1;
    auto* para = new Tpara;
    auto* info = new TInfo;
    // Collects from the start, so that opening it after a fault shows the fault.
    auto* verlauf = new TVerlauf;
    auto* qt_texts = new ui::QtTranslations(main);

    // The hand-over: the parameter window shows itself on top with the port's
    // name, before the main window stops polling and closes the port.
    QObject::connect(main, &TForm1::handing_over, para, &Tpara::take_port);
    QObject::connect(para, &Tpara::closing, main, &TForm1::take_port_back);
    QObject::connect(main, &TForm1::close_refused, para, [para] {
        para->raise();
        para->activateWindow();
    });
    QObject::connect(main, &TForm1::language_switched, para, &Tpara::set_language);
    QObject::connect(main, &TForm1::language_switched, verlauf, &TVerlauf::apply_language);
    QObject::connect(main, &TForm1::language_switched, qt_texts, &ui::QtTranslations::switch_to);
    QObject::connect(main, &TForm1::info_wanted, info, &TInfo::show_version);
    QObject::connect(main, &TForm1::history_wanted, verlauf, &TVerlauf::open_beside);
    QObject::connect(verlauf, &TVerlauf::recording_changed, main, &TForm1::recording_changed);
    QObject::connect(main, &TForm1::port_in_use, verlauf, &TVerlauf::port_in_use);
    feed_history(main, verlauf);
    follow_configuration(para, main, verlauf);

    main->deutschClick();
    return {main, para, info, verlauf};
}
