#include "cli/settings_file.h"

#include <algorithm>

#include "event_command/command_words.h"

namespace zelk20::cli {

namespace {

constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blank = " \t\r";
    const std::size_t first = text.find_first_not_of(blank);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

bool control_character(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// A word of `value` begins with '#': in on-event's command outside quotes,
// elsewhere at the start or after a blank (quotes mean nothing there).
bool hash_begins_a_word(std::string_view key, std::string_view value) {
    if (key == "on-event") {
        const CommandWords split = command_words(value);
        return split.fault == CommandWordsFault::none && split.word_begins_with_hash;
    }
    return value.starts_with('#') || value.find(" #") != std::string_view::npos;
}

template <std::size_t N>
bool one_of(const std::string_view (&words)[N], std::string_view word) {
    return std::find(std::begin(words), std::end(words), word) != std::end(words);
}

}  // namespace

SettingsFileRead settings_file_arguments(std::string_view text) {
    SettingsFileRead read;
    if (text.starts_with(utf8_byte_order_mark)) text.remove_prefix(utf8_byte_order_mark.size());
    auto faulty = [&read](std::size_t line, SettingsFault fault) {
        read.faulty_line = line;
        read.fault = fault;
        return read;
    };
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
        const bool flag = one_of(settings_flags, key);
        const bool optional_value = key == "mqtt-discovery";
        if (!one_of(settings_keys, key) || (value.empty() && !flag && !optional_value) || (flag && equals != std::string_view::npos)) {
            return faulty(number, SettingsFault::not_key_value);
        }
        if (std::any_of(value.begin(), value.end(), control_character)) {
            return faulty(number, SettingsFault::control_character);
        }
        if (hash_begins_a_word(key, value)) return faulty(number, SettingsFault::comment_in_value);
        if (optional_value) {
            read.arguments.push_back(value.empty() ? "--mqtt-discovery" : "--mqtt-discovery=" + std::string(value));
            read.lines.push_back(number);
        } else {
            read.arguments.push_back("--" + std::string(key));
            read.lines.push_back(number);
            if (!flag) {
                read.arguments.emplace_back(value);
                read.lines.push_back(number);
            }
        }
    }
    return read;
}

}  // namespace zelk20::cli
