#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "history/history.h"

// An event as a name and a state, the same wherever one is written down: the
// recording's events file, the broker's events. The alarms are listed once
// here, under both spellings that stored files and subscribers rely on.
namespace zelk20 {

struct AlarmNames {
    std::uint8_t bit;
    // The frame log's column for the bit, which the events file names the alarm by too.
    std::string_view column;
    // The broker's key in the JSON state and events and in the discovery topics; none for bit 6, no lamp's.
    std::string_view key;
};

// Alarm bits 0 to 7, in bit order.
inline constexpr std::array<AlarmNames, 8> alarm_bit_names = {{
    {0x01, "alarm_pgood_in1", "in1_undervoltage"},
    {0x02, "alarm_pgood_in2", "in2_undervoltage"},
    {0x04, "alarm_pgood_out", "out_undervoltage"},
    {0x08, "alarm_overcurrent_in1", "in1_overcurrent"},
    {0x10, "alarm_overcurrent_in2", "in2_overcurrent"},
    {0x20, "alarm_overcurrent_out", "out_overcurrent"},
    {0x40, "alarm_bit6", ""},
    {0x80, "alarm_hardware_fault", "hardware_fault"},
}};

// The names of a lamp's alarm (in the order of lamp_alarm_bits).
const AlarmNames& alarm_names_of_lamp(std::size_t lamp);

// Whom the event is written for: the events file keeps its columns' names and
// a configuration step by its own name; the broker names alarms by key and
// every configuration step "configuration".
enum class EventReader : std::uint8_t { log_file, broker };

// An alarm by its name and "on"/"off", or "standing" when it was set in a
// run's first frame; "link", "silent"/"back"; "hand_over", "handed_over"/"back";
// "run", "began"/"ended". A configuration event's state is its detail, as it
// stands.
struct EventWords {
    std::string_view event;
    std::string_view state;
};
EventWords event_words(const HistoryEvent& event, EventReader reader);

}  // namespace zelk20
