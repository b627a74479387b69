#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// Every time the user reads, in the computer's time zone: the lines, the
// logs, the events, the pictures and the reports all write a moment here.
namespace zelk20 {

enum class LocalTimeForm : std::uint8_t {
    iso8601,       // 2026-12-10T14:05:09.042+01:00, the logs' and the broker's
    clock,         // 14:05:09
    clock_ms,      // 14:05:09.042, before each line of zelk20ctl monitor
    date,          // 2026-12-10
    minute,        // 2026-12-10 14:05
    second,        // 2026-12-10 14:05:09
    event,         // 2026-12-10 14:05:09,042, the history window's event list
    utc_offset,    // +01:00
};

std::string local_time_text(std::chrono::system_clock::time_point time, LocalTimeForm form);

// Local time as 2026-12-10T14:05:09.042+01:00.
inline std::string iso8601_local(std::chrono::system_clock::time_point time) {
    return local_time_text(time, LocalTimeForm::iso8601);
}
// Local time of day as 14:05:09.042.
inline std::string local_clock_time(std::chrono::system_clock::time_point time) {
    return local_time_text(time, LocalTimeForm::clock_ms);
}

// A span's two ends as its heading names them: the start with its date, the
// end with its date only when it falls on another day.
struct LocalSpan {
    std::string from;
    std::string to;
};
LocalSpan local_span(std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to);

// The local calendar day `time` falls on.
std::chrono::year_month_day local_day(std::chrono::system_clock::time_point time);

}  // namespace zelk20
