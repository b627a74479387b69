#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/frame_assembler.h"
#include "link/line_quality.h"
#include "link/port_holder.h"
#include "link/serial_port.h"

namespace zelk20 {

// The main window's monitoring connection: it only listens. A read of up to
// 60 bytes ends 3 ms after the last byte of a burst, or at the latest after
// 120 ms (60 x 1 ms + 60 ms).
inline constexpr SerialTimeouts monitor_timeouts{
    .read_interval = std::chrono::milliseconds(3),
    .read_total_multiplier = std::chrono::milliseconds(1),
    .read_total_constant = std::chrono::milliseconds(60),
    .write_total_multiplier = std::chrono::milliseconds(1),
    .write_total_constant = std::chrono::milliseconds(3),
};
inline constexpr std::size_t monitor_queue_bytes = 40;
// The poll tick and the watchdog tick that drive the monitor.
inline constexpr std::chrono::milliseconds monitor_poll_interval{50};
inline constexpr std::chrono::milliseconds monitor_watchdog_interval{1000};
inline constexpr std::size_t monitor_read_size = 60;
// A port that failed to open or whose device went away (an unplugged
// adapter) is opened again at most this often, until it opens.
inline constexpr std::chrono::milliseconds monitor_reopen_interval{1000};

// The monitor's two ticks for a program without a window's timers: the poll
// tick every 50 ms and the watchdog every second, from `start` on (the first
// poll at once, the first watchdog a second later). Ticks that were missed
// are not made up for: after a stall the next one follows a whole interval on.
class MonitorClock {
public:
    using Clock = std::chrono::steady_clock;

    explicit MonitorClock(Clock::time_point start)
        : next_poll_(start), next_watchdog_(start + monitor_watchdog_interval) {}

    struct Due {
        bool poll = false;
        bool watchdog = false;
    };
    // The ticks due at `now`; each moves on to its next time.
    Due take_due(Clock::time_point now) {
        Due due;
        if (now >= next_poll_) {
            due.poll = true;
            next_poll_ += monitor_poll_interval;  // a little late keeps the schedule
            if (next_poll_ <= now) next_poll_ = now + monitor_poll_interval;
        }
        if (now >= next_watchdog_) {
            due.watchdog = true;
            next_watchdog_ = now + monitor_watchdog_interval;
        }
        return due;
    }
    // When the next tick is due: the time to sleep until.
    Clock::time_point next() const { return std::min(next_poll_, next_watchdog_); }
    Clock::time_point next_watchdog() const { return next_watchdog_; }

private:
    Clock::time_point next_poll_;
    Clock::time_point next_watchdog_;
};

// What the monitoring connection is doing, as the main window's connection
// line tells the user: a silent module, an unplugged adapter, a port without a
// device and a port another program holds would otherwise all look alike
// (blank values and white lamps).
enum class LinkCondition : std::uint8_t {
    waiting,            // open (or about to open), nothing heard yet
    receiving,          // bytes came within the watchdog's last second
    silent,             // open, but the watchdog found a silent second
    absent,             // no such device: never there, or gone (an unplugged adapter)
    permission_denied,  // the user may not open it
    in_use,             // another program holds it
    not_serial,         // the name reaches a file or device that is no serial port
    cannot_open,        // any other reason the system gives
    handed_over,        // closed for the parameter window
};

struct LinkState {
    LinkCondition condition = LinkCondition::waiting;
    // silent: the last byte heard, or the open when none came since;
    // absent: when the open device went away (none when it never was there).
    std::optional<std::chrono::system_clock::time_point> since{};
    std::string reason{};  // the system's words for a failed open
    // While the port is open: frames refused lately (line_quality.h).
    std::optional<BadLine> bad_line{};
    // in_use: the program that holds the port, where the system says so.
    std::optional<PortHolder> holder{};

    friend bool operator==(const LinkState&, const LinkState&) = default;
};

// Link state and frame receiver of the main window, without the window: the
// window's timers drive it (poll tick every 50 ms, watchdog every second) and
// apply what it returns.
class MonitorLink {
public:
    // The window's link: COM1 first, then whatever the port list picks.
    MonitorLink() = default;
    // A link that starts on `first_port`: a port name or a device path.
    explicit MonitorLink(std::string first_port) : first_port_(std::move(first_port)) {}

