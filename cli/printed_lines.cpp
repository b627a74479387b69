#include "cli/printed_lines.h"

#include <algorithm>

#include "cli/cli_texts.h"
#include "parameter/config_file.h"

namespace zelk20::cli {

std::string status_line(const StatusDisplay& display, Language language) {
    std::string line;
    append_status_line(line, display, language);
    return line;
}

void append_status_line(std::string& line, const StatusDisplay& display, Language language) {
    for (std::size_t channel = 0; channel < report::channel_names.size(); ++channel) {
        report::append_channel_words(line, display, channel);
        line.append(" | ");
    }
    report::append_lamp_words(line, display, language);
}

std::string configuration_text(const ReadAnswer& answer, Language language) {
    const report::ConfigurationWords words = report::configuration_words(answer, language);
    std::string text;
    for (const std::string& item : words.items) text += item + "\n";
    return text + words.version + "\n" + words.fa_number + "\n";
}

std::string port_failure_text(std::string_view port, std::string_view device, OpenFailure failure,
                              std::string_view system_text, Language language) {
    if (failure == OpenFailure::not_serial) {
        // The device is the subject: the port name, where there is one, goes before it.
        const std::string device_named = port == device || device.empty()
                                             ? std::string(port)
                                             : std::string(port) + ": " + std::string(device);
        std::string text = fill(texts::not_serial_port.in(language), {device_named});
        if (!system_text.empty()) text += " (" + std::string(system_text) + ")";
        return text;
    }
    std::string reason;
    switch (failure) {
    case OpenFailure::absent: reason = texts::port_absent.in(language); break;
    case OpenFailure::permission_denied: reason = texts::port_permission.in(language); break;
    case OpenFailure::in_use: reason = texts::port_in_use.in(language); break;
    case OpenFailure::none:
    case OpenFailure::not_serial:
    case OpenFailure::other: break;
    }
    if (!system_text.empty()) reason += reason.empty() ? std::string(system_text) : " (" + std::string(system_text) + ")";
    return fill(texts::port_unavailable.in(language), {port_place(port, device), reason});
}

namespace {

// The port's name in a column of its own.
std::string port_column(std::string_view port) {
    std::string column(port);
    column.resize(std::max<std::size_t>(column.size() + 1, 7), ' ');
    return column;
}

}  // namespace

std::string port_line(std::string_view port, const PortTarget& target, const std::optional<PortHolder>& holder,
                      Language language) {
    std::string line = port_column(port);
    const std::string device = device_text(target);
    if (device.empty()) return line + std::string(messages::no_device.in(language));
    const std::string about = description(target, messages::also_reached_as.in(language));
    line += device + (about.empty() ? "" : ": " + about);
    if (!target.port.ready) line += "; " + std::string(messages::not_ready_yet.in(language));
    if (!holder) return line;
    const std::string pid = std::to_string(holder->pid);
    return line + "; " +
           (holder->program.empty() ? fill(messages::port_held.in(language), {pid})
                                    : fill(messages::port_held_by.in(language), {holder->program, pid}));
}

std::string out_of_reach_line(const SystemPort& port, Language language) {
    return port_column(port.name) + fill(messages::out_of_reach.in(language), {device_text({.port = port, .variable = {}})}) +
           ": " + std::string(messages::out_of_reach_advice.in(language));
}

std::string hex_bytes(const ParameterSet& set) {
    std::string text;
    for (std::uint8_t byte : set) {
        if (!text.empty()) text += ' ';
        text += hex_byte(byte);
    }
    return text;
}

}  // namespace zelk20::cli
