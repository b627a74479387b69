#include "cli/commands.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>

#include "cli/cli_texts.h"
#include "cli/command_steps.h"
#include "cli/csv_log.h"
#include "cli/printed_lines.h"
#include "event_command/event_command.h"
#include "history/history.h"
#include "link/monitor_link.h"
#include "link/status_display_maker.h"
#include "link/module_identity.h"
#include "link/port_names.h"
#include "modbus/modbus_server.h"
#include "modbus/modbus_texts.h"
#include "mqtt/mqtt_publisher.h"
#include "mqtt/mqtt_texts.h"
#include "process/process_hardening.h"
#include "process/stop_signals.h"
#include "process/version.h"

namespace zelk20::cli {

namespace {

mqtt::MqttSettings mqtt_settings(const Options& options) {
    return {.broker = *options.mqtt,
            .password = options.mqtt_password,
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
                  std::optional<mqtt::MqttPublisher>& publisher, std::unique_ptr<modbus::ModbusServer>& modbus,
                  std::optional<EventCommand>& on_event)
        : options_(options),
          out_(out),
          err_(err),
          csv_(csv),
          publisher_(publisher),
          modbus_(modbus),
          on_event_(on_event),
          place_(port_place(options.port, port_device(options))) {}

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
            last_values_ = *values;
            begin_line(now.wall);
            append_status_line(line_, displays_.display_of(*values), options_.language);
            end_line();
            pass_on(events_.frame(now, *values));
            if (csv_) csv_->frame(now.wall, *values);
            if (publisher_) publisher_->frame(now.wall, *values);
            if (modbus_) modbus_->frame(*values);
            if (enough()) break;
        }
    }

    // A watchdog tick: a silent line is told once, until a frame comes again.
    // A CSV file gone from under the run is noticed here, within a second.
    void watchdog(bool silent) {
        const Moment now = Moment::now();
        if (const std::optional<HistoryEvent> event = events_.watchdog(now, silent)) pass_on({*event});
        if (publisher_ && silent) publisher_->silent();
        if (modbus_ && silent) modbus_->silent();
        if (csv_) csv_->check(now.wall);
        if (!silent || silence_reported_) return;
        tell(now.wall, fill(texts::line_silent.in(options_.language), {place_}));
        silence_reported_ = true;
    }

    // The seam between runs, in the events file, the broker's events and the
    // event commands alike: where this run began (the alarms the first frame
    // finds set are told as standing) and, ended cleanly, where it ended. A
    // run killed has no end; the next one's beginning is the seam.
    void run_began() { pass_on({events_.run_began(Moment::now())}); }
    void run_ended() { pass_on({events_.run_ended(Moment::now())}); }

    // What the broker connection and the event commands did since the last
    // look, told on the error output.
    void tell_connection() {
        if (publisher_) {
            for (const mqtt::MqttReport& report : publisher_->take_reports()) {
                notice(mqtt_report_text(report, *options_.mqtt, options_.language));
            }
        }
        if (on_event_) {
            for (const std::string& line : on_event_->take_notices()) notice(line);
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
        if (modbus_) {
            const modbus::ModbusCounts counts = modbus_->counts();
            text.append("\n").append(fill(modbus::texts::modbus_summary.in(options_.language),
                                          {std::to_string(counts.clients_served), std::to_string(counts.clients_refused),
                                           std::to_string(modbus::modbus_most_clients)}));
        }
        if (on_event_) text.append("\n").append(on_event_->summary());
        if (csv_ && csv_->rows_lost() > 0) {
            text.append("\n").append(fill(texts::csv_lost_summary.in(options_.language), {std::to_string(csv_->rows_lost())}));
        }
        if (none_shown()) text.append("\n").append(fill(texts::no_frame.in(options_.language), {place_}));
        return text;
    }

private:
    void tell(std::chrono::system_clock::time_point time, const std::string& line) {
        begin_line(time);
        line_.append(line);
        end_line();
    }
    // A line is made in one buffer kept for the run and written whole.
    void begin_line(std::chrono::system_clock::time_point time) {
        line_.assign(local_clock_time(time)).append(" ");
    }
    void end_line() {
        if (output_ended()) return;
        line_.append("\n");
        errno = 0;
        out_.write(line_.data(), static_cast<std::streamsize>(line_.size())).flush();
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
        if (on_event_) {
            for (const HistoryEvent& event : events) on_event_->event(event, last_values_);
        }
    }

    const Options& options_;
    std::ostream& out_;
    std::ostream& err_;
    std::optional<CsvLog>& csv_;
    std::optional<mqtt::MqttPublisher>& publisher_;
    std::unique_ptr<modbus::ModbusServer>& modbus_;
    std::optional<EventCommand>& on_event_;
    EventTracker events_;
    StatusDisplayMaker displays_;
    std::string line_;  // the line being written
    std::optional<StatusValues> last_values_;  // of the last accepted frame, for the event commands
    const std::string place_;  // the port, as the silence and its end name it
    long shown_ = 0;
    long refused_ = 0;
    bool silence_reported_ = false;
    bool output_closed_ = false;
    std::string output_failure_;
};

}  // namespace

