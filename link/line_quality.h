#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

// Whether the line to the module is bad: complete frames refused for a wrong
// check byte or length, as a bad cable or noise makes them. Without this the
// main window says "empfängt Daten" while every third frame is lost.
namespace zelk20 {

// A refused frame starts a bad line when another follows within this time;
// the bad line ends when this time passes without one. One refused frame
// alone is not a bad line: the frame cut in two by a hand-over or by the
// port's open is refused once.
inline constexpr std::chrono::seconds bad_line_window{10};
inline constexpr std::size_t bad_line_refusals = 2;

// What the connection line says of a bad line.
struct BadLine {
    std::chrono::system_clock::time_point since;  // the first refused frame of this bad spell
    std::size_t refused = 0;                      // complete frames refused since then
    std::size_t frames = 0;                       // complete frames since then, the refused ones included

    friend bool operator==(const BadLine&, const BadLine&) = default;
};

// Counts the complete frames as they come and decides by the monotonic time
// they came at (the wall time is only told); no I/O, no clock of its own.
class LineQuality {
public:
    using Clock = std::chrono::steady_clock;

    // One complete frame, accepted or refused, at `now` (`wall` on the wall clock).
    void frame(bool accepted, Clock::time_point now, std::chrono::system_clock::time_point wall);
    // The bad line at `now`, or none.
    std::optional<BadLine> bad_line(Clock::time_point now) const;
    // Another port, or the port back from the parameter window: what the old
    // line did says nothing of this one.
    void restart() { spell_.reset(); }

private:
    struct Spell {
        BadLine counts;
        Clock::time_point last_refused;
    };
    bool spell_over(Clock::time_point now) const { return spell_ && now - spell_->last_refused >= bad_line_window; }

    std::optional<Spell> spell_;  // from the first refused frame that no earlier one within the window preceded
};

}  // namespace zelk20
