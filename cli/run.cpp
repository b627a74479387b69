#include "cli/commands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>

#include "cli/cli_texts.h"
#include "cli/settings_file.h"
#include "files/file_refusal.h"
#include "parameter/config_file.h"
#include "process/stop_signals.h"
#include "process/version.h"

namespace zelk20::cli {

namespace {

// The arguments with each --settings FILE replaced by the options its lines
// stand for, so that options after it on the command line win; or the
// reason, in `language`, why a settings file cannot be used. Each argument
// knows the line it came from, so that a refusal names the file and the line.
struct ArgumentOrigin {
    std::string file;      // empty: the command line
    std::size_t line = 0;  // in the file, from 1
};
struct ExpandedArguments {
    std::vector<std::string> arguments;
    std::vector<ArgumentOrigin> origins;
    std::string error;
};

ExpandedArguments with_settings_files(std::span<const std::string_view> given, Language language) {
    ExpandedArguments expanded;
    for (std::size_t k = 0; k < given.size(); ++k) {
        if (given[k] != "--settings" || k + 1 >= given.size()) {
            expanded.arguments.emplace_back(given[k]);
            expanded.origins.emplace_back();
            continue;
        }
        const std::string file(given[++k]);
        std::error_code error;
        // One byte past the bound tells a file that is too large.
        const std::string text = read_file_start(file, error, settings_file_limit + 1);
        if (error || text.size() > settings_file_limit) {
            const std::string reason =
                error ? file_error_text(error, language) : std::string(texts::settings_too_large.in(language));
            expanded.error = fill(texts::settings_unreadable.in(language), {file, reason});
            return expanded;
        }
        SettingsFileRead read = settings_file_arguments(text);
        if (read.faulty_line != 0) {
            const Message& fault = read.fault == SettingsFault::control_character ? texts::settings_control
                                   : read.fault == SettingsFault::comment_in_value ? texts::settings_comment
                                                                                   : texts::settings_line;
            expanded.error =
                fill(texts::settings_at.in(language), {file, std::to_string(read.faulty_line), fault.in(language)});
            return expanded;
        }
        for (std::size_t n = 0; n < read.arguments.size(); ++n) {
            expanded.arguments.push_back(std::move(read.arguments[n]));
            expanded.origins.push_back({.file = file, .line = read.lines[n]});
        }
    }
    return expanded;
}

// What a command wrote to the standard output is out, or the run fails: a
// full disk or a vanished file behind `>` is no success. A reader that has
// gone (a pipe into head) ends the run as SIGPIPE does.
int output_checked(int code, std::ostream& out, std::ostream& err, Language language) {
    // A write that failed before (a long text fills the buffer) left its errno.
    if (out) {
        errno = 0;
        out.flush();
    }
    if (out || errno == EPIPE) return code;
    err << "zelk20ctl: " << fill(texts::output_failed.in(language), {std::strerror(errno != 0 ? errno : EIO)}) << '\n';
    return code == exit_done ? exit_bad_input : code;
}

}  // namespace

int run(std::span<const std::string_view> given, std::ostream& out, std::ostream& err, ReportDrawing* drawing) {
    const Language asked = language_asked(given);
    const ExpandedArguments expanded = with_settings_files(given, asked);
    if (!expanded.error.empty()) {
        err << "zelk20ctl: " << expanded.error << '\n';
        return exit_bad_input;
    }
    const std::vector<std::string_view> arguments(expanded.arguments.begin(), expanded.arguments.end());
    const ParsedOptions parsed = parse_options(arguments);
    if (!parsed.options) {
        const ArgumentOrigin* origin = parsed.refused_argument ? &expanded.origins[*parsed.refused_argument] : nullptr;
        if (origin && !origin->file.empty()) {
            err << "zelk20ctl: "
                << fill(texts::settings_at.in(parsed.language), {origin->file, std::to_string(origin->line), parsed.error})
                << '\n';
        } else {
            err << "zelk20ctl: " << parsed.error << '\n';
        }
        err << texts::see_help.in(parsed.language) << '\n';
        return exit_bad_input;
    }
    const Options& options = *parsed.options;
    const StopSignals stop_signals(StopFor::command);
    switch (options.command) {
    case Command::help:
        out << help_text(options.language);
        return output_checked(exit_done, out, err, options.language);
    case Command::version:
        out << "zelk20ctl " << program_version << '\n';
        return output_checked(exit_done, out, err, options.language);
    case Command::monitor: return monitor(options, out, err);
    case Command::read: return output_checked(read(options, out, err), out, err, options.language);
    case Command::write: return output_checked(write(options, out, err), out, err, options.language);
    case Command::ports: return output_checked(ports(options, out), out, err, options.language);
    case Command::diff: return output_checked(diff(options, out, err), out, err, options.language);
    case Command::report:
        return drawing ? draw_report(options, err, *drawing) : hand_report_over(expanded.arguments, options.language, err);
    }
    return exit_bad_input;
}

}  // namespace zelk20::cli
