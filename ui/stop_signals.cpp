#include "ui/stop_signals.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "process/stop_signals.h"

namespace zelk20::ui {

void end_on_stop_signals() {
    static const StopSignals noted(StopFor::event_loop);
    const int wake = StopSignals::wake_descriptor();
    if (wake < 0) return;
    auto* notifier = new QSocketNotifier(wake, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [wake] {
        char byte = 0;
        while (::read(wake, &byte, 1) > 0) {
        }
        // exit(), not quit(): quit() first closes the windows, and closing the
        // parameter window would hand the port back to the monitor and reopen it.
        // exit() also ends the loop of a dialog that is open.
        QCoreApplication::exit(0);
    });
}

}  // namespace zelk20::ui
