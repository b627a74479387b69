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

void append_channel_words(std::string& text, const StatusDisplay& display, std::size_t channel) {
    auto label = [&](std::size_t group) -> const std::string& { return display.labels[3 * group + channel]; };
    text.append(channel_names[channel]).append(": ").append(label(0)).append(" ").append(label(1));
    text.append(" min ").append(label(2)).append(" max ").append(label(3));
    text.append(" ").append(label(4)).append(" ").append(label(5));
}

void append_lamp_words(std::string& text, const StatusDisplay& display, Language language) {
    bool none = true;
    for (std::size_t lamp = 0; lamp < lamp_count; ++lamp) {
        if (!display.lamp_lit[lamp]) continue;
        if (!none) text.append(", ");
        text.append(text_of(lamp_captions[lamp], language));
        none = false;
    }
    if (none) text.append(texts::no_alarm.in(language));
}

StatusWords status_words(const StatusDisplay& display, Language language) {
    StatusWords words;
    for (std::size_t channel = 0; channel < channel_names.size(); ++channel) {
        append_channel_words(words.channels[channel], display, channel);
    }
    append_lamp_words(words.lamps, display, language);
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

DifferenceWords difference_words(const WindowField& field, const ParameterSet& ours, const ParameterSet& theirs,
                                 Language language) {
    auto caption = [language](TextId meaning) { return std::string(text_of(meaning, language)); };
    if (field.kind == WindowField::Kind::threshold) {
        const bool voltage = field.index < parameter_byte::first_current_threshold;
        return {caption(voltage ? TextId::voltage_thresholds : TextId::current_thresholds) + " " +
                    std::string(channel_names[field.index % channel_names.size()]),
                tenths_item_text(ours[field.index]), tenths_item_text(theirs[field.index])};
    }
    // The boxes come two by two, Port 1 and Port 2 of a row of the event
    // grid (the alarms, then the output inversion); the programming box last.
    const CheckBoxBit& box = check_box_bits.at(field.index);
    auto ticked = [&](const ParameterSet& set) {
        return std::string(((set[box.byte] & box.bit) != 0 ? texts::yes : texts::no).in(language));
    };
    const std::size_t row = field.index / 2;
    std::string name;
    if (field.index + 1 == check_box_count) {
        name = caption(TextId::programming_allowed);
    } else {
        name = caption(row < lamp_captions.size() ? lamp_captions[row] : TextId::output_inverted) + " (" +
               caption(field.index % 2 == 0 ? TextId::port1_column : TextId::port2_column) + ")";
    }
    return {name, ticked(ours), ticked(theirs)};
}

std::string difference_count_text(std::size_t count, Language language) {
    if (count == 0) return std::string(messages::no_difference.in(language));
    if (count == 1) return std::string(messages::one_difference.in(language));
    return fill(messages::differences.in(language), {std::to_string(count)});
}

std::string port_place(std::string_view port, std::string_view device) {
    const bool device_named = port == device || device.empty();
    return device_named ? std::string(port) : std::string(port) + " (" + std::string(device) + ")";
}

}  // namespace zelk20::report
