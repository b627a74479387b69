#include "cli/commands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>

#include "cli/cli_texts.h"
#include "mqtt/mqtt_texts.h"
#include "cli/csv_log.h"
#include "mqtt/mqtt_publisher.h"
#include "cli/printed_lines.h"
#include "cli/settings_file.h"
#include "process/stop_signals.h"
#include "process/version.h"
#include "history/history.h"
#include "link/monitor_link.h"
#include "link/port_holder.h"
#include "link/port_list.h"
#include "link/port_names.h"
#include "parameter/config_file.h"
#include "files/file_replacement.h"
#include "parameter/transfer.h"

namespace zelk20::cli {

namespace {

using Clock = std::chrono::steady_clock;

std::string port_failure(const Options& options, OpenFailure failure, std::string_view system_text) {
    return port_failure_text(options.port, device_path(options.port), failure, system_text, options.language);
}

bool stop_asked() { return StopSignals::received() != 0; }

// Where a file named on the command line lies, for a message that says
// where it went whatever the folder the command ran in.
std::string full_path(const std::string& file) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(file, error);
    return error ? file : path.lexically_normal().string();
}

// The end of a load or write that did not succeed, reported; its exit code.
int failed_transfer(const Options& options, const TransferResult& result, std::ostream& err) {
    if (result.end == TransferEnd::stopped) {
        const int signal = StopSignals::received();
        err << fill(texts::stopped_by_signal.in(options.language), {std::to_string(signal)}) << '\n';
        return exit_stopped + signal;
    }
    if (result.end == TransferEnd::port_unavailable) {
        err << port_failure(options, result.open_failure, result.failure_text) << '\n';
        return exit_port_unavailable;
    }
    err << messages::communication_failed.in(options.language) << " ("
        << fill(texts::attempts.in(options.language), {std::to_string(result.attempts)}) << ")\n";
    return exit_no_answer;
}

}  // namespace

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
            const Message& fault =
                read.fault == SettingsFault::control_character ? texts::settings_control : texts::settings_line;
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
    case Command::monitor: return monitor(options, out, err);
    case Command::read: return output_checked(read(options, out, err), out, err, options.language);
    case Command::write: return output_checked(write(options, out, err), out, err, options.language);
    case Command::ports: return output_checked(ports(options, out), out, err, options.language);
    case Command::report:
        return drawing ? draw_report(options, err, *drawing) : hand_report_over(expanded.arguments, options.language, err);
    }
    return exit_bad_input;
}

namespace {

// Why the window could not show `set`: its first threshold that is not in its list.
std::string unlisted_threshold(const ParameterSet& set, Language language) {
    for (std::size_t k = 0; k < parameter_byte::threshold_count; ++k) {
        if (!threshold_position(k, set[k])) {
            return fill(texts::threshold_outside_list.in(language), {tenths_item_text(set[k]), std::to_string(k)});
        }
    }
    return {};
}

mqtt::MqttSettings mqtt_settings(const Options& options) {
    return {.broker = *options.mqtt,
            .password = mqtt_password(),
            .name = monitor_name(options),
            .discovery_prefix = options.discovery_prefix,
            .ca_file = options.mqtt_ca,
            .language = options.language,
            .version = ZELK20_VERSION};
}

// A connection's news in words, as the monitor tells it.
std::string mqtt_report_text(const mqtt::MqttReport& report, const mqtt::BrokerAddress& broker, Language language) {
    const std::string place = mqtt::broker_place(broker);
    switch (report.notice) {
    case mqtt::MqttNotice::connected: return fill(mqtt::texts::mqtt_connected.in(language), {place});
    case mqtt::MqttNotice::unreachable: return fill(mqtt::texts::mqtt_unreachable.in(language), {place, report.reason});
    case mqtt::MqttNotice::lost: return fill(mqtt::texts::mqtt_lost.in(language), {place, report.reason});
    case mqtt::MqttNotice::login_refused: return fill(mqtt::texts::mqtt_login_refused.in(language), {place, report.reason});
    case mqtt::MqttNotice::tls_failed: return fill(mqtt::texts::mqtt_tls_failed.in(language), {place, report.reason});
    case mqtt::MqttNotice::not_set_up: return fill(mqtt::texts::mqtt_not_set_up.in(language), {place, report.reason});
    case mqtt::MqttNotice::publish_refused: return fill(mqtt::texts::mqtt_publish_refused.in(language), {place, report.reason});
    }
    return {};
}

// What a monitor run shows, writes, publishes and counts. Every line begins
// with the local time of day, so that a log kept from the terminal says when.
// The history core's tracker makes the events of each frame and watchdog
// tick, as the history window lists them, for the CSV's events file and the
// broker; nothing else is kept, so that a service that runs for months holds
// only what it is writing and sending.
class MonitorReport {
public:
    MonitorReport(const Options& options, std::ostream& out, std::ostream& err, std::optional<CsvLog>& csv,
                  std::optional<mqtt::MqttPublisher>& publisher)
        : options_(options),
          out_(out),
          err_(err),
          csv_(csv),
          publisher_(publisher),
          place_(port_place(options.port, device_path(options.port))) {}

