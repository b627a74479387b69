#include "cli/commands.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>

#include "cli/cli_texts.h"
#include "cli/mqtt_publisher.h"
#include "cli/report.h"
#include "cli/settings_file.h"
#include "cli/stop_signals.h"
#include "link/history.h"
#include "link/monitor_link.h"
#include "link/port_holder.h"
#include "link/port_list.h"
#include "link/port_names.h"
#include "parameter/config_file.h"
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
// reason, in `language`, why a settings file cannot be used.
struct ExpandedArguments {
    std::vector<std::string> arguments;
    std::string error;
};

ExpandedArguments with_settings_files(std::span<const std::string_view> given, Language language) {
    ExpandedArguments expanded;
    for (std::size_t k = 0; k < given.size(); ++k) {
        if (given[k] != "--settings" || k + 1 >= given.size()) {
            expanded.arguments.emplace_back(given[k]);
            continue;
        }
        const std::string file(given[++k]);
        std::ifstream stream(file, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
        if (!stream.good() && !stream.eof()) {
            expanded.error = fill(texts::settings_unreadable.in(language), {file});
            return expanded;
        }
        SettingsFileRead read = settings_file_arguments(text);
        if (read.faulty_line != 0) {
            expanded.error = fill(texts::settings_line.in(language), {file, std::to_string(read.faulty_line)});
            return expanded;
        }
        for (std::string& argument : read.arguments) expanded.arguments.push_back(std::move(argument));
    }
    return expanded;
}

}  // namespace

int run(std::span<const std::string_view> given, std::ostream& out, std::ostream& err, ReportDrawing* drawing) {
    const ExpandedArguments expanded = with_settings_files(given, language_asked(given));
    if (!expanded.error.empty()) {
        err << "zelk20ctl: " << expanded.error << '\n';
        return exit_bad_input;
    }
    const std::vector<std::string_view> arguments(expanded.arguments.begin(), expanded.arguments.end());
    const ParsedOptions parsed = parse_options(arguments);
    if (!parsed.options) {
        err << "zelk20ctl: " << parsed.error << '\n' << texts::see_help.in(parsed.language) << '\n';
        return exit_bad_input;
    }
    const Options& options = *parsed.options;
    const StopSignals stop_signals;
    switch (options.command) {
    case Command::help: out << help_text(options.language); return exit_done;
    case Command::monitor: return monitor(options, out, err);
    case Command::read: return read(options, out, err);
    case Command::write: return write(options, out, err);
    case Command::ports: return ports(options, out);
    case Command::report:
        return drawing ? report(options, err, *drawing) : hand_report_over(expanded.arguments, options.language, err);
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

// What --mqtt adds to a monitor run: the history core's tracker makes the
// events of each frame and watchdog tick, as the history window lists them,
// and the publisher sends them with the state. No points or event list are
// kept: a service that runs for months holds only what it is sending.
class MonitorPublication {
public:
    explicit MonitorPublication(MqttSettings settings) : publisher_(std::move(settings)) {}

    void frame(Moment at, const StatusValues& values) {
        for (const HistoryEvent& event : events_.frame(at, values)) publisher_.event(event);
        publisher_.frame(at.wall, values);
    }
    void watchdog(Moment at, bool silent) {
        if (const std::optional<HistoryEvent> event = events_.watchdog(at, silent)) publisher_.event(*event);
        if (silent) publisher_.silent();
    }
    MqttPublisher& publisher() { return publisher_; }

private:
    EventTracker events_;
    MqttPublisher publisher_;
};

MqttSettings mqtt_settings(const Options& options) {
    return {.broker = *options.mqtt,
            .password = mqtt_password(),
            .name = monitor_name(options),
            .discovery_prefix = options.discovery_prefix,
            .ca_file = options.mqtt_ca,
            .language = options.language,
            .version = ZELK20_VERSION};
}

// A connection's news in words, as the monitor tells it.
std::string mqtt_report_text(const MqttReport& report, const BrokerAddress& broker, Language language) {
    const std::string place = broker_place(broker);
    switch (report.notice) {
    case MqttNotice::connected: return fill(texts::mqtt_connected.in(language), {place});
    case MqttNotice::unreachable: return fill(texts::mqtt_unreachable.in(language), {place, report.reason});
    case MqttNotice::lost: return fill(texts::mqtt_lost.in(language), {place, report.reason});
    case MqttNotice::login_refused: return fill(texts::mqtt_login_refused.in(language), {place, report.reason});
    case MqttNotice::tls_failed: return fill(texts::mqtt_tls_failed.in(language), {place, report.reason});
    case MqttNotice::not_set_up: return fill(texts::mqtt_not_set_up.in(language), {place, report.reason});
    case MqttNotice::publish_refused: return fill(texts::mqtt_publish_refused.in(language), {place, report.reason});
    }
    return {};
}

// What a monitor run shows, writes, publishes and counts. Every line begins
// with the local time of day, so that a log kept from the terminal says when.
class MonitorReport {
public:
    MonitorReport(const Options& options, std::ostream& out, std::ostream& err, std::optional<CsvFile>& csv,
                  std::optional<MonitorPublication>& publication)
        : options_(options),
          out_(out),
          err_(err),
          csv_(csv),
          publication_(publication),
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
            if (csv_) csv_->add(csv_row(now.wall, *values, options_.csv_format.value_or(CsvFormat::plain)));
            if (publication_) publication_->frame(now, *values);
            if (enough()) break;
        }
    }

    // A watchdog tick: a silent line is told once, until a frame comes again.
    void watchdog(bool silent) {
        const Moment now = Moment::now();
        if (publication_) publication_->watchdog(now, silent);
        if (!silent || silence_reported_) return;
        tell(now.wall, fill(texts::line_silent.in(options_.language), {place_}));
        silence_reported_ = true;
    }

    // What the broker connection did since the last look, told on the error output.
    void tell_connection() {
        if (!publication_) return;
        for (const MqttReport& report : publication_->publisher().take_reports()) {
            err_ << local_clock_time(std::chrono::system_clock::now()) << ' '
                 << mqtt_report_text(report, *options_.mqtt, options_.language) << '\n'
                 << std::flush;
        }
    }

    bool enough() const { return options_.frames && shown_ >= *options_.frames; }
    // No frame to show came in the whole run: the module did not answer.
    bool none_shown() const { return shown_ == 0; }

    std::string summary() const {
        std::string text =
            fill(texts::monitor_summary.in(options_.language), {std::to_string(shown_), std::to_string(refused_)});
        if (publication_) {
            const std::string dropped = std::to_string(publication_->publisher().events_dropped());
            text.append("\n").append(fill(texts::mqtt_summary.in(options_.language), {dropped}));
            for (const MqttPublishFailures& failed : publication_->publisher().publish_failures()) {
                const std::string count = std::to_string(failed.messages);
                text.append("\n").append(fill(texts::mqtt_not_published.in(options_.language), {count, failed.reason}));
            }
        }
        if (none_shown()) text.append("\n").append(fill(texts::no_frame.in(options_.language), {place_}));
        return text;
    }

private:
    void tell(std::chrono::system_clock::time_point time, const std::string& line) {
        out_ << local_clock_time(time) << ' ' << line << '\n' << std::flush;
    }

    const Options& options_;
    std::ostream& out_;
    std::ostream& err_;
    std::optional<CsvFile>& csv_;
    std::optional<MonitorPublication>& publication_;
    const std::string place_;  // the port, as the silence and its end name it
    long shown_ = 0;
    long refused_ = 0;
    bool silence_reported_ = false;
};

}  // namespace

