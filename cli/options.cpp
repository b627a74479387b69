#include "cli/options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "cli/cli_texts.h"
#include "event_command/command_words.h"
#include "event_command/event_command_texts.h"
#include "event_command/program_path.h"
#include "modbus/modbus_texts.h"
#include "mqtt/mqtt_texts.h"
#include "mqtt/mqtt_publisher.h"
#include "files/file_refusal.h"
#include "files/file_replacement.h"
#include "parameter/config_file.h"
#include "link/port_names.h"
#include "texts/utf8.h"

namespace zelk20::cli {

namespace {

// "COM" (in any case) and digits: a port name, right or wrong, not a device path.
bool looks_like_port_name(std::string_view text) {
    constexpr std::string_view prefix = "com";
    if (text.size() <= prefix.size()) return false;
    for (std::size_t k = 0; k < prefix.size(); ++k) {
        const char lower = text[k] >= 'A' && text[k] <= 'Z' ? static_cast<char>(text[k] - 'A' + 'a') : text[k];
        if (lower != prefix[k]) return false;
    }
    for (char c : text.substr(prefix.size())) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A whole number from 1 to `most`; digits only, so that "1e3" or "+5" is no number.
std::optional<long> whole_number(std::string_view text, long most = std::numeric_limits<long>::max()) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0 || value > most) return std::nullopt;
    return value;
}

std::optional<double> positive_number(std::string_view text, double most) {
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !(value > 0) || !std::isfinite(value) ||
        value > most) {
        return std::nullopt;
    }
    return value;
}

// Why the file cannot be read, in `language`; nothing when it can. Read as
// any file named on the command line is: a folder, a device or a FIFO is
// refused at once, never waited on.
std::optional<std::string> unreadable(const std::string& path, Language language) {
    std::error_code error;
    read_file_start(path, error, 1);
    if (error) return file_error_text(error, language);
    return std::nullopt;
}

// The log's formats by the word that names them.
constexpr std::pair<std::string_view, CsvFormat> csv_format_words[] = {{"plain", CsvFormat::plain},
                                                                       {"excel-de", CsvFormat::excel_de}};

// The commands by the word that names them.
constexpr std::pair<std::string_view, Command> command_words[] = {
    {"monitor", Command::monitor}, {"read", Command::read},     {"write", Command::write},
    {"ports", Command::ports},     {"report", Command::report}, {"diff", Command::diff}};

// Why the arguments are refused: a message and the values it names, if any.
struct Refusal {
    Refusal(const Message* why, std::string_view first = {}, std::string_view second = {})
        : reason(why), value(first), more(second) {}
    // What the options ask for together, refused for the sake of one option.
    Refusal& about(std::string_view option) {
        concerns = option;
        return *this;
    }
    const Message* reason;
    std::string value;
    std::string more;  // a size, the system's reason
    std::string_view concerns;
};

// The last argument that gives `option` (as "--option" or "--option=..."), if any.
std::optional<std::size_t> last_giving(std::span<const std::string_view> arguments, std::string_view option) {
    for (std::size_t k = arguments.size(); k-- > 0;) {
        if (arguments[k] == option || (arguments[k].starts_with(option) && arguments[k].substr(option.size()).starts_with("="))) {
            return k;
        }
    }
    return std::nullopt;
}

// What --mqtt's broker could not take, or the CA it could not be given.
std::optional<Refusal> mqtt_refusal(const Options& options) {
    const std::string longest = std::to_string(mqtt::mqtt_longest_string);
    const std::string& user = options.mqtt->user;
    switch (mqtt::mqtt_text_fault(user)) {
    case mqtt::MqttTextFault::none: break;
    case mqtt::MqttTextFault::not_utf8: return Refusal{&mqtt::texts::mqtt_user_not_utf8}.about("--mqtt");
    case mqtt::MqttTextFault::control_character: return Refusal{&mqtt::texts::mqtt_user_control}.about("--mqtt");
    case mqtt::MqttTextFault::too_long:
        return Refusal{&mqtt::texts::mqtt_user_too_long, std::to_string(user.size()), longest}.about("--mqtt");
    }
    if (const std::size_t password = mqtt_password().size(); password > mqtt::mqtt_longest_string) {
        return Refusal{&mqtt::texts::mqtt_password_too_long, std::to_string(password), longest};
    }
    const std::string name = monitor_name(options);
    const std::size_t own = mqtt::longest_topic_size(mqtt::published_topics(name, std::nullopt));
    if (own > mqtt::mqtt_longest_string) {
        return Refusal{&mqtt::texts::mqtt_name_too_long, std::to_string(own), longest}.about("--name");
    }
    const std::size_t all = mqtt::longest_topic_size(mqtt::published_topics(name, options.discovery_prefix));
    if (all > mqtt::mqtt_longest_string) {
        return Refusal{&mqtt::texts::mqtt_discovery_too_long, std::to_string(all), longest}.about("--mqtt-discovery");
    }
    if (options.mqtt_ca) {
        if (!options.mqtt->tls) return Refusal{&mqtt::texts::mqtt_ca_needs_tls}.about("--mqtt-ca");
        if (const std::optional<std::string> why = unreadable(*options.mqtt_ca, options.language)) {
            return Refusal{&mqtt::texts::mqtt_ca_unreadable, *options.mqtt_ca, *why}.about("--mqtt-ca");
        }
    }
    return std::nullopt;
}

