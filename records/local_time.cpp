#include "records/local_time.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "records/calendar_time.h"

namespace zelk20 {

namespace {

// Local time broken down, with the milliseconds and the offset from UTC in minutes.
struct LocalTime {
    std::tm local;
    int milliseconds;
    int offset;
};

LocalTime local_time(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const std::time_t seconds = system_clock::to_time_t(time);
    const auto milliseconds = duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;
    const std::tm local = local_calendar_time(seconds);
    const std::tm utc = utc_calendar_time(seconds);
    // The offset from the two broken-down times, since %z is not an offset everywhere.
    int day = local.tm_yday - utc.tm_yday;
    if (local.tm_year != utc.tm_year) day = local.tm_year > utc.tm_year ? 1 : -1;
    const int offset = day * 24 * 60 + (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
    return {local, static_cast<int>(milliseconds < 0 ? milliseconds + 1000 : milliseconds), offset};
}

}  // namespace

std::string local_time_text(std::chrono::system_clock::time_point time, LocalTimeForm form) {
    if (form == LocalTimeForm::clock || form == LocalTimeForm::clock_ms) {
        // Every line of a monitor run begins with it: no offset to work out, no printf.
        using namespace std::chrono;
        const std::tm t = local_calendar_time(system_clock::to_time_t(time));
        const auto milliseconds = duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;
        std::string text = form == LocalTimeForm::clock ? "00:00:00" : "00:00:00.000";
        auto put = [&text](std::size_t at, long long value, int digits) {
            for (int k = digits - 1; k >= 0; --k, value /= 10) {
                text[at + static_cast<std::size_t>(k)] = static_cast<char>('0' + value % 10);
            }
        };
        put(0, t.tm_hour, 2);
        put(3, t.tm_min, 2);
        put(6, t.tm_sec, 2);
        if (form == LocalTimeForm::clock_ms) put(9, milliseconds < 0 ? milliseconds + 1000 : milliseconds, 3);
        return text;
    }
    const LocalTime at = local_time(time);
    const std::tm& t = at.local;
    const int year = t.tm_year + 1900;
    const int month = t.tm_mon + 1;
    const char sign = at.offset < 0 ? '-' : '+';
    const int hours_off = std::abs(at.offset) / 60;
    const int minutes_off = std::abs(at.offset) % 60;
    std::array<char, 96> text{};  // room for any int the compiler can see
    switch (form) {
    case LocalTimeForm::iso8601:
        std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", year, month, t.tm_mday,
                      t.tm_hour, t.tm_min, t.tm_sec, at.milliseconds, sign, hours_off, minutes_off);
        break;
    case LocalTimeForm::clock:
    case LocalTimeForm::clock_ms: break;  // above
    case LocalTimeForm::date: std::snprintf(text.data(), text.size(), "%04d-%02d-%02d", year, month, t.tm_mday); break;
    case LocalTimeForm::minute:
        std::snprintf(text.data(), text.size(), "%04d-%02d-%02d %02d:%02d", year, month, t.tm_mday, t.tm_hour, t.tm_min);
        break;
    case LocalTimeForm::second:
        std::snprintf(text.data(), text.size(), "%04d-%02d-%02d %02d:%02d:%02d", year, month, t.tm_mday, t.tm_hour,
                      t.tm_min, t.tm_sec);
        break;
    case LocalTimeForm::event:
        std::snprintf(text.data(), text.size(), "%04d-%02d-%02d %02d:%02d:%02d,%03d", year, month, t.tm_mday, t.tm_hour,
                      t.tm_min, t.tm_sec, at.milliseconds);
        break;
    case LocalTimeForm::utc_offset: std::snprintf(text.data(), text.size(), "%c%02d:%02d", sign, hours_off, minutes_off); break;
    }
    return text.data();
}

LocalSpan local_span(std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to) {
    const bool one_day = local_time_text(from, LocalTimeForm::date) == local_time_text(to, LocalTimeForm::date);
    return {local_time_text(from, LocalTimeForm::second),
            local_time_text(to, one_day ? LocalTimeForm::clock : LocalTimeForm::second)};
}

std::chrono::year_month_day local_day(std::chrono::system_clock::time_point time) {
    const std::tm local = local_calendar_time(std::chrono::system_clock::to_time_t(time));
    return {std::chrono::year(local.tm_year + 1900), std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
            std::chrono::day(static_cast<unsigned>(local.tm_mday))};
}

}  // namespace zelk20