int monitor(const Options& options, std::ostream& out, std::ostream& err) {
    MonitorLink link(options.port);
    link.open();
    if (!link.port().is_open()) {
        err << port_failure(options, link.port().failure(), link.port().failure_text()) << '\n';
        return exit_port_unavailable;
    }
    const CsvFormat format = options.csv_format.value_or(CsvFormat::plain);
    std::optional<CsvFile> csv;
    if (options.csv_file) csv.emplace(*options.csv_file, csv_header(format), format);
    auto csv_failed = [&] {
        if (!csv || csv->good()) return false;
        const Message& why = csv->locked_by_another() ? texts::csv_in_use : texts::csv_not_written;
        err << fill(why.in(options.language), {*options.csv_file}) << '\n';
        return true;
    };
    if (csv_failed()) return exit_bad_input;

    const auto end = options.seconds ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(*options.seconds))
                                     : Clock::time_point::max();
    std::optional<MonitorPublication> publication;
    if (options.mqtt) publication.emplace(mqtt_settings(options));
    MonitorReport report(options, out, err, csv, publication);
    run_monitor(link, end,
                {.go_on =
                     [&] {
                         report.tell_connection();
                         return !stop_asked() && !report.enough();
                     },
                 .frames = [&](const std::vector<Frame>& frames) { report.show(frames); },
                 .watchdog = [&](bool silent) { report.watchdog(silent); }});
    report.tell_connection();
    err << report.summary() << '\n';
    if (csv_failed()) return exit_bad_input;
    return report.none_shown() ? exit_no_answer : exit_done;
}

int read(const Options& options, std::ostream& out, std::ostream& err) {
    TransferSession session(options.port, stop_asked);
    const TransferResult result = session.load();
    if (result.end != TransferEnd::done) return failed_transfer(options, result, err);
    out << configuration_text(*result.answer, options.language);
    err << messages::transfer_ok.in(options.language) << '\n';
    if (!options.save_file) return exit_done;
    if (!save_file_safely(*options.save_file, write_config_file(result.answer->set))) {
        err << messages::file_not_saved.in(options.language) << ": " << *options.save_file << '\n';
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
        const ConfigFileRead file = read_config_file(read_file_start(*options.config_file));
        if (file.malformed_field) {
            err << *options.config_file << ": " << conversion_error_text(*file.malformed_field) << '\n';
            return std::nullopt;
        }
        if (file.code != FileCheck::correct) {
            err << *options.config_file << ": " << messages::file_faulty.in(options.language)
                << code_number(file.code) << '\n';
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

int report(const Options& options, std::ostream& err, ReportDrawing& drawing) {
    // The configuration first: the monitor run then ends at the present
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

    const std::string& file = *options.report_file;
    const auto span = std::chrono::ceil<std::chrono::seconds>(Clock::now() - started);
    if (const std::optional<std::string> failed = drawing.write(file, span, options.language)) {
        err << fill(texts::report_not_written.in(options.language), {file, *failed}) << '\n';
        return exit_bad_input;
    }
    err << fill(texts::report_written.in(options.language), {full_path(file)}) << '\n';
    if (taken == 0) {
        err << fill(texts::no_frame.in(options.language), {port_place(options.port, device_path(options.port))}) << '\n';
        return exit_no_answer;
    }
    return read_done ? exit_done : exit_no_answer;
}

}  // namespace zelk20::cli