    // Shows the accepted frames of a poll, up to the count asked for.
    void show(const std::vector<Frame>& frames) {
        for (const Frame& frame : frames) {
            const std::optional<StatusValues> values = accepted_status_values(frame.bytes());
            if (!values) {
                ++refused_;
                continue;
            }
            // One time for the line, the row and the state, so that they can be matched.
            const Moment now = Moment::now();
            if (silence_reported_) tell(now.wall, fill(texts::line_back.in(options_.language), {place_}));
            silence_reported_ = false;
            ++shown_;
            tell(now.wall, status_line(status_display(*values), options_.language));
            pass_on(events_.frame(now, *values));
            if (csv_) csv_->frame(now.wall, *values);
            if (publisher_) publisher_->frame(now.wall, *values);
            if (enough()) break;
        }
    }

    // A watchdog tick: a silent line is told once, until a frame comes again.
    // A CSV file gone from under the run is noticed here, within a second.
    void watchdog(bool silent) {
        const Moment now = Moment::now();
        if (const std::optional<HistoryEvent> event = events_.watchdog(now, silent)) pass_on({*event});
        if (publisher_ && silent) publisher_->silent();
        if (csv_) csv_->check(now.wall);
        if (!silent || silence_reported_) return;
        tell(now.wall, fill(texts::line_silent.in(options_.language), {place_}));
        silence_reported_ = true;
    }

    // What the broker connection did since the last look, told on the error output.
    void tell_connection() {
        if (!publisher_) return;
        for (const mqtt::MqttReport& report : publisher_->take_reports()) {
            notice(mqtt_report_text(report, *options_.mqtt, options_.language));
        }
    }
    // A line of news on the error output, with the time of day.
    void notice(const std::string& line) {
        err_ << local_clock_time(std::chrono::system_clock::now()) << ' ' << line << '\n' << std::flush;
    }

    bool enough() const { return options_.frames && shown_ >= *options_.frames; }
    // No frame to show came in the whole run: the module did not answer.
    bool none_shown() const { return shown_ == 0; }
    // The output went away under the run: the reader of a pipe ended (as
    // SIGPIPE says, where it is not ignored), or the output failed, with the
    // system's words.
    bool output_ended() const { return output_closed_ || !output_failure_.empty(); }
    const std::string& output_failure() const { return output_failure_; }

    std::string summary() const {
        std::string text =
            fill(texts::monitor_summary.in(options_.language), {std::to_string(shown_), std::to_string(refused_)});
        if (publisher_) {
            const std::string dropped = std::to_string(publisher_->events_dropped());
            text.append("\n").append(fill(mqtt::texts::mqtt_summary.in(options_.language), {dropped}));
            for (const mqtt::MqttPublishFailures& failed : publisher_->publish_failures()) {
                const std::string count = std::to_string(failed.messages);
                text.append("\n").append(fill(mqtt::texts::mqtt_not_published.in(options_.language), {count, failed.reason}));
            }
        }
        if (csv_ && csv_->rows_lost() > 0) {
            text.append("\n").append(fill(texts::csv_lost_summary.in(options_.language), {std::to_string(csv_->rows_lost())}));
        }
        if (none_shown()) text.append("\n").append(fill(texts::no_frame.in(options_.language), {place_}));
        return text;
    }

private:
    void tell(std::chrono::system_clock::time_point time, const std::string& line) {
        if (output_ended()) return;
        errno = 0;
        out_ << local_clock_time(time) << ' ' << line << '\n' << std::flush;
        if (out_) return;
        if (errno == EPIPE) {
            output_closed_ = true;
        } else {
            output_failure_ = std::strerror(errno != 0 ? errno : EIO);
        }
    }

    void pass_on(const std::vector<HistoryEvent>& events) {
        if (events.empty()) return;
        if (csv_) csv_->events(events);
        if (publisher_) {
            for (const HistoryEvent& event : events) publisher_->event(event);
        }
    }

    const Options& options_;
    std::ostream& out_;
    std::ostream& err_;
    std::optional<CsvLog>& csv_;
    std::optional<mqtt::MqttPublisher>& publisher_;
    EventTracker events_;
    const std::string place_;  // the port, as the silence and its end name it
    long shown_ = 0;
    long refused_ = 0;
    bool silence_reported_ = false;
    bool output_closed_ = false;
    std::string output_failure_;
};

}  // namespace

