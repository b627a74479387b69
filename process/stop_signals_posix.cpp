#include "process/stop_signals.h"

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelk20 {

namespace {

constexpr std::array<int, 4> stop_signals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

volatile std::sig_atomic_t stop_signal = 0;
std::array<struct sigaction, stop_signals.size()> earlier_actions{};
std::array<bool, stop_signals.size()> taken{};
// A handler may do next to nothing, so it writes the signal's number into a
// socket pair whose other end an event loop watches, as Qt advises for Unix
// signals: [0] watched, [1] written by the handler.
std::array<int, 2> wake_socket = {-1, -1};

extern "C" void note_stop(int number) {
    const int saved_errno = errno;
    stop_signal = number;
    if (wake_socket[1] >= 0) {
        const char byte = static_cast<char>(number);
        [[maybe_unused]] const ssize_t written = ::write(wake_socket[1], &byte, 1);
    }
    errno = saved_errno;
}

}  // namespace

StopSignals::StopSignals(StopFor use) {
    stop_signal = 0;
    if (use == StopFor::event_loop && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wake_socket.data()) == 0) {
        // A burst of signals never blocks the handler, nor an empty socket the loop.
        ::fcntl(wake_socket[0], F_SETFL, O_NONBLOCK);
        ::fcntl(wake_socket[1], F_SETFL, O_NONBLOCK);
    }
    struct sigaction action {};
    action.sa_handler = note_stop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = use == StopFor::event_loop ? SA_RESTART : 0;
    for (std::size_t k = 0; k < stop_signals.size(); ++k) {
        taken[k] = use == StopFor::command || stop_signals[k] != SIGPIPE;
        if (taken[k]) ::sigaction(stop_signals[k], &action, &earlier_actions[k]);
    }
}

StopSignals::~StopSignals() {
    for (std::size_t k = 0; k < stop_signals.size(); ++k) {
        if (taken[k]) ::sigaction(stop_signals[k], &earlier_actions[k], nullptr);
    }
    for (int& end : wake_socket) {
        if (end >= 0) ::close(end);
        end = -1;
    }
}

int StopSignals::received() { return stop_signal; }

int StopSignals::wake_descriptor() { return wake_socket[0]; }

}  // namespace zelk20
