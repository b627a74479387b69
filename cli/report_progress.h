#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "texts/text_sets.h"

// What zelk20ctl report shows while it watches the module, for a run that
// may last a day: on a terminal one line redrawn every second, the time left
// and the frames taken; into a file or a pipe (a cron job's mail, a log) a
// whole line each minute instead, so that a log holds no redrawn lines.
namespace zelk20::cli {

class ReportProgress {
public:
    ReportProgress(std::chrono::seconds span, bool terminal, Language language)
        : span_(span), terminal_(terminal), language_(language) {}

    // What to write when `elapsed` of the span has passed with `frames`
    // taken (called about once a second), or nothing when nothing is due.
    std::optional<std::string> tick(std::chrono::steady_clock::duration elapsed, long frames);
    // Before the closing lines: on a terminal the redrawn line wiped, so
    // that they begin at the line's start; nothing otherwise.
    std::string end() const;

private:
    std::string line(std::chrono::steady_clock::duration elapsed, long frames) const;

    std::chrono::seconds span_;
    bool terminal_;
    Language language_;
    std::size_t drawn_ = 0;  // the width of the line last drawn on a terminal
    long minutes_told_ = 0;  // whole minutes told into a file or pipe
};

}  // namespace zelk20::cli
