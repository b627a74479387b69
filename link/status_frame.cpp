#include "link/status_frame.h"

#include "link/frame_bytes.h"
#include "link/text_rules.h"

namespace zelk20 {

namespace {

std::uint16_t word_at(std::span<const std::uint8_t> frame, std::size_t offset) {
    return static_cast<std::uint16_t>(frame[offset] << 8 | frame[offset + 1]);
}

}  // namespace

std::optional<StatusValues> accepted_status_values(std::span<const std::uint8_t> frame) {
    using namespace status_layout;
    if (frame.size() <= check) return std::nullopt;
    if (frame[0] != frame_start || frame[1] != frame_start_second) return std::nullopt;
    if (xor_check(frame.subspan(alarm, check - alarm)) != frame[check]) return std::nullopt;
    StatusValues values;
    values.alarm = frame[alarm];
    for (std::size_t value = 0; value < measured_count; ++value) {
        values.measured_hundredths[value] = word_at(frame, first_measured + 2 * value);
    }
    for (std::size_t threshold = 0; threshold < threshold_count; ++threshold) {
        values.threshold_tenths[threshold] = frame[first_threshold + threshold];
    }
    return values;
}

std::string status_label_text(const StatusValues& values, std::size_t label) {
    using namespace status_layout;
    if (label < measured_count) {
        return measured_text(values.measured_hundredths[label], measured_in_volts(label) ? volt_unit : ampere_unit);
    }
    const std::size_t threshold = label - measured_count;
    const std::uint8_t tenths = values.threshold_tenths[threshold];
    return threshold < threshold_count / 2 ? voltage_threshold_text(tenths) : current_threshold_text(tenths);
}

std::array<bool, lamp_count> lamps_lit(std::uint8_t alarm) {
    std::array<bool, lamp_count> lit{};
    for (std::size_t lamp = 0; lamp < lamp_count; ++lamp) lit[lamp] = (alarm & lamp_alarm_bits[lamp]) != 0;
    return lit;
}

StatusDisplay status_display(const StatusValues& values) {
    StatusDisplay display;
    display.lamp_lit = lamps_lit(values.alarm);
    for (std::size_t label = 0; label < value_label_count; ++label) display.labels[label] = status_label_text(values, label);
    return display;
}

StatusUpdate decode_status_frame(std::span<const std::uint8_t> frame) {
    StatusUpdate update;
    if (frame.size() < status_layout::flash_minimum) return update;
    update.flash = true;
    if (auto values = accepted_status_values(frame)) update.display = status_display(*values);
    return update;
}

}  // namespace zelk20
