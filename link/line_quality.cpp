#include "link/line_quality.h"

namespace zelk20 {

void LineQuality::frame(bool accepted, Clock::time_point now, std::chrono::system_clock::time_point wall) {
    if (spell_over(now)) spell_.reset();
    if (accepted) {
        if (spell_) ++spell_->counts.frames;
        return;
    }
    if (!spell_) spell_ = Spell{.counts = {.since = wall, .refused = 0, .frames = 0}, .last_refused = now};
    ++spell_->counts.refused;
    ++spell_->counts.frames;
    spell_->last_refused = now;
}

std::optional<BadLine> LineQuality::bad_line(Clock::time_point now) const {
    if (!spell_ || spell_over(now) || spell_->counts.refused < bad_line_refusals) return std::nullopt;
    return spell_->counts;
}

}  // namespace zelk20
