#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "event_command/command_process.h"
#include "event_command/event_call.h"
#include "history/history.h"
#include "link/status_frame.h"
#include "texts/text_sets.h"

// zelk20ctl monitor --on-event: a command run for every event of the
// history core's tracker (an alarm bit on or off, the link silent or back),
// by a thread of its own, one at a time and in order, so that a slow or
// hanging command never delays the serial reading.
namespace zelk20 {

// Events waiting behind the running command, at most; when full the oldest
// waiting one is dropped, so that the commands still run tell what stands now.
inline constexpr std::size_t event_command_queue_capacity = 100;
// A command still running after this is ended: asked to end, then killed
// after event_command_kill_grace.
inline constexpr std::chrono::seconds event_command_time_limit{30};
inline constexpr std::chrono::seconds event_command_kill_grace{2};
// At the end of a run the events still waiting are run within this; what
// still runs then is ended, what still waits is dropped.
inline constexpr std::chrono::seconds event_command_closing_time{5};

struct EventCommandSettings {
    std::string program;             // the file to run, as program_path() found it at the start
    std::vector<std::string> words;  // the program as given and its arguments (event_command/command_words.h)
    EventSource source;
    Language language = Language::english;
    // Names kept out of the command's environment (the broker's password is
    // the monitor's, not the command's).
    std::vector<std::string> hidden_variables{};
    // event_command_time_limit; other values only for the runner's own tests.
    std::chrono::milliseconds time_limit = event_command_time_limit;
    std::chrono::milliseconds kill_grace = event_command_kill_grace;
    std::chrono::milliseconds closing_time = event_command_closing_time;
};

struct EventCommandCounts {
    std::uint64_t run = 0;          // started
    std::uint64_t failed = 0;       // of those: exit status not 0, a signal, or ended
    std::uint64_t not_started = 0;  // the program could not be started
    std::uint64_t dropped = 0;      // the queue full, or still waiting at the run's end
};

class EventCommand {
public:
    explicit EventCommand(EventCommandSettings settings);
    // Closes, if close() was not called.
    ~EventCommand();
    EventCommand(const EventCommand&) = delete;
    EventCommand& operator=(const EventCommand&) = delete;

    // An event, with the values of the last accepted frame (none before the
    // first); returns at once.
    void event(const HistoryEvent& event, const std::optional<StatusValues>& values);
    // What to tell on the monitor's error output since the last call, in order:
    // a command that cannot be started (once, until one starts), a command
    // that failed with its status and the first line of its error output.
    std::vector<std::string> take_notices();
    // The run's end: waits at most the closing time, as said there.
    void close();
    EventCommandCounts counts() const;
    // The counts in words, for the run's summary.
    std::string summary() const;

private:
    void run();
    void tell_end(const EventCall& call, const CommandEnd& end, bool at_run_end);
    void notice(std::string line);

    const EventCommandSettings settings_;
    mutable std::mutex mutex_;  // guards the members below
    std::condition_variable woken_;
    std::deque<EventCall> queue_;
    std::vector<std::string> notices_;
    EventCommandCounts counts_;
    bool closing_ = false;
    std::chrono::steady_clock::time_point closing_deadline_{};
    bool start_failure_told_ = false;  // the command's thread alone
    std::thread thread_;
};

}  // namespace zelk20
