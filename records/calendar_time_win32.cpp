#include "records/calendar_time.h"

namespace zelk20 {

// The C runtime keeps the broken-down time per thread and reads the zone
// from the system, not from a file: the standard calls serve, copied at once.
std::tm local_calendar_time(std::time_t seconds) { return *std::localtime(&seconds); }
std::tm utc_calendar_time(std::time_t seconds) { return *std::gmtime(&seconds); }

}  // namespace zelk20