    // The port list's pick, 1 to 11 for COM1 to COM11; the next poll tick
    // takes it up, and the name is bound anew to the device it reaches then
    // (port_binding.h). A link that is never given a pick stays on its first port.
    void select_port(int number) { selected_number_ = number; }

    // Poll tick: the port choice (opening the first port on the first tick,
    // reopening on a new pick, and about once a second while the port is not
    // usable); then one read, fed byte by byte to the assembler. Returns the
    // frames completed.
    std::vector<Frame> poll();
    // The same for a program without the window's timers: the read waits up
    // to `longest` for the module's first bytes (or returns at once on a port
    // that is not open); a frame they begin is read on to 3 ms after its
    // last byte. The program wakes about once per frame instead of every 50 ms.
    std::vector<Frame> poll_waiting(std::chrono::milliseconds longest);

    // Opens the current port exclusively with the monitor's line settings and
    // time-outs (the first port before the first open of the run). A failed open is not
    // reported: the port then reads nothing and the watchdog blanks the display.
    void open();
    // Gives the port up, for the hand-over to the parameter window.
    void close();

    // Watchdog tick: true when no byte at all has come since the last tick
    // (the display is to be blanked). Clears the activity flag either way.
    bool watchdog();
    // Whether the next watchdog tick will find bytes: it is then known not to
    // blank anything.
    bool heard_since_watchdog() const { return assembler_.link_active(); }
    // Bytes read since the link was made, counting on (a tick taken late
    // tells by it whether bytes came while it waited).
    std::uint64_t bytes_heard() const { return bytes_heard_; }

    // The port the parameter exchange opens too: "COM1" to "COM11" (or the
    // first port as given), empty before the first open.
    const std::string& current_port_name() const { return current_port_name_; }
    // The device the current port name reached when it was last opened, as
    // device_shown() names it (empty when it reached none), so that showing
    // it never lists the system's ports.
    const std::string& current_device() const { return current_device_; }
    const SerialPort& port() const { return port_; }
    // What the link is doing now, from the last poll and watchdog ticks.
    LinkState state() const;

private:
    std::vector<Frame> poll_reading(const SerialTimeouts& timeouts);

    std::string first_port_ = "COM1";
    SerialTimeouts read_timeouts_ = monitor_timeouts;  // the port's now
    std::string current_port_name_;
    int current_port_number_ = 0;
    int selected_number_ = 0;  // none yet
    std::chrono::steady_clock::time_point last_open_{};
    bool opened_once_ = false;
    bool handed_over_ = false;
    bool heard_since_open_ = false;
    bool silent_ = false;  // the last watchdog tick found no byte
    std::uint64_t bytes_heard_ = 0;
    std::string current_device_;
    std::chrono::system_clock::time_point last_heard_{};  // the last byte, or the last open
    std::optional<std::chrono::system_clock::time_point> lost_at_;  // the open device went away
    std::optional<PortHolder> holder_;  // who held the port at the last failed open
    LineQuality line_quality_;
    SerialPort port_;
    FrameAssembler assembler_;
};

// What a program without a window's timers does with its link's frames and
// watchdog ticks, and when it stops (asked between reads, at least once per frame or second).
struct MonitorRun {
    std::function<bool()> go_on;
    std::function<void(const std::vector<Frame>&)> frames;
    std::function<void(bool silent)> watchdog;
};

// Runs `link` on a MonitorClock until `end` or until `run.go_on` says no. The
// read waits for the module's bytes up to the watchdog's next tick, so the
// program wakes once per frame, not every 50 ms; a port that is not open is
// paced like the window's poll tick, so that a port that is gone costs no CPU.
// While frames come, a tick's outcome is known before it is due (bytes were
// heard), so it does not wake the program: it is taken, in its place before
// the next frames, when they come, or with the following tick. A module that
// falls silent is still found at that following tick's time.
void run_monitor(MonitorLink& link, std::chrono::steady_clock::time_point end, const MonitorRun& run);

}  // namespace zelk20
