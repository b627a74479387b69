#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "link/status_frame.h"

// The names the module's values go by wherever they are given to another
// program by name: the broker's state JSON and what a command run on an
// event is told. One channel of three, six values each.
namespace zelk20 {

inline constexpr std::array<std::string_view, 3> state_channel_keys = {"in1", "in2", "out"};
// In the order of the frame's groups of three (the value labels' order):
// four measured values in hundredths, then two thresholds in tenths.
inline constexpr std::array<std::string_view, 6> state_value_keys = {
    "voltage", "current", "min_voltage", "max_current", "voltage_threshold", "current_threshold"};

// A value as the module sent it: a whole number of 10^-decimals volts or amperes.
struct StateValue {
    unsigned units = 0;
    int decimals = 2;
    double in_volts_or_amperes() const { return decimals == 2 ? units / 100.0 : units / 10.0; }
};

// The value `state_value_keys[group]` of channel `state_channel_keys[channel]`.
inline StateValue state_value(const StatusValues& values, std::size_t group, std::size_t channel) {
    constexpr std::size_t measured_groups = 4;
    if (group < measured_groups) return {values.measured_hundredths[3 * group + channel], 2};
    return {values.threshold_tenths[3 * (group - measured_groups) + channel], 1};
}

}  // namespace zelk20
