/*
 * Builds what a command run for one event is given: environment variables and one JSON line for
 * its input. event_call takes the event's words from event_words and formats the time once, using
 * it in both outputs. When frame values are present, it walks every channel and value key, adding
 * one variable and one JSON member for each pair. It then adds one boolean per lamp and a
 * space-separated list of the lamps that are set. The helpers upper, decimal and json_string do
 * the formatting, and command_state gives the link its own state words.
 */
#include "event_command/event_call.h"

#include <cstdio>
#include <string_view>

#include "history/event_names.h"
#include "records/local_time.h"
#include "records/state_names.h"
#include "texts/utf8.h"

namespace zelk20 {

namespace {

// Only ASCII letters change; every other byte, UTF-8 included, passes through as it is.
std::string upper(std::string_view word) {
    std::string text(word);
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// 2412 with two decimals: "24.12"; with one, 204: "20.4".
std::string decimal(StateValue value) {
    // Any decimals value other than 2 divides by 10. The %0*u pads the fraction to that many
    // digits, so 2405 with two decimals gives 24 and 05, that is "24.05".
    const unsigned scale = value.decimals == 2 ? 100 : 10;
    char text[16];
    std::snprintf(text, sizeof text, "%u.%0*u", value.units / scale, value.decimals, value.units % scale);
    return text;
}

// A JSON string. A device path may hold any byte; a byte that is not UTF-8
// becomes U+FFFD, so that the line stays valid JSON, as the broker's does.
std::string json_string(std::string_view text) {
    std::string quoted = "\"";
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.front());
        std::size_t taken = 1;
        if (c == '"' || c == '\\') {
            quoted.append({'\\', static_cast<char>(c)});
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted.append(escaped);
        } else if (c < 0x80) {
            quoted.push_back(static_cast<char>(c));
        } else if (const std::size_t length = first_utf8_character(text).length; length > 0) {
            quoted.append(text.substr(0, length));
            taken = length;
        } else {
            quoted.append("\\ufffd");
        }
        text.remove_prefix(taken);
    }
    return quoted + "\"";
}

// The link's trouble as the alarms': "on" silent, "off" back; every other
// state as the broker's events say it ("standing", "began", "ended").
std::string command_state(const HistoryEvent& event, const EventWords& words) {
    if (event.subject == HistorySubject::link) return event.on ? "on" : "off";
    return std::string(words.state);
}

}  // namespace

EventCall event_call(const HistoryEvent& event, const std::optional<StatusValues>& values, const EventSource& source) {
    const EventWords words = event_words(event, EventReader::broker);
    const std::string time = iso8601_local(event.time);
    EventCall call;
    // The log words keep the broker's state word, while ZELK20_STATE goes through command_state.
    call.event = std::string(words.event) + " " + std::string(words.state);
    call.environment = {{"ZELK20_EVENT", std::string(words.event)},
                        {"ZELK20_STATE", command_state(event, words)},
                        {"ZELK20_NAME", source.name},
                        {"ZELK20_PORT", source.port},
                        {"ZELK20_TIME", time}};
    std::string& json = call.input;
    json = "{\"time\":" + json_string(time) + ",\"event\":" + json_string(words.event) +
           ",\"state\":" + json_string(words.state) + ",\"name\":" + json_string(source.name) +
           ",\"port\":" + json_string(source.port);
    // Without values, neither output gets any channel, value or alarm key.
    if (values) {
        for (std::size_t channel = 0; channel < state_channel_keys.size(); ++channel) {
            json.append(",\"").append(state_channel_keys[channel]).append("\":{");
            for (std::size_t group = 0; group < state_value_keys.size(); ++group) {
                const std::string number = decimal(state_value(*values, group, channel));
                call.environment.emplace_back(
                    "ZELK20_" + upper(state_channel_keys[channel]) + "_" + upper(state_value_keys[group]), number);
                // The first member of each object is written without a leading comma.
                json.append(group == 0 ? "\"" : ",\"").append(state_value_keys[group]).append("\":").append(number);
            }
            json += "}";
        }
        std::string lit;
        json += ",\"alarms\":{";
        for (std::size_t lamp = 0; lamp < lamp_count; ++lamp) {
            const std::string_view key = alarm_names_of_lamp(lamp).key;
            const bool set = (values->alarm & lamp_alarm_bits[lamp]) != 0;
            // lit stays empty when no alarm is set, so ZELK20_ALARMS is still present, but empty.
            if (set) lit.append(lit.empty() ? "" : " ").append(key);
            json.append(lamp == 0 ? "\"" : ",\"").append(key).append("\":").append(set ? "true" : "false");
        }
        json += "}";
        call.environment.emplace_back("ZELK20_ALARMS", lit);
    }
    // The line feed ends the single JSON line the command reads.
    json += "}\n";
    return call;
}

}  // namespace zelk20