int monitor(const Options& options, std::ostream& out, std::ostream& err) {
    // The CSV files first: a file that cannot be had is bad input, said before the port is taken.
    std::optional<CsvLog> csv;
    std::optional<mqtt::MqttPublisher> publisher;
    MonitorReport report(options, out, err, csv, publisher);
    if (options.csv_file) {
        csv.emplace(CsvLogSettings{.file = *options.csv_file,
                                   .format = options.csv_format.value_or(CsvFormat::plain),
                                   .replace = options.csv_replace,
                                   .daily = options.csv_daily,
                                   .keep_days = options.csv_keep_days},
                    options.language, [&report](const std::string& line) { report.notice(line); });
        if (const std::optional<std::string> refused = csv->start(std::chrono::system_clock::now())) {
            err << "zelk20ctl: " << *refused << '\n';
            return exit_bad_input;
        }
    }
    MonitorLink link(options.port);
    link.open();
    if (!link.port().is_open()) {
        err << port_failure(options, link.port().failure(), link.port().failure_text()) << '\n';
        return exit_port_unavailable;
    }

    const auto end = options.seconds ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(*options.seconds))
                                     : Clock::time_point::max();
    if (options.mqtt) publisher.emplace(mqtt_settings(options));
    run_monitor(link, end,
                {.go_on =
                     [&] {
                         report.tell_connection();
                         return !stop_asked() && !report.enough() && !report.output_ended();
                     },
                 .frames = [&](const std::vector<Frame>& frames) { report.show(frames); },
                 .watchdog = [&](bool silent) { report.watchdog(silent); }});
    report.tell_connection();
    err << report.summary() << '\n';
    if (!report.output_failure().empty()) {
        err << fill(texts::output_failed.in(options.language), {report.output_failure()}) << '\n';
        return exit_bad_input;
    }
    if (csv && csv->rows_lost() > 0) return exit_bad_input;
    return report.none_shown() ? exit_no_answer : exit_done;
}

int read(const Options& options, std::ostream& out, std::ostream& err) {
    TransferSession session(options.port, stop_asked);
    const TransferResult result = session.load();
    if (result.end != TransferEnd::done) return failed_transfer(options, result, err);
    out << configuration_text(*result.answer, options.language);
    err << messages::transfer_ok.in(options.language) << '\n';
    if (!options.save_file) return exit_done;
    std::error_code error;
    if (!save_file_safely(*options.save_file, write_config_file(result.answer->set), error)) {
        err << messages::file_not_saved.in(options.language) << ": " << *options.save_file << ": "
            << file_error_text(error, options.language) << '\n';
        return exit_bad_input;
    }
    err << fill(texts::saved_to.in(options.language), {full_path(*options.save_file)}) << '\n';
    return exit_done;
}

namespace {

// The set a write sends, as the window would send it after showing the
// maker's defaults or the file; nothing, with the reason told, when it cannot.
std::optional<ParameterSet> set_to_write(const Options& options, std::ostream& err) {
    ParameterSet set = maker_defaults;
    if (options.config_file) {
        std::error_code unreadable;
        const ConfigFileRead file = read_config_file(read_file_start(*options.config_file, unreadable));
        if (file.malformed_field) {
            err << *options.config_file << ": " << conversion_error_text(*file.malformed_field, options.language)
                << '\n';
            return std::nullopt;
        }
        if (file.code != FileCheck::correct) {
            // A file that cannot be read at all reads as empty (code 7); the system says why.
            err << *options.config_file << ": " << messages::file_faulty.in(options.language)
                << code_number(file.code) << (unreadable ? " (" + file_error_text(unreadable, options.language) + ")" : "") << '\n';
            return std::nullopt;
        }
        for (const ConfigField& field : file.fields) set[field.byte] = field.value;
        err << messages::file_read_ok.in(options.language) << '\n';
    }
    std::optional<ParameterSet> written = as_window_writes(set);
    if (!written) err << unlisted_threshold(set, options.language) << '\n';
    return written;
}

}  // namespace

int write(const Options& options, std::ostream& out, std::ostream& err) {
    const std::optional<ParameterSet> written = set_to_write(options, err);
    if (!written) return exit_bad_input;

    TransferSession session(options.port, stop_asked);
    const TransferResult result = session.write(*written);
    if (result.end != TransferEnd::done) return failed_transfer(options, result, err);
    err << messages::transfer_ok.in(options.language) << '\n';
    if (!options.verify) return exit_done;

    const TransferResult check = session.load();
    if (check.end != TransferEnd::done) return failed_transfer(options, check, err);
    if (check.answer->set != *written) {
        err << fill(texts::verify_failed.in(options.language), {hex_bytes(*written), hex_bytes(check.answer->set)})
            << '\n';
        return exit_no_answer;
    }
    out << texts::verified.in(options.language) << '\n';
    return exit_done;
}

int ports(const Options& options, std::ostream& out) {
    const std::vector<SystemPort> listed = system_ports();
    for (int number = first_port_number; number <= last_port_number; ++number) {
        const PortTarget target = port_target(number, listed);
        out << port_line(port_name(number), target, port_holder(target.port.device), options.language) << '\n';
    }
    return exit_done;
}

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
    // A stop ends the run early; the report is written from what came until then.
    run_monitor(link, Clock::now() + std::chrono::duration_cast<Clock::duration>(monitored),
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
                 .watchdog = [&](bool silent) { drawing.watchdog_tick(silent); }});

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
        err << fill(texts::no_frame.in(options.language), {port_place(options.port, device_path(options.port))}) << '\n';
        return exit_no_answer;
    }
    return read_done ? exit_done : exit_no_answer;
}

}  // namespace zelk20::cli
