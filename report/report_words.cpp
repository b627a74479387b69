#include "report/report_words.h"

#include <utility>

#include "parameter/window_fields.h"

namespace zelk20::report {

namespace {

std::string joined(const std::vector<std::string_view>& items, std::string_view separator) {
    std::string text;
    for (std::string_view item : items) {
        if (!text.empty()) text += separator;
        text += item;
    }
    return text;
}

// The module sends single-byte characters; a terminal and a PDF want UTF-8.
std::string latin1_as_utf8(std::string_view text) {
    std::string utf8;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            utf8 += '?';
        } else if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | c >> 6);
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

}  // namespace

StatusWords status_words(const StatusDisplay& display, Language language) {
    StatusWords words;
    for (std::size_t channel = 0; channel < channel_names.size(); ++channel) {
        auto label = [&](std::size_t group) -> const std::string& { return display.labels[3 * group + channel]; };
        words.channels[channel] = std::string(channel_names[channel]) + ": " + label(0) + " " + label(1) + " min " +
                                  label(2) + " max " + label(3) + " " + label(4) + " " + label(5);
    }
    std::vector<std::string_view> lit;
    for (std::size_t lamp = 0; lamp < lamp_count; ++lamp) {
        if (display.lamp_lit[lamp]) lit.push_back(text_of(lamp_captions[lamp], language));
    }
    words.lamps = lit.empty() ? std::string(texts::no_alarm.in(language)) : joined(lit, ", ");
    return words;
}

ConfigurationWords configuration_words(const ReadAnswer& answer, Language language) {
    auto caption = [language](TextId meaning) { return text_of(meaning, language); };
    ConfigurationWords words;
    for (auto [heading, first] : {std::pair{TextId::voltage_thresholds, parameter_byte::first_voltage_threshold},
                                  std::pair{TextId::current_thresholds, parameter_byte::first_current_threshold}}) {
        std::string item = std::string(caption(heading)) + ":";
        for (std::size_t channel = 0; channel < channel_names.size(); ++channel) {
            item.append(" ").append(channel_names[channel]).append(" ").append(tenths_item_text(answer.set[first + channel]));
        }
        words.items.push_back(std::move(item));
    }
    // The event rows, named as the lamps of their alarms, then the output
    // inversion: two boxes each, port 1 then port 2.
    for (std::size_t port = 0; port < 2; ++port) {
        std::vector<std::string_view> events;
        for (std::size_t row = 0; row < lamp_captions.size(); ++row) {
            const CheckBoxBit& box = check_box_bits[2 * row + port];
            if ((answer.set[box.byte] & box.bit) != 0) events.push_back(caption(lamp_captions[row]));
        }
        std::string item = std::string(caption(port == 0 ? TextId::port1_column : TextId::port2_column)) + ": ";
        item.append(events.empty() ? std::string(texts::none.in(language)) : joined(events, ", "));
        const CheckBoxBit& inverted = check_box_bits[2 * lamp_captions.size() + port];
        if ((answer.set[inverted.byte] & inverted.bit) != 0) item.append("; ").append(caption(TextId::output_inverted));
        words.items.push_back(std::move(item));
    }
    const CheckBoxBit& programming = check_box_bits.back();
    const bool allowed = (answer.set[programming.byte] & programming.bit) != 0;
    words.items.push_back(std::string(caption(TextId::programming_allowed)) + ": " +
                          std::string((allowed ? texts::yes : texts::no).in(language)));
    words.version = latin1_as_utf8(version_line(answer));
    words.fa_number = latin1_as_utf8(fa_line(answer));
    return words;
}

std::string port_place(std::string_view port, std::string_view device) {
    const bool device_named = port == device || device.empty();
    return device_named ? std::string(port) : std::string(port) + " (" + std::string(device) + ")";
}

}  // namespace zelk20::report
