#include "cli/commands.h"

#include <ostream>

#include "cli/cli_texts.h"
#include "cli/command_steps.h"
#include "cli/printed_lines.h"
#include "cli/report_progress.h"
#include "files/file_refusal.h"
#include "link/monitor_link.h"
#include "link/port_names.h"
#include "parameter/transfer.h"
#include "process/terminal.h"

namespace zelk20::cli {

int draw_report(const Options& options, std::ostream& err, ReportDrawing& drawing) {
    // The report's place before anything else: a missing folder, a place
    // that cannot be written, a device or a directory is told at once, not
    // after the run, which may last a day.
    const std::string& file = *options.report_file;
    FileReplacement place(file);
    const auto not_written = [&](const std::error_code& error) {
        err << fill(texts::report_not_written.in(options.language), {file, file_error_text(error, options.language)})
            << '\n';
        return exit_bad_input;
    };
    if (place.error()) return not_written(place.error());

    // The configuration next: the monitor run then ends at the present
    // values. The report's span takes both in, with the read's event.
    // The history tells it as a hand-over, as in the windows: the module's
    // pause in its stream after a request is then no silence of the link.
    const auto started = Clock::now();
    drawing.handed_over();
    TransferSession session(options.port, stop_asked);
    const TransferResult read = session.load();
    drawing.handed_back();
    const bool read_done = read.end == TransferEnd::done;
    if (read.end == TransferEnd::stopped || read.end == TransferEnd::port_unavailable) {
        return failed_transfer(options, read, err);
    }
    if (read_done) {
        drawing.configuration_read(*read.answer);
    } else {
        failed_transfer(options, read, err);
        err << texts::report_without_configuration.in(options.language) << '\n';
    }

    MonitorLink link(options.port);
    link.open();
    if (!link.port().is_open()) {
        err << port_failure(options, link.port().failure(), link.port().failure_text()) << '\n';
        return exit_port_unavailable;
    }
    drawing.port_in_use(link.current_port_name(), link.current_device());
    const auto monitored = std::chrono::duration<double>(options.minutes.value_or(default_report_minutes) * 60);
    long taken = 0;
    ReportProgress progress(std::chrono::ceil<std::chrono::seconds>(monitored), error_output_is_terminal(),
                            options.language);
    const auto watching = Clock::now();
    // A stop ends the run early; the report is written from what came until then.
    run_monitor(link, watching + std::chrono::duration_cast<Clock::duration>(monitored),
                {.go_on = [] { return !stop_asked(); },
                 .frames =
                     [&](const std::vector<Frame>& frames) {
                         for (const Frame& frame : frames) {
                             if (const std::optional<StatusValues> values = accepted_status_values(frame.bytes())) {
                                 drawing.frame_taken(*values);
                                 ++taken;
                             }
                         }
                     },
                 .watchdog =
                     [&](bool silent) {
                         drawing.watchdog_tick(silent);
                         if (const auto text = progress.tick(Clock::now() - watching, taken)) err << *text << std::flush;
                     }});
    err << progress.end();

    // Into the file only once the report is whole and on the disk: a full
    // disk leaves the old file, or none, never part of a report.
    const auto span = std::chrono::ceil<std::chrono::seconds>(Clock::now() - started);
    if (const std::optional<std::string> failed = drawing.write(place, span, options.language)) {
        err << fill(texts::report_not_written.in(options.language), {file, *failed}) << '\n';
        return exit_bad_input;
    }
    if (const std::error_code error = place.commit()) return not_written(error);
    err << fill(texts::report_written.in(options.language), {full_path(file)}) << '\n';
    if (taken == 0) {
        err << fill(texts::no_frame.in(options.language), {port_place(options.port, port_device(options))}) << '\n';
        return exit_no_answer;
    }
    return read_done ? exit_done : exit_no_answer;
}

}  // namespace zelk20::cli
