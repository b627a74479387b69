#include "cli/report_progress.h"

#include <algorithm>
#include <cstdio>

#include "cli/cli_texts.h"

namespace zelk20::cli {

namespace {

// 59:07, or 23:59:07 from an hour on.
std::string clock_text(std::chrono::seconds left) {
    const long total = static_cast<long>(left.count());
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

}  // namespace

std::string ReportProgress::line(std::chrono::steady_clock::duration elapsed, long frames) const {
    const auto left = std::max(std::chrono::seconds{0},
                               span_ - std::chrono::duration_cast<std::chrono::seconds>(elapsed));
    return fill(texts::report_progress.in(language_), {clock_text(left), std::to_string(frames)});
}

std::optional<std::string> ReportProgress::tick(std::chrono::steady_clock::duration elapsed, long frames) {
    if (terminal_) {
        std::string text = line(elapsed, frames);
        const std::size_t width = text.size();
        // A shorter line than the one before leaves none of it behind.
        if (width < drawn_) text.append(drawn_ - width, ' ');
        drawn_ = width;
        text.insert(text.begin(), '\r');
        return text;
    }
    const long minutes = static_cast<long>(std::chrono::duration_cast<std::chrono::minutes>(elapsed).count());
    if (minutes <= minutes_told_ || elapsed >= span_) return std::nullopt;
    minutes_told_ = minutes;
    return line(elapsed, frames) + "\n";
}

std::string ReportProgress::end() const {
    if (drawn_ == 0) return {};
    std::string wipe(drawn_ + 2, ' ');
    wipe.front() = '\r';
    wipe.back() = '\r';
    return wipe;
}

}  // namespace zelk20::cli
