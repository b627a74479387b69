#include "event_command/command_process.h"
#include "event_command/first_line.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zelk20 {

namespace {

using namespace std::chrono_literals;

// How often a running command is looked at when it says nothing.
constexpr std::chrono::milliseconds look_interval{50};

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset(int fd) {
        close();
        fd_ = fd;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Descriptor read;
    Descriptor write;
};

// Both ends close on exec: the command gets only the copies made for it.
bool open_pipe(Pipe& pipe) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    pipe.read.reset(fds[0]);
    pipe.write.reset(fds[1]);
    return true;
}

// The monitor's environment with `setting`'s on top and its hidden names taken out.
std::vector<std::string> environment_of(const CommandSetting& setting) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        const bool replaced = std::any_of(setting.environment.begin(), setting.environment.end(),
                                          [name](const auto& pair) { return pair.first == name; });
        const bool hidden = std::find(setting.hidden.begin(), setting.hidden.end(), name) != setting.hidden.end();
        if (!replaced && !hidden) entries.emplace_back(text);
    }
    for (const auto& [name, value] : setting.environment) entries.push_back(name + "=" + value);
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Reads what is there without waiting, until the first line is in; false
// at the end of the output.
bool read_available(int fd, FirstLine& line) {
    char buffer[4096];
    while (!line.done()) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            line.take(std::string_view(buffer, static_cast<std::size_t>(got)));
            continue;
        }
        return got < 0 && (errno == EAGAIN || errno == EINTR);
    }
    return true;
}

// Throws away at most one look's share of what is there; false at the end of the output.
bool discard_some(int fd) {
    std::array<char, error_output_discard_per_look> buffer;
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    return got != 0 && (got > 0 || errno == EAGAIN || errno == EINTR);
}

// A command that has already closed its input (or ended) makes the write an
// EPIPE: the SIGPIPE it raises is blocked in this thread and taken away
// here, so that it never reaches the monitor as a stop.
void give_input(Descriptor& input, std::string_view text) {
    ::fcntl(input.get(), F_SETFL, O_NONBLOCK);
    while (!text.empty()) {
        const ssize_t written = ::write(input.get(), text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;  // full (a command that does not read) or closed: the rest is not for it
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    input.close();
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    const timespec now{};
    while (::sigtimedwait(&pipe_signal, nullptr, &now) == SIGPIPE) {
    }
}

}  // namespace

CommandEnd run_command(const CommandSetting& setting, const std::function<CommandClock::time_point()>& deadline,
                       std::chrono::milliseconds grace) {
    CommandEnd end;
    Pipe input;
    Pipe errors;
    if (!open_pipe(input) || !open_pipe(errors)) {
        end.how = CommandEnd::How::not_started;
        end.reason = std::strerror(errno);
        return end;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input.read.get(), 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors.write.get(), 2);
    // Whatever the monitor was given without close-on-exec stays with it too.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // A group of its own: a Ctrl-C at the monitor's terminal does not cut a
    // mail short (the run's end gives it time), and ending it at its
    // deadline ends what it started as well.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::vector<std::string> words = setting.words;
    std::vector<std::string> environment = environment_of(setting);
    std::vector<char*> argv = pointers(words);
    std::vector<char*> envp = pointers(environment);
    pid_t pid = -1;
    const int started = ::posix_spawn(&pid, setting.program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    input.read.close();
    errors.write.close();
    if (started != 0) {
        end.how = CommandEnd::How::not_started;
        end.reason = std::strerror(started);
        return end;
    }
    give_input(input.write, setting.input);
    ::fcntl(errors.read.get(), F_SETFL, O_NONBLOCK);

    FirstLine line;
    bool output_open = true;
    std::optional<CommandClock::time_point> asked_to_end;
    bool killed = false;
    for (;;) {
        // Seen ended but not yet reaped, so that its process group cannot be
        // another's by the time it is killed below.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
            // What it started and left running goes with it, at once: its
            // result is in, and only now is its group surely its own.
            ::kill(-pid, SIGKILL);
            if (output_open) read_available(errors.read.get(), line);
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            if (asked_to_end) {
                end.how = CommandEnd::How::ended;
            } else if (WIFSIGNALED(status)) {
                end.how = CommandEnd::How::signalled;
                end.code = WTERMSIG(status);
            } else {
                end.how = CommandEnd::How::exited;
                end.code = WEXITSTATUS(status);
            }
            end.first_error_line = line.text();
            return end;
        }
        const auto now = CommandClock::now();
        if (!asked_to_end && now >= deadline()) {
            asked_to_end = now;
            ::kill(-pid, SIGTERM);
        } else if (asked_to_end && !killed && now >= *asked_to_end + grace) {
            killed = true;
            ::kill(-pid, SIGKILL);
        }
        // Once the first line is in, the rest is not waited for but taken a
        // share per look, so that a flood of it costs next to nothing.
        const bool reading = output_open && !line.done();
        pollfd watched{errors.read.get(), POLLIN, 0};
        const int ready = ::poll(&watched, reading ? 1 : 0, static_cast<int>(look_interval.count()));
        if (reading && ready > 0) {
            output_open = read_available(errors.read.get(), line);
        } else if (output_open && line.done()) {
            output_open = discard_some(errors.read.get());
        }
    }
}

}  // namespace zelk20

namespace zelk20 {

void keep_signals_from_command_thread() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

}  // namespace zelk20
