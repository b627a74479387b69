#pragma once

#include <ctime>

// A moment broken down into date and time of day, in the computer's time
// zone and in UTC, for the times the logs, the lines and the events carry.
// Safe to call from several threads at once (the MQTT publisher's and the
// reading one). One file per system.
namespace zelk20 {

std::tm local_calendar_time(std::time_t seconds);
std::tm utc_calendar_time(std::time_t seconds);

}  // namespace zelk20
