#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A monitor's settings file, as the system service reads it
// (/etc/zelk20/monitor-COM1.conf): one "key = value" per line, the keys
// named as monitor's options without their dashes; a line that begins with
// '#' and an empty line say nothing. A '#' that begins a word of a value
// (after a blank, or as its first character; in on-event's command, outside
// quotes) is refused with the line: taken as a comment or as part of the
// value, it would change what the line asks for without a word. A '#'
// within a word (log#1.csv) or in quotes ('#', "cabinet #7") is the
// value's own. A UTF-8 byte-order mark before the first line, as some
// Windows editors write one, is passed over.
//
//   mqtt = mqtt://zelk20@broker.plant.example
//   name = cabinet7-COM1
//   mqtt-discovery = homeassistant
//   csv = /var/lib/zelk20-monitor/COM1.csv
//   csv-daily
//   csv-keep = 31
//   on-event = /usr/local/bin/zelk20-mail technik@plant.example
namespace zelk20::cli {

// The keys a settings file may hold, as their options are named.
inline constexpr std::string_view settings_keys[] = {"mqtt",        "name",      "mqtt-discovery", "mqtt-ca", "csv",
                                                     "csv-format",  "csv-replace", "csv-daily",    "csv-keep", "lang",
                                                     "on-event",    "modbus"};
// The keys that stand alone, as options without a value.
inline constexpr std::string_view settings_flags[] = {"csv-replace", "csv-daily"};

// The most a settings file may hold: it has a few lines.
inline constexpr std::size_t settings_file_limit = 64 * 1024;

enum class SettingsFault : std::uint8_t {
    none,
    not_key_value,      // not "key = value" with a known key (or a flag with a value)
    control_character,  // a NUL, a tab or another control character in the value
    comment_in_value,   // a word of the value begins with '#'
};

struct SettingsFileRead {
    std::vector<std::string> arguments;  // the options the lines stand for, in order
    std::vector<std::size_t> lines;      // the line, from 1, each argument comes from
    std::size_t faulty_line = 0;         // from 1; 0 when every line is sound
    SettingsFault fault = SettingsFault::none;
};

// The options of a settings file's text. A key without a value gives its
// option alone (mqtt-discovery, csv-replace, csv-daily).
SettingsFileRead settings_file_arguments(std::string_view text);

}  // namespace zelk20::cli
