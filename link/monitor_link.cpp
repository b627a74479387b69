#include "link/monitor_link.h"

#include <array>
#include <thread>

#include "link/port_binding.h"
#include "link/port_list.h"
#include "link/port_names.h"
#include "link/status_frame.h"

namespace zelk20 {

void MonitorLink::open() {
    if (!opened_once_) {
        current_port_name_ = first_port_;
        current_port_number_ = port_number(first_port_).value_or(0);
    }
    // The port is exclusive: a handle still held would make this open fail.
    port_.close();
    handed_over_ = false;
    last_open_ = std::chrono::steady_clock::now();
    const std::string device = device_path(current_port_name_);
    port_ = SerialPort::open(device);
    current_device_ = device_shown(current_port_name_, device);
    port_.request_queue_sizes(monitor_queue_bytes, monitor_queue_bytes);
    port_.set_line_9600_8n1();
    port_.set_timeouts(monitor_timeouts);
    read_timeouts_ = monitor_timeouts;
    line_quality_.restart();
    // Looked up once per open, about once a second while the port stays held.
    holder_ = port_.failure() == OpenFailure::in_use ? port_holder(current_device_) : std::nullopt;
    if (port_.is_open()) {
        last_heard_ = std::chrono::system_clock::now();
        heard_since_open_ = false;
        silent_ = false;
        lost_at_.reset();
    }
}

void MonitorLink::close() {
    port_.close();
    handed_over_ = true;
}

std::vector<Frame> MonitorLink::poll() { return poll_reading(monitor_timeouts); }

std::vector<Frame> MonitorLink::poll_waiting(std::chrono::milliseconds longest) {
    // Woken by the first bytes; the rest of a frame they began follows as the
    // poll tick reads it, within 3 ms of its last byte.
    SerialTimeouts first_bytes = monitor_timeouts;
    first_bytes.read_interval = SerialTimeouts::maxdword;
    first_bytes.read_total_multiplier = SerialTimeouts::maxdword;
    first_bytes.read_total_constant = std::max(longest, std::chrono::milliseconds(1));
    std::vector<Frame> frames = poll_reading(first_bytes);
    if (port_.is_open() && assembler_.position() != 0) {
        std::vector<Frame> rest = poll_reading(monitor_timeouts);
        frames.insert(frames.end(), rest.begin(), rest.end());
    }
    return frames;
}

std::vector<Frame> MonitorLink::poll_reading(const SerialTimeouts& timeouts) {
    if (!opened_once_) {
        open();
        opened_once_ = true;
    }
    const bool listed = selected_number_ >= first_port_number && selected_number_ <= last_port_number;
    if (listed && selected_number_ != current_port_number_) {
        current_port_number_ = selected_number_;
        current_port_name_ = port_name(selected_number_);
        run_port_bindings().forget(selected_number_);  // the user's pick binds the name anew
        lost_at_.reset();  // another device
        open();
    } else if ((!port_.is_open() || port_.device_lost()) &&
               std::chrono::steady_clock::now() - last_open_ >= monitor_reopen_interval) {
        open();  // the adapter may be back
    }

    if (timeouts != read_timeouts_) {
        port_.set_timeouts(timeouts);
        read_timeouts_ = timeouts;
    }
    std::array<std::uint8_t, monitor_read_size> received{};
    const std::size_t count = port_.read(received);
    bytes_heard_ += count;
    if (count > 0) {
        last_heard_ = std::chrono::system_clock::now();
        heard_since_open_ = true;
        silent_ = false;
    }
    if (port_.device_lost() && !lost_at_) lost_at_ = std::chrono::system_clock::now();
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < count; ++i) {
        if (auto frame = assembler_.feed(received[i])) frames.push_back(*frame);
    }
    if (!frames.empty()) {
        const auto now = std::chrono::steady_clock::now();
        const auto wall = std::chrono::system_clock::now();
        for (const Frame& frame : frames) line_quality_.frame(accepted_status_values(frame.bytes()).has_value(), now, wall);
    }
    return frames;
}

bool MonitorLink::watchdog() {
    const bool silent = !assembler_.link_active();
    assembler_.clear_link_active();
    silent_ = silent;
    return silent;
}

LinkState MonitorLink::state() const {
    if (handed_over_) return {.condition = LinkCondition::handed_over};
    if (port_.is_open()) {
        LinkState open{.condition = LinkCondition::waiting,
                       .bad_line = line_quality_.bad_line(std::chrono::steady_clock::now())};
        if (assembler_.link_active()) {
            open.condition = LinkCondition::receiving;
        } else if (silent_) {
            open.condition = LinkCondition::silent;
            open.since = last_heard_;
        } else if (heard_since_open_) {
            open.condition = LinkCondition::receiving;  // no byte since the last watchdog tick, which had found some
        }
        return open;
    }
    if (port_.device_lost()) return {.condition = LinkCondition::absent, .since = lost_at_};
    switch (port_.failure()) {
    case OpenFailure::none: return {.condition = LinkCondition::waiting};
    case OpenFailure::absent: return {.condition = LinkCondition::absent, .since = lost_at_};
    case OpenFailure::permission_denied:
        return {.condition = LinkCondition::permission_denied, .reason = port_.failure_text()};
    case OpenFailure::in_use:
        return {.condition = LinkCondition::in_use, .reason = port_.failure_text(), .holder = holder_};
    case OpenFailure::not_serial: return {.condition = LinkCondition::not_serial, .reason = port_.failure_text()};
    case OpenFailure::other: return {.condition = LinkCondition::cannot_open, .reason = port_.failure_text()};
    }
    return {};
}

void run_monitor(MonitorLink& link, std::chrono::steady_clock::time_point end, const MonitorRun& run) {
    using Clock = std::chrono::steady_clock;
    MonitorClock clock(Clock::now());
    while (run.go_on() && Clock::now() < end) {
        if (clock.take_due(Clock::now()).watchdog) run.watchdog(link.watchdog());
        const Clock::time_point tick = clock.next_watchdog();
        const bool tick_known = link.port().is_open() && link.heard_since_watchdog();
        const Clock::time_point until = std::min(tick_known ? tick + monitor_watchdog_interval : tick, end);
        const std::uint64_t heard = link.bytes_heard();
        const std::vector<Frame> frames =
            link.poll_waiting(std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()));
        if (tick_known && Clock::now() >= tick) {
            clock.take_due(tick);  // as it was due, so that the ticks keep their second
            // Bytes came after the tick: they belong to the next one, whose
            // activity must not be cleared.
            run.watchdog(link.bytes_heard() != heard ? false : link.watchdog());
        }
        run.frames(frames);
        if (!link.port().is_open()) std::this_thread::sleep_until(std::min(clock.next(), end));
    }
}

}  // namespace zelk20
