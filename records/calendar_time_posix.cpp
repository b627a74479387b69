#include "records/calendar_time.h"

#include <atomic>
#include <chrono>

#include <time.h>

namespace zelk20 {

namespace {

// glibc's localtime looks at the zone file again at every call, a file
// system call per frame for a monitor that runs for months; localtime_r
// does not after the zone is set once. The zone is set again this often,
// so that a time zone the computer is given meanwhile still shows soon.
constexpr std::chrono::minutes zone_recheck_interval{1};

std::atomic<std::chrono::steady_clock::rep> next_zone_check{0};

void zone_checked() {
    const auto now = std::chrono::steady_clock::now();
    auto due = next_zone_check.load(std::memory_order_relaxed);
    if (now.time_since_epoch().count() < due) return;
    const auto next = (now + zone_recheck_interval).time_since_epoch().count();
    if (next_zone_check.compare_exchange_strong(due, next, std::memory_order_relaxed)) ::tzset();
}

}  // namespace

std::tm local_calendar_time(std::time_t seconds) {
    zone_checked();
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return local;
}

std::tm utc_calendar_time(std::time_t seconds) {
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    return utc;
}

}  // namespace zelk20
