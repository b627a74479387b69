/*
 * Runs the configured command for events on one worker thread, one run at a time. event() builds
 * the call and queues it under mutex_, dropping the oldest call when the queue is full. run()
 * waits on woken_, takes the calls in order and counts each result. tell_end() turns results into
 * notices, which take_notices() hands to the caller. close() sets a closing deadline, wakes the
 * worker and joins it; the worker keeps running queued calls until that deadline and counts the
 * rest as dropped.
 */
#include "event_command/event_command.h"

#include <algorithm>
#include <utility>

#include "event_command/event_command_texts.h"

namespace zelk20 {

namespace {

using Steady = std::chrono::steady_clock;

// 30000 ms as "30", 1500 ms as "1.5".
std::string seconds_text(std::chrono::milliseconds span) {
    const auto count = span.count();
    std::string text = std::to_string(count / 1000);
    if (count % 1000 != 0) {
        // Adding 1000 keeps the leading zeros. For 1050 ms, the remainder 50 becomes "1050", then
        // "050", then "05" once trailing zeros are trimmed, giving "1.05".
        std::string fraction = std::to_string(1000 + count % 1000).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    }
    return text;
}

}  // namespace

EventCommand::EventCommand(EventCommandSettings settings) : settings_(std::move(settings)) {
    // The thread starts in the body, after every member is constructed, so run() never sees an
    // unbuilt member.
    thread_ = std::thread([this] { run(); });
}

EventCommand::~EventCommand() { close(); }

void EventCommand::event(const HistoryEvent& event, const std::optional<StatusValues>& values) {
    // The call is built before locking, so formatting does not hold up the worker thread.
    EventCall call = event_call(event, values, settings_.source);
    {
        const std::lock_guard lock(mutex_);
        // Once close() has begun, new events are ignored and counted nowhere.
        if (closing_) return;
        // The oldest queued call gives way, so the newest events are the ones that run.
        if (queue_.size() >= event_command_queue_capacity) {
            queue_.pop_front();
            ++counts_.dropped;
        }
        queue_.push_back(std::move(call));
    }
    woken_.notify_one();
}

std::vector<std::string> EventCommand::take_notices() {
    const std::lock_guard lock(mutex_);
    return std::exchange(notices_, {});
}

void EventCommand::close() {
    {
        const std::lock_guard lock(mutex_);
        // A second close() keeps the first deadline, and the join is skipped once the thread has
        // already been joined.
        if (!closing_) {
            closing_ = true;
            closing_deadline_ = Steady::now() + settings_.closing_time;
        }
    }
    woken_.notify_one();
    if (thread_.joinable()) thread_.join();
}

EventCommandCounts EventCommand::counts() const {
    const std::lock_guard lock(mutex_);
    return counts_;
}

std::string EventCommand::summary() const {
    const EventCommandCounts counts = this->counts();
    return fill(on_event_texts::on_event_summary.in(settings_.language),
                {std::to_string(counts.run), std::to_string(counts.failed), std::to_string(counts.not_started),
                 std::to_string(counts.dropped)});
}

void EventCommand::run() {
    keep_signals_from_command_thread();
    for (;;) {
        EventCall call;
        Steady::time_point closing_deadline = Steady::time_point::max();
        {
            std::unique_lock lock(mutex_);
            // The predicate is checked again after any wake, so a spurious wake does not pass with
            // nothing to do.
            woken_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            if (closing_) closing_deadline = closing_deadline_;
            // This is reached only when closing with an empty queue, and it ends the thread.
            if (queue_.empty()) return;
            if (closing_ && Steady::now() >= closing_deadline_) {
                counts_.dropped += queue_.size();
                queue_.clear();
                return;
            }
            call = std::move(queue_.front());
            queue_.pop_front();
        }
        const Steady::time_point limit = Steady::now() + settings_.time_limit;
        bool run_end_came = false;
        // run_command calls this on each look, so a close() during a run pulls that run's deadline
        // in to the closing deadline. run_end_came records whether the closing deadline, rather
        // than the time limit, was the earlier of the two.
        auto deadline = [&] {
            const std::lock_guard lock(mutex_);
            const Steady::time_point end = closing_ ? std::min(limit, closing_deadline_) : limit;
            run_end_came = closing_ && closing_deadline_ < limit;
            return end;
        };
        const CommandEnd end = run_command(
            {.program = settings_.program,
             .words = settings_.words,
             .environment = call.environment,
             .hidden = settings_.hidden_variables,
             .input = call.input},
            deadline, settings_.kill_grace);
        {
            const std::lock_guard lock(mutex_);
            if (end.how == CommandEnd::How::not_started) {
                ++counts_.not_started;
            } else {
                ++counts_.run;
                // A run counts as failed unless it exited by itself with code 0, so a signal, an
                // end at its deadline or a nonzero code each count.
                if (end.how != CommandEnd::How::exited || end.code != 0) ++counts_.failed;
            }
        }
        tell_end(call, end, run_end_came);
    }
}

void EventCommand::tell_end(const EventCall& call, const CommandEnd& end, bool at_run_end) {
    const Language language = settings_.language;
    // This needs settings_.words to hold at least one word.
    const std::string& program = settings_.words.front();
    std::string line;
    switch (end.how) {
    case CommandEnd::How::not_started:
        // Only one start failure is told until a run starts again; in this file the flag is
        // touched only from run()'s thread, so it takes no lock.
        if (start_failure_told_) return;
        start_failure_told_ = true;
        notice(fill(on_event_texts::on_event_not_started.in(language), {program, end.reason}));
        return;
    case CommandEnd::How::exited:
        start_failure_told_ = false;
        if (end.code == 0) return;
        line = fill(on_event_texts::on_event_exit_status.in(language), {program, call.event, std::to_string(end.code)});
        break;
    case CommandEnd::How::signalled:
        start_failure_told_ = false;
        line = fill(on_event_texts::on_event_signal.in(language), {program, call.event, std::to_string(end.code)});
        break;
    case CommandEnd::How::ended:
        start_failure_told_ = false;
        line = at_run_end ? fill(on_event_texts::on_event_run_ended.in(language), {program, call.event})
                          : fill(on_event_texts::on_event_time_up.in(language),
                                 {program, call.event,
                                  seconds_text(settings_.time_limit)});
        break;
    }
    // The command's first error line, when there is one, is added to the end of the same notice.
    if (!end.first_error_line.empty()) {
        line += fill(on_event_texts::on_event_error_output.in(language), {end.first_error_line});
    }
    notice(std::move(line));
}

void EventCommand::notice(std::string line) {
    // Notices collect here until take_notices() swaps them out for an empty list.
    const std::lock_guard lock(mutex_);
    notices_.push_back(std::move(line));
}

}  // namespace zelk20