// Why --on-event's program cannot run, in `language`: the file, or the folders looked in.
std::string program_fault_text(const ProgramPath& found, Language language) {
    switch (found.fault) {
    case ProgramFault::none:
    case ProgramFault::empty: break;
    case ProgramFault::not_found: return fill(on_event_texts::program_not_found.in(language), {found.reason});
    case ProgramFault::missing: return fill(on_event_texts::program_missing.in(language), {found.path});
    case ProgramFault::folder: return fill(on_event_texts::program_folder.in(language), {found.path});
    case ProgramFault::not_regular: return fill(on_event_texts::program_not_regular.in(language), {found.path});
    case ProgramFault::not_executable: return fill(on_event_texts::program_not_executable.in(language), {found.path});
    case ProgramFault::system: return fill(on_event_texts::program_system.in(language), {found.path, found.reason});
    }
    return {};
}

// Reads the arguments one by one into `options`.
class OptionReader {
public:
    explicit OptionReader(std::span<const std::string_view> arguments) : arguments_(arguments) {
        options.language = language_asked(arguments);
    }

    bool done() const { return next_ >= arguments_.size(); }
    // The argument last taken (an option's, when it had a value, the option itself).
    std::size_t last_taken() const { return taken_; }
    bool help_asked() const { return help_asked_; }

    // Takes the next argument, and its value if it has one.
    std::optional<Refusal> take() {
        taken_ = next_;
        const std::string_view argument = arguments_[next_++];
        // Either answers at once, whatever else the line holds.
        if (argument == "--help" || argument == "-h" || argument == "--version") {
            options.command = argument == "--version" ? Command::version : Command::help;
            help_asked_ = true;
            return std::nullopt;
        }
        constexpr std::string_view discovery = "--mqtt-discovery";
        if (argument == "--verify") {
            options.verify = true;
        } else if (argument == "--defaults") {
            options.defaults = true;
        } else if (argument == "--csv-replace") {
            options.csv_replace = true;
        } else if (argument == "--csv-daily") {
            options.csv_daily = true;
        } else if (argument == discovery) {
            options.discovery_prefix = std::string(default_discovery_prefix);
        } else if (argument.starts_with(discovery) && argument[discovery.size()] == '=') {
            const std::string_view prefix = argument.substr(discovery.size() + 1);
            if (mqtt::mqtt_text_fault(prefix) == mqtt::MqttTextFault::not_utf8) return Refusal{&mqtt::texts::mqtt_prefix_not_utf8};
            if (!mqtt::topic_prefix_allowed(prefix)) return Refusal{&mqtt::texts::mqtt_prefix, prefix};
            options.discovery_prefix = std::string(prefix);
        } else if (!argument.empty() && argument.front() == '-') {
            return take_valued(argument);
        } else {
            return take_word(argument);
        }
        return std::nullopt;
    }

