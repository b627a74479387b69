#pragma once

#include <cstdint>

// While a StopSignals lives, the signals by which the system asks a program to
// stop only note that they came: Ctrl-C, a kill (SIGTERM) and, where the
// system has them, the hang-up of a closed terminal or a logout (SIGHUP) and,
// for a command, the end of the program that reads its output (SIGPIPE). The
// program then ends its own way: the port is closed and its lock file
// removed, zelk20ctl monitor still prints its summary, the windows close as
// after "Beenden". The handlers that were there before come back when it ends.
// One lives at a time.
namespace zelk20 {

enum class StopFor : std::uint8_t {
    // zelk20ctl: SIGPIPE too, since output into a pipe whose reader has gone
    // (`| head`) would otherwise end it on the spot, with a CSV file or a
    // --save not yet written and the port's lock file left behind; a wait the
    // signal interrupts ends early, so the command looks at the flag sooner.
    command,
    // The windows: an event loop watches wake_descriptor(); calls interrupted
    // go on. On Windows nothing is taken over: a program with windows is asked
    // to stop by closing them.
    event_loop,
};

class StopSignals {
public:
    explicit StopSignals(StopFor use);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The number of the signal that asked to stop, or 0 when none came.
    static int received();
    // Readable once a stop signal came (a byte per signal, to be read away),
    // for an event loop to watch; -1 where there is none.
    static int wake_descriptor();
};

}  // namespace zelk20