int monitor(const Options& options, std::ostream& out, std::ostream& err) {
    // Nothing the monitor holds is for the --on-event commands, which run as
    // its user: its memory is closed to them, and the broker's password, taken
    // in with the options, leaves the environment it may have come in.
    keep_memory_private();
    wipe_environment_variable(mqtt_password_variable);
    // The CSV files first: a file that cannot be had is bad input, said before the port is taken.
    std::optional<CsvLog> csv;
    std::optional<mqtt::MqttPublisher> publisher;
    std::unique_ptr<modbus::ModbusServer> modbus;
    std::optional<EventCommand> on_event;
    MonitorReport report(options, out, err, csv, publisher, modbus, on_event);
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
    // The Modbus port too is had before the serial port is taken: one that
    // is in use or needs a privilege is bad input, said with the system's reason.
    if (options.modbus) {
        std::string failure;
        modbus = modbus::ModbusServer::start(
            *options.modbus, {.maker = module_maker, .product = module_model, .version = ZELK20_VERSION}, failure);
        if (!modbus) {
            err << "zelk20ctl: "
                << fill(modbus::texts::modbus_cannot_listen.in(options.language), {modbus::modbus_place(*options.modbus), failure})
                << '\n';
            return exit_bad_input;
        }
    }
    // The capability a service grants for Modbus' port has served its one
    // use (or had none): no command started from here on inherits it.
    drop_ambient_capabilities();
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
    if (options.on_event) {
        on_event.emplace(EventCommandSettings{.program = options.on_event_program,
                                              .words = *options.on_event,
                                              .source = {.name = monitor_name(options), .port = options.port},
                                              .language = options.language,
                                              .hidden_variables = {mqtt_password_variable}});
    }
    report.run_began();
    run_monitor(link, end,
                {.go_on =
                     [&] {
                         report.tell_connection();
                         return !stop_asked() && !report.enough() && !report.output_ended();
                     },
                 .frames = [&](const std::vector<Frame>& frames) { report.show(frames); },
                 .watchdog = [&](bool silent) { report.watchdog(silent); }});
    report.run_ended();
    // The broker's goodbye goes out on its own thread while the commands of
    // the last events still run, within their closing time, before the
    // summary counts them: the stop takes the longer of the two, not both.
    if (publisher) publisher->begin_closing();
    if (on_event) on_event->close();
    report.tell_connection();
    err << report.summary() << '\n';
    if (!report.output_failure().empty()) {
        err << fill(texts::output_failed.in(options.language), {report.output_failure()}) << '\n';
        return exit_bad_input;
    }
    if (csv && csv->rows_lost() > 0) return exit_bad_input;
    return report.none_shown() ? exit_no_answer : exit_done;
}

}  // namespace zelk20::cli