    // What the options ask for together.
    std::optional<Refusal> check() const {
        if (!command_given_) return Refusal{&texts::command_missing};
        if (options.command == Command::ports && port_given_) return Refusal{&texts::port_option};
        const bool monitor = options.command == Command::monitor;
        const bool read = options.command == Command::read;
        const bool write = options.command == Command::write;
        if (!monitor && (options.csv_file || options.csv_format || options.frames || options.seconds)) {
            return Refusal{&texts::monitor_options};
        }
        if (!options.csv_file && (options.csv_format || options.csv_replace || options.csv_daily || options.csv_keep_days)) {
            return Refusal{&texts::csv_format_needs_csv};
        }
        if (options.csv_keep_days && !options.csv_daily) return Refusal{&texts::csv_keep_needs_daily};
        if (!monitor && options.mqtt) return Refusal{&mqtt::texts::mqtt_goes_with_monitor};
        if (!monitor && options.on_event) return Refusal{&on_event_texts::on_event_goes_with_monitor};
        if (!monitor && options.modbus) return Refusal{&modbus::texts::modbus_goes_with_monitor};
        // --name names the monitor to an --on-event command too.
        if (!options.mqtt && ((options.name && !options.on_event) || options.discovery_prefix || options.mqtt_ca)) {
            return Refusal{&mqtt::texts::mqtt_options};
        }
        if (options.mqtt) {
            if (std::optional<Refusal> refusal = mqtt_refusal(options)) return refusal;
        }
        if (options.frames && options.seconds) return Refusal{&texts::frames_or_seconds};
        if (!read && options.save_file) return Refusal{&texts::save_option};
        if (!write && (options.verify || options.defaults)) return Refusal{&texts::write_options};
        const bool report = options.command == Command::report;
        if (report && !options.report_file) return Refusal{&texts::report_needs_file};
        if (!report && options.minutes) return Refusal{&texts::minutes_option};
        if (write && options.defaults == options.config_file.has_value()) return Refusal{&texts::write_source};
        if (options.command == Command::diff && !options.config_file) return Refusal{&texts::diff_needs_file};
        return std::nullopt;
    }

    // --on-event's program, found once for the run; one that cannot run is refused.
    std::optional<Refusal> find_on_event_program() {
        if (!options.on_event) return std::nullopt;
        const std::string& given = options.on_event->front();
        const ProgramPath found = program_path(given);
        if (found.fault == ProgramFault::empty) return Refusal{&on_event_texts::on_event_program_empty}.about("--on-event");
        if (found.fault != ProgramFault::none) {
            return Refusal{&on_event_texts::on_event_cannot_run, given, program_fault_text(found, options.language)}.about(
                "--on-event");
        }
        options.on_event_program = found.path;
        return std::nullopt;
    }

    Options options;

private:
    std::optional<std::string_view> value() {
        if (done()) return std::nullopt;
        return arguments_[next_++];
    }

    // An option that takes a value; an unknown one ends the reading all the same.
    std::optional<Refusal> take_valued(std::string_view option) {
        const std::optional<std::string_view> given = value();
        if (option == "--port") return take_port(given);
        if (option == "--lang") {
            if (given == "de" || given == "en") {
                options.language = given == "de" ? Language::german : Language::english;
                return std::nullopt;
            }
            return Refusal{&texts::lang_values};
        }
        if (option == "--csv" || option == "--save") {
            if (!given || given->empty()) return Refusal{&texts::needs_file_name, option};
            (option == "--csv" ? options.csv_file : options.save_file) = std::string(*given);
            return std::nullopt;
        }
        if (option == "--csv-format") {
            for (const auto& [word, format] : csv_format_words) {
                if (given == word) {
                    options.csv_format = format;
                    return std::nullopt;
                }
            }
            return Refusal{&texts::csv_format_values};
        }
        if (option == "--mqtt") {
            if (!mqtt::mqtt_available()) return Refusal{&mqtt::texts::mqtt_not_here};
            options.mqtt = given ? mqtt::parse_broker_url(*given) : std::nullopt;
            return options.mqtt ? std::nullopt : std::optional(Refusal{&mqtt::texts::mqtt_url, given.value_or("")});
        }
        if (option == "--modbus") {
            options.modbus = given ? modbus::parse_modbus_address(*given) : std::nullopt;
            return options.modbus ? std::nullopt : std::optional(Refusal{&modbus::texts::modbus_address, given.value_or("")});
        }
        if (option == "--name") {
            if (given && mqtt::mqtt_text_fault(*given) == mqtt::MqttTextFault::not_utf8) return Refusal{&mqtt::texts::mqtt_name_not_utf8};
            if (!given || !mqtt::topic_level_allowed(*given)) return Refusal{&mqtt::texts::mqtt_name, given.value_or("")};
            options.name = std::string(*given);
            return std::nullopt;
        }
        if (option == "--mqtt-ca") {
            if (!given || given->empty()) return Refusal{&texts::needs_file_name, option};
            options.mqtt_ca = std::string(*given);
            return std::nullopt;
        }
        if (option == "--on-event") return take_on_event(given.value_or(""));
        if (option == "--frames") {
            options.frames = given ? whole_number(*given) : std::nullopt;
            return options.frames ? std::nullopt : std::optional(Refusal{&texts::frames_value});
        }
        if (option == "--minutes") {
            options.minutes = given ? positive_number(*given, longest_report_minutes) : std::nullopt;
            return options.minutes ? std::nullopt : std::optional(Refusal{&texts::minutes_value});
        }
        if (option == "--seconds") {
            options.seconds = given ? positive_number(*given, longest_monitor_seconds) : std::nullopt;
            return options.seconds ? std::nullopt : std::optional(Refusal{&texts::seconds_value});
        }
        if (option == "--csv-keep") {
            options.csv_keep_days = given ? whole_number(*given, longest_csv_keep_days) : std::nullopt;
            return options.csv_keep_days ? std::nullopt : std::optional(Refusal{&texts::csv_keep_value});
        }
        return Refusal{&texts::unknown_option, option};
    }

