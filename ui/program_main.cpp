#include <memory>

#include <QApplication>

#include "ui/command_line.h"
#include "ui/history_window.h"
#include "ui/info_window.h"
#include "ui/main_window.h"
#include "ui/parameter_window.h"
#include "ui/program.h"
#include "ui/stop_signals.h"

int open_windows(int argc, char** argv) {
    // Before Qt: --help and --version need no display.
    if (const auto answered = zelk20::ui::answer_command_line(argc, argv)) return *answered;
    QApplication application(argc, argv);
    // Who the program is: the title of its message boxes, where its settings
    // live, and the desktop entry it belongs to.
    QApplication::setOrganizationName("KORVA");
    QApplication::setApplicationName("ZELK20");
    QApplication::setApplicationVersion(program_version);
    QApplication::setDesktopFileName("zelk20");
    zelk20::ui::end_on_stop_signals();
    const ProgramWindows windows = start_program();
    std::unique_ptr<TForm1> main_window(windows.main);
    std::unique_ptr<Tpara> para(windows.para);
    std::unique_ptr<TInfo> info(windows.info);
    std::unique_ptr<TVerlauf> verlauf(windows.verlauf);  // a recording ends with it
    main_window->show();
    return application.exec();
}
