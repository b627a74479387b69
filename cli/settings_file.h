#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A monitor's settings file, as the system service reads it
// (/etc/zelk20/monitor-COM1.conf): one "key = value" per line, the keys
// named as monitor's options without their dashes; a line that begins with
// '#' and an empty line say nothing.
//
//   mqtt = mqtt://zelk20@broker.plant.example
//   name = cabinet7-COM1
//   mqtt-discovery = homeassistant
//   csv = /var/lib/zelk20-monitor/COM1.csv
namespace zelk20::cli {

// The keys a settings file may hold, as their options are named.
inline constexpr std::string_view settings_keys[] = {"mqtt", "name", "mqtt-discovery", "mqtt-ca", "csv", "csv-format", "lang"};

struct SettingsFileRead {
    std::vector<std::string> arguments;  // the options the lines stand for, in order
    std::size_t faulty_line = 0;         // from 1; 0 when every line is sound
};

// The options of a settings file's text. A key without a value gives its
// option alone (mqtt-discovery); a line that is not "key = value" with a
// known key is faulty.
SettingsFileRead settings_file_arguments(std::string_view text);

}  // namespace zelk20::cli