    std::optional<Refusal> take_on_event(std::string_view command) {
        CommandWords split = zelk20::command_words(command);
        switch (split.fault) {
        case CommandWordsFault::none: break;
        case CommandWordsFault::empty: return Refusal{&on_event_texts::on_event_empty};
        case CommandWordsFault::unclosed_quote: return Refusal{&on_event_texts::on_event_unclosed, command};
        }
        options.on_event = std::move(split.words);
        return std::nullopt;
    }

    std::optional<Refusal> take_port(std::optional<std::string_view> port) {
        if (!port || port->empty()) return Refusal{&texts::port_needs_value};
        const std::optional<int> number = port_number(*port);
        if (looks_like_port_name(*port) && !number) return Refusal{&texts::no_such_port, *port};
        // "com10" goes on as COM10, in messages too.
        options.port = number ? port_name(*number) : std::string(*port);
        port_given_ = true;
        return std::nullopt;
    }

    // The command, then the configuration file of a write or a diff, or the report's file.
    std::optional<Refusal> take_word(std::string_view word) {
        if (!command_given_) {
            command_given_ = true;
            for (const auto& [name, command] : command_words) {
                if (word == name) {
                    options.command = command;
                    return std::nullopt;
                }
            }
            return Refusal{&texts::unknown_command, word};
        }
        if ((options.command == Command::write || options.command == Command::diff) && !options.config_file) {
            options.config_file = std::string(word);
            return std::nullopt;
        }
        if (options.command == Command::report && !options.report_file) {
            // The PDF is written under a Unicode name: one the system cannot
            // give so is refused here, before a run that may last a day.
            if (!has_unicode_name(std::filesystem::path(std::string(word)))) {
                return Refusal{&texts::report_name_not_utf8, utf8_shown(word)};
            }
            options.report_file = std::string(word);
            return std::nullopt;
        }
        return Refusal{&texts::unexpected_argument, word};
    }

    std::span<const std::string_view> arguments_;
    std::size_t next_ = 0;
    std::size_t taken_ = 0;
    bool command_given_ = false;
    bool port_given_ = false;
    bool help_asked_ = false;
};

}  // namespace

Language language_asked(std::span<const std::string_view> arguments) {
    Language language = Language::english;
    for (std::size_t k = 0; k + 1 < arguments.size(); ++k) {
        if (arguments[k] == "--lang") language = arguments[k + 1] == "de" ? Language::german : Language::english;
    }
    return language;
}

std::string monitor_name(const Options& options) {
    return options.name.value_or(mqtt::default_monitor_name(mqtt::this_host_name(), options.port));
}

std::string mqtt_password() {
    const char* password = std::getenv("ZELK20_MQTT_PASSWORD");
    return password ? password : "";
}

ParsedOptions parse_options(std::span<const std::string_view> arguments) {
    OptionReader reader(arguments);
    std::optional<Refusal> refusal;
    std::optional<std::size_t> refused_argument;
    while (!refusal && !reader.done()) {
        refusal = reader.take();
        if (refusal) refused_argument = reader.last_taken();
        if (!refusal && reader.help_asked()) {
            return {.options = reader.options, .language = reader.options.language, .error = {}, .refused_argument = {}};
        }
    }
    if (!refusal) {
        refusal = reader.check();
        if (!refusal) refusal = reader.find_on_event_program();
        if (refusal && !refusal->concerns.empty()) refused_argument = last_giving(arguments, refusal->concerns);
    }
    if (refusal) {
        const Language language = reader.options.language;
        return {.options = std::nullopt,
                .language = language,
                .error = fill(refusal->reason->in(language), {refusal->value, refusal->more}),
                .refused_argument = refused_argument};
    }
    return {.options = reader.options, .language = reader.options.language, .error = {}, .refused_argument = {}};
}

}  // namespace zelk20::cli
