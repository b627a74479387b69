#include "report_drawing/report_drawing.h"

#include <iostream>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "cli/commands.h"
#include "process/terminal.h"
#include "report_drawing/handed_over_console.h"
#include "ui/file_saving.h"
#include "ui/history_window.h"
#include "ui/program.h"

namespace zelk20::report_drawing {

namespace {

// What the command gathers, into a history window that is never shown.
class HistoryDrawing : public cli::ReportDrawing {
public:
    void handed_over() override { verlauf_.handed_over(); }
    void handed_back() override { verlauf_.handed_back(); }
    void configuration_read(const ReadAnswer& answer) override { history_takes_configuration(&verlauf_, answer); }
    void port_in_use(const std::string& port, const std::string& device) override {
        verlauf_.port_in_use(QString::fromStdString(port), QString::fromStdString(device));
    }
    void frame_taken(const StatusValues& values) override { verlauf_.frame_taken(values); }
    void watchdog_tick(bool silent) override { verlauf_.watchdog_tick(silent); }
    std::optional<std::string> write(FileReplacement& place, std::chrono::seconds span, Language language) override {
        verlauf_.apply_language(language);
        verlauf_.show_last(span);
        const std::optional<QString> failed =
            ui::fill_place(place, [this](QFile& out) { return verlauf_.draw_report(out); });
        if (!failed) return std::nullopt;
        return failed->toStdString();
    }

private:
    TVerlauf verlauf_;
};

// Qt's notes on its own set-up: a cron job has no runtime folder, which the
// report does not use, and its mail should carry the command's lines only.
void pass_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    if (message.contains("XDG_RUNTIME_DIR")) return;
    std::cerr << qPrintable(qFormatLogMessage(type, context, message)) << '\n';
}

}  // namespace

int draw_handed_over_report(int argc, char** argv) {
    reach_handing_console();
    // A report never opens a window: it draws off the screen whatever the
    // environment asks (xcb or wayland without a display, from cron or ssh,
    // would end the run before it began).
    qputenv("QT_QPA_PLATFORM", ZELK20_DRAWING_PLATFORM);
    qInstallMessageHandler(pass_qt_message);
    use_utf8_console();
    // Qt sees the program's name alone: the command's arguments are
    // zelk20ctl's, and one that looks like Qt's own (-style) is not Qt's.
    int qt_argc = 1;
    QApplication application(qt_argc, argv);
    QApplication::setOrganizationName("KORVA");
    QApplication::setApplicationName("ZELK20 report");
    QApplication::setApplicationVersion(program_version);
    // No settings kept: the window user's arrangement does not shape the
    // report, and the run leaves nothing behind (on Windows, opening the
    // settings alone makes a registry key).
    const QTemporaryDir no_settings;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, no_settings.path());
    const std::vector<std::string_view> arguments(argv + 2, argv + argc);
    HistoryDrawing drawing;
    return cli::run(arguments, std::cout, std::cerr, &drawing);
}

}  // namespace zelk20::report_drawing
