#include "cli/settings_file.h"

#include <algorithm>

namespace zelk20::cli {

namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blank = " \t\r";
    const std::size_t first = text.find_first_not_of(blank);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

}  // namespace

SettingsFileRead settings_file_arguments(std::string_view text) {
    SettingsFileRead read;
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (line.empty() || line.front() == '#') continue;
        const std::size_t equals = line.find('=');
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = equals == std::string_view::npos ? std::string_view{} : trimmed(line.substr(equals + 1));
        const bool known = std::find(std::begin(settings_keys), std::end(settings_keys), key) != std::end(settings_keys);
        const bool flag = key == "mqtt-discovery";
        if (!known || (value.empty() && !flag)) {
            read.faulty_line = number;
            return read;
        }
        if (flag) {
            read.arguments.push_back(value.empty() ? "--mqtt-discovery" : "--mqtt-discovery=" + std::string(value));
        } else {
            read.arguments.push_back("--" + std::string(key));
            read.arguments.emplace_back(value);
        }
    }
    return read;
}

}  // namespace zelk20::cli
