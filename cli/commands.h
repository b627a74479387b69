#pragma once

#include <chrono>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "link/status_frame.h"
#include "files/file_replacement.h"
#include "parameter/line_messages.h"

namespace zelk20::cli {

// What report gathers, and the drawing of the report from it: the history
// window's service report, drawn by the zelk20 program, which has Qt.
class ReportDrawing {
public:
    virtual ~ReportDrawing() = default;
    // The read has the port, as the parameter window has it after the hand-over.
    virtual void handed_over() = 0;
    virtual void handed_back() = 0;
    virtual void configuration_read(const ReadAnswer& answer) = 0;
    virtual void port_in_use(const std::string& port, const std::string& device) = 0;
    virtual void frame_taken(const StatusValues& values) = 0;
    virtual void watchdog_tick(bool silent) = 0;
    // The report of the last `span` into the temporary file of `place`, which
    // the command claimed before the run and commits afterwards; the reason
    // when it cannot be written whole.
    virtual std::optional<std::string> write(FileReplacement& place, std::chrono::seconds span, Language language) = 0;
};

// Runs zelk20ctl with the arguments after the program name: results on
// `out`, messages on `err`. Returns the exit code. report needs `drawing`;
// without it, the zelk20 program takes the command over.
int run(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err,
        ReportDrawing* drawing = nullptr);

int monitor(const Options& options, std::ostream& out, std::ostream& err);
int read(const Options& options, std::ostream& out, std::ostream& err);
int write(const Options& options, std::ostream& out, std::ostream& err);
// Loads the module and prints each field that differs from the file, and
// how many: exit_done when none does, exit_different when one does.
int diff(const Options& options, std::ostream& out, std::ostream& err);
int ports(const Options& options, std::ostream& out);
// The report's file claimed, the configuration read, a monitor run of
// --minutes, then the report drawn and put in the file's place.
int draw_report(const Options& options, std::ostream& err, ReportDrawing& drawing);
// The first argument with which zelk20ctl starts the zelk20 program to carry
// out a report: the command's own arguments follow it. Not an option a user
// gives; zelk20 takes it only as its first argument.
inline constexpr char report_hand_over_argument[] = "--zelk20ctl-report";

// The zelk20 program beside this one carries out the report with
// `arguments`, and this one ends with its exit code (on POSIX it takes this
// one's place); the exit code when it cannot be started.
int hand_report_over(const std::vector<std::string>& arguments, Language language, std::ostream& err);

}  // namespace zelk20::cli
