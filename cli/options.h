#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modbus/modbus_address.h"
#include "mqtt/mqtt_settings.h"
#include "records/status_log.h"
#include "texts/text_sets.h"

namespace zelk20::cli {

// zelk20ctl's exit codes.
enum ExitCode : int {
    exit_done = 0,
    exit_no_answer = 1,         // the module did not answer after all attempts (or a verify differed)
    exit_bad_input = 2,         // usage, a faulty file with its code, a file that cannot be written
    exit_port_unavailable = 3,  // the port cannot be opened
    exit_different = 4,         // diff: the module's configuration differs from the file
    exit_stopped = 128,         // plus the signal's number: a load or write stopped by a signal (130 for Ctrl-C)
};

enum class Command { help, version, monitor, read, write, ports, report, diff };

struct Options {
    Command command = Command::help;
    Language language = Language::english;
    std::string port = "COM1";  // a port name COM1 to COM11, or a device path
    // monitor
    std::optional<std::string> csv_file;
    std::optional<CsvFormat> csv_format;  // plain when not given
    bool csv_replace = false;             // start an existing file anew instead of continuing it
    bool csv_daily = false;               // one file per local day
    std::optional<long> csv_keep_days;    // with csv_daily: the days kept, today included
    std::optional<long> frames;
    std::optional<double> seconds;
    // monitor --mqtt
    std::optional<mqtt::BrokerAddress> mqtt;
    std::optional<std::string> name;              // mqtt::default_monitor_name when not given
    std::optional<std::string> discovery_prefix;  // --mqtt-discovery, homeassistant when given bare
    std::optional<std::string> mqtt_ca;
    // monitor --on-event: the program as given and its arguments (event_command/command_words.h),
    // and the file it runs, found at the start (event_command/program_path.h)
    std::optional<std::vector<std::string>> on_event;
    std::string on_event_program;
    // monitor --modbus
    std::optional<modbus::ModbusAddress> modbus;
    // read
    std::optional<std::string> save_file;
    // write, and the file diff compares with
    std::optional<std::string> config_file;
    bool defaults = false;
    bool verify = false;
    // report
    std::optional<std::string> report_file;
    std::optional<double> minutes;  // default_report_minutes when not given
};

// The span a report looks at when --minutes is not given, and the longest it
// may ask for: the day the history keeps.
inline constexpr double default_report_minutes = 1;
inline constexpr double longest_report_minutes = 24 * 60;

// The longest run --seconds may ask for: ten years, far within what the
// clock can count, so that a number too large is refused, not run at once.
inline constexpr double longest_monitor_seconds = 10 * 365 * 24 * 3600.0;
// The most days --csv-keep may keep: ten years.
inline constexpr long longest_csv_keep_days = 3650;

// Home Assistant's own discovery prefix, for --mqtt-discovery without one.
inline constexpr std::string_view default_discovery_prefix = "homeassistant";

// The options, or the reason they are not usable, in the language asked for.
struct ParsedOptions {
    std::optional<Options> options;
    Language language = Language::english;
    std::string error;
    // The argument the refusal is about, counted from 0, where it is one's:
    // a settings file's line names itself by it.
    std::optional<std::size_t> refused_argument;
};

// The language the arguments ask for (--lang de), known before anything is
// read, so that every complaint comes in it.
Language language_asked(std::span<const std::string_view> arguments);

// Reads the arguments after the program name. With --mqtt it also refuses,
// before the port is touched, what the broker could not take: a user name,
// NAME or discovery prefix that is not MQTT's UTF-8 or makes a string or
// topic too long, a password too long, --mqtt-ca without TLS, and a CA file
// that cannot be read (with the system's reason). --on-event's command is
// split into its words here: an empty one or an unclosed quote is refused,
// and so is a program that cannot be found or run, with the reason.
ParsedOptions parse_options(std::span<const std::string_view> arguments);

// The name a monitor publishes under: --name, or mqtt::default_monitor_name.
std::string monitor_name(const Options& options);

// The broker's password, from the environment variable ZELK20_MQTT_PASSWORD
// (never from the command line, where ps would show it); empty: none.
std::string mqtt_password();

}  // namespace zelk20::cli
