#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One run of an event's command, without a shell: one file per platform
// (command_process_posix.cpp, command_process_win32.cpp) starts it, feeds
// its standard input, keeps the first line of its error output and ends it
// when its time is up. The command gets none of the monitor's descriptors
// or handles (the serial port, the log files, the broker's socket), and the
// signals the monitor takes or blocks are back at their defaults in it.
// What it leaves running (a child started with '&') ends with it.
namespace zelk20 {

struct CommandEnd {
    enum class How : std::uint8_t {
        exited,       // `code` is its exit status
        signalled,    // ended by signal `code` (POSIX), not by us
        ended,        // still running at its deadline: ended by us
        not_started,  // `reason` says why (no such program, not executable ...)
    };
    How how = How::exited;
    int code = 0;
    std::string reason;            // the system's words, for not_started
    std::string first_error_line;  // of its error output, control characters as '?'; empty if none
};

// The longest first line of error output kept: the rest of it is cut.
inline constexpr std::size_t first_error_line_limit = 300;
// The first line is looked for in this much of the error output, no further.
inline constexpr std::size_t first_error_search_limit = 64 * 1024;
// Once the first line is in, the error output is read and thrown away at
// most this much per look at the running command: one that floods it is
// held back by its full pipe, not read as fast as it writes, and not cut
// off, so that a harmless second line of warnings never ends it with SIGPIPE.
inline constexpr std::size_t error_output_discard_per_look = 64 * 1024;

using CommandClock = std::chrono::steady_clock;

struct CommandSetting {
    std::string program;             // the file to run, as program_path() found it at the start
    std::vector<std::string> words;  // the program's word as given, then its arguments
    // Set on top of the monitor's own environment, replacing the same names.
    std::vector<std::pair<std::string, std::string>> environment;
    // Names taken out of the command's environment.
    std::vector<std::string> hidden;
    std::string input;  // its standard input, then the end of it; the output goes to the null device
};

// Runs `setting` and returns when the command has ended. `deadline` is asked
// again while it runs (the end of the monitor's run may bring it forward):
// once it has passed the command and what it started are asked to end
// (SIGTERM to its process group; on Windows they are ended at once, with its
// job object), and after `grace` they are killed. When the command's own
// process has ended, what is left of its group (its job object) is killed
// at once, before this returns.
CommandEnd run_command(const CommandSetting& setting, const std::function<CommandClock::time_point()>& deadline,
                       std::chrono::milliseconds grace);

// Called first in the thread that runs the commands: the monitor's stop
// signals go to its main thread alone, and a command that closes its input
// early is an error there, never a stop.
void keep_signals_from_command_thread();

}  // namespace zelk20
