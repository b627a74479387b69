#pragma once

// A real MQTT broker (Debian's mosquitto) for the tests: on 127.0.0.1 with a
// free port and its configuration in a folder of the test's own; and a real
// subscriber (mosquitto_sub) whose messages the test reads.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_program.h"
#include "tests/support/local_port.h"
#include "tests/support/sim_fixture.h"

namespace zelk20::test {

// One message as mosquitto_sub -v prints it: the topic, a space, the payload.
struct Message {
    std::string topic;
    std::string payload;
};

class MqttBroker {
public:
    // `settings`: lines added to the configuration (a password file, say).
    // The broker keeps its sessions over a restart, so that a subscriber's
    // queued messages survive it.
    MqttBroker(const std::filesystem::path& folder, std::vector<std::string> settings = {})
        : folder_(folder), port_(free_local_port()) {
        std::filesystem::create_directories(folder_);
        std::ofstream config(folder_ / "mosquitto.conf");
        config << "listener " << port_ << " 127.0.0.1\n"
               << "persistence true\npersistence_location " << folder_.string() << "/\n"
               << "log_dest file " << (folder_ / "broker.log").string() << "\nlog_type all\n";
        // Started by root, it would change to the mosquitto user, who may not write into the folder.
        if (const passwd* user = ::getpwuid(::getuid())) config << "user " << user->pw_name << "\n";
        if (settings.empty()) config << "allow_anonymous true\n";
        for (const std::string& line : settings) config << line << "\n";
        config.close();
        start();
    }
    ~MqttBroker() { stop(); }

    // Starts it and waits until it takes connections; false when it does not.
    bool start() {
        broker_ = std::make_unique<ChildProgram>(MOSQUITTO_PATH, std::vector<std::string>{"-c", (folder_ / "mosquitto.conf").string()},
                                                 folder_);
        return wait_until([this] { return accepts_connections(port_); }, std::chrono::milliseconds(10000));
    }
    // Ends it as a service manager would (its sessions saved).
    void stop() {
        if (!broker_) return;
        broker_->signal(SIGTERM);
        broker_->wait(std::chrono::milliseconds(10000));
        broker_.reset();
    }

    int port() const { return port_; }
    std::string url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }
    std::string log() const { return file_text(folder_ / "broker.log"); }

private:
    std::filesystem::path folder_;
    int port_;
    std::unique_ptr<ChildProgram> broker_;
};

// mosquitto_sub -v on `topic`, QoS 1, in a session the broker keeps while it
// is away (the same client id again continues it).
class Subscriber {
public:
    Subscriber(const MqttBroker& broker, const std::filesystem::path& folder, const std::string& topic,
               const std::string& id = "zelk20-test-subscriber")
        : folder_(folder), probe_topic_("zelk20-test-probe/" + id) {
        std::filesystem::create_directories(folder_);
        // The probe's topic goes in the same subscription: once a probe
        // comes back, `topic` is subscribed too.
        child_ = std::make_unique<ChildProgram>(
            MOSQUITTO_SUB_PATH,
            std::vector<std::string>{"-h", "127.0.0.1", "-p", std::to_string(broker.port()), "-v", "-q", "1", "-c",
                                     "-i", id, "-t", topic, "-t", probe_topic_},
            folder_);
    }

    // True once the broker passes the subscriber what is published: a
    // message sent before (an event, which is not retained) is lost to it.
    bool wait_subscribed(const MqttBroker& broker) const;

    // Every message so far, in the order received (the probes left out); a
    // line mosquitto_sub is still writing waits for its end.
    std::vector<Message> messages() const {
        std::string text = file_text(folder_ / "stdout");
        text.erase(text.rfind('\n') + 1);
        std::vector<Message> all;
        for (const std::string& line : lines_of(text)) {
            const std::size_t space = line.find(' ');
            if (space == std::string::npos || line.compare(0, space, probe_topic_) == 0) continue;
            all.push_back({line.substr(0, space), line.substr(space + 1)});
        }
        return all;
    }
    std::vector<std::string> payloads(const std::string& topic) const {
        std::vector<std::string> found;
        for (const Message& message : messages()) {
            if (message.topic == topic) found.push_back(message.payload);
        }
        return found;
    }

private:
    std::filesystem::path folder_;
    std::string probe_topic_;
    std::unique_ptr<ChildProgram> child_;
};

// mosquitto_pub: one message on `topic` at QoS 1, retained when asked, an
// empty one when `payload` is; true when it went out.
inline bool publish_with_mosquitto_pub(const MqttBroker& broker, const std::filesystem::path& folder,
                                       const std::string& topic, const std::string& payload, bool retained) {
    std::filesystem::create_directories(folder);
    std::vector<std::string> arguments = {"-h", "127.0.0.1", "-p", std::to_string(broker.port()), "-q", "1", "-t", topic};
    if (payload.empty()) {
        arguments.push_back("-n");
    } else {
        arguments.insert(arguments.end(), {"-m", payload});
    }
    if (retained) arguments.push_back("-r");
    ChildProgram publisher(MOSQUITTO_PUB_PATH, arguments, folder);
    return publisher.wait(std::chrono::milliseconds(10000)).exit_code == 0;
}

inline bool Subscriber::wait_subscribed(const MqttBroker& broker) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        publish_with_mosquitto_pub(broker, folder_ / "probe", probe_topic_, "probe", false);
        const auto look_end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (std::chrono::steady_clock::now() < look_end) {
            if (file_text(folder_ / "stdout").find(probe_topic_ + " probe") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return false;
}

// mosquitto_pub -l: `payload` `times` over on `topic` at QoS 0, one message
// a line, as fast as the broker takes them, retained when asked. It runs
// beside the test; its wait() tells when all went out (exit code 0).
inline std::unique_ptr<ChildProgram> start_flood_with_mosquitto_pub(const MqttBroker& broker,
                                                                    const std::filesystem::path& folder,
                                                                    const std::string& topic,
                                                                    const std::string& payload, std::size_t times,
                                                                    bool retained) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path lines = folder / "lines";
    {
        std::ofstream file(lines, std::ios::binary);
        for (std::size_t k = 0; k < times; ++k) file << payload << '\n';
    }
    std::vector<std::string> arguments = {"-h", "127.0.0.1", "-p", std::to_string(broker.port()), "-q", "0",
                                          "-t", topic, "-l"};
    if (retained) arguments.push_back("-r");
    return std::make_unique<ChildProgram>(MOSQUITTO_PUB_PATH, arguments, folder, std::filesystem::path{}, lines);
}

// A TCP relay on 127.0.0.1 between a client and the broker, for a
// connection that ends on one side only. It can cut the client's side of
// every connection while the broker's stays open (the broker then still
// believes the client there, until its keep-alive runs out), close those
// broker sides later, and stop forwarding both ways without closing anything
// (a broker gone silent).
class BrokerRelay {
public:
    // `client_receive_buffer`: the bytes the client's side takes in while
    // the relay does not read, where given (the system's default grows to
    // megabytes), so that a frozen relay soon stops the client's writes.
    explicit BrokerRelay(int broker_port, int client_receive_buffer = 0) : broker_port_(broker_port) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // On the listener, before the handshake: the connections taken inherit it.
        if (client_receive_buffer > 0) {
            ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &client_receive_buffer, sizeof client_receive_buffer);
        }
        sockaddr_in address = loopback(0);
        socklen_t size = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(listener_, 8);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
        thread_ = std::thread([this] { run(); });
    }
    ~BrokerRelay() {
        ask([this] { stop_ = true; });
        thread_.join();
        for (const Pair& pair : pairs_) {
            for (int fd : {pair.client, pair.broker}) {
                if (fd >= 0) ::close(fd);
            }
        }
        for (int fd : {listener_, wake_[0], wake_[1]}) ::close(fd);
    }
    BrokerRelay(const BrokerRelay&) = delete;
    BrokerRelay& operator=(const BrokerRelay&) = delete;

    std::string url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

    // The connections taken so far.
    std::size_t connections() const {
        const std::lock_guard lock(mutex_);
        return pairs_.size();
    }
    // Connection k's port on the broker's side, as the broker's log names where a client came from.
    int broker_side_port(std::size_t k) const {
        const std::lock_guard lock(mutex_);
        return pairs_.at(k).broker_side_port;
    }
    // Closes the client's side of every connection so far; the broker's stays open.
    void cut_clients() {
        ask([this] {
            for (Pair& pair : pairs_) close_side(pair.client);
        });
    }
    // Closes the broker's side of every connection whose client's side is closed.
    void close_cut_broker_sides() {
        ask([this] {
            for (Pair& pair : pairs_) {
                if (pair.client < 0) close_side(pair.broker);
            }
        });
    }
    // Forwards nothing more, either way, and closes nothing; connections still come.
    void freeze() {
        ask([this] { frozen_ = true; });
    }
    // Forwards again what came meanwhile and what comes.
    void thaw() {
        ask([this] { frozen_ = false; });
    }

private:
    struct Pair {
        int client = -1;
        int broker = -1;
        int broker_side_port = 0;
    };

    static sockaddr_in loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        return address;
    }
    static void close_side(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    // Has the relay's thread do `change` and waits until it has: only that
    // thread closes a socket, so none closes under its poll.
    template <typename Change>
    void ask(Change change) {
        std::unique_lock lock(mutex_);
        const unsigned asked = ++asked_;
        change_ = change;
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(wake_[1], &byte, 1);
        done_changed_.wait(lock, [&] { return done_ >= asked; });
    }

    void run() {
        while (true) {
            std::vector<pollfd> fds = {{.fd = wake_[0], .events = POLLIN, .revents = 0},
                                       {.fd = listener_, .events = POLLIN, .revents = 0}};
            {
                const std::lock_guard lock(mutex_);
                if (change_) std::exchange(change_, {})();
                done_ = asked_;
                done_changed_.notify_all();
                if (stop_) return;
                for (const Pair& pair : pairs_) {
                    for (int fd : {pair.client, pair.broker}) {
                        if (fd >= 0 && !frozen_) fds.push_back({.fd = fd, .events = POLLIN, .revents = 0});
                    }
                }
            }
            ::poll(fds.data(), fds.size(), 1000);
            char bytes[4096];
            while (::read(wake_[0], bytes, sizeof bytes) > 0) {
            }
            if (fds[1].revents & POLLIN) take_connection();
            for (std::size_t k = 2; k < fds.size(); ++k) {
                if (fds[k].revents != 0) forward(fds[k].fd);
            }
        }
    }

    void take_connection() {
        Pair pair;
        pair.client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (pair.client < 0) return;
        pair.broker = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(broker_port_);
        socklen_t size = sizeof address;
        if (::connect(pair.broker, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::getsockname(pair.broker, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            ::close(pair.client);
            ::close(pair.broker);
            return;
        }
        pair.broker_side_port = ntohs(address.sin_port);
        const std::lock_guard lock(mutex_);
        pairs_.push_back(pair);
    }

    // What came on `fd` to the other side; an end on either side ends both,
    // but for a broker's side whose client's side was cut, which ends alone.
    void forward(int fd) {
        const std::lock_guard lock(mutex_);
        for (Pair& pair : pairs_) {
            if (fd != pair.client && fd != pair.broker) continue;
            char bytes[4096];
            const ssize_t got = ::recv(fd, bytes, sizeof bytes, 0);
            const int to = fd == pair.client ? pair.broker : pair.client;
            if (got <= 0) {
                close_side(pair.client);
                close_side(pair.broker);
            } else if (to >= 0) {
                // A closed side is an error here, never a SIGPIPE for the test.
                for (ssize_t sent = 0; sent < got;) {
                    const ssize_t more = ::send(to, bytes + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
                    if (more <= 0) break;
                    sent += more;
                }
            }
            return;
        }
    }

    const int broker_port_;
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    mutable std::mutex mutex_;
    std::condition_variable done_changed_;
    std::function<void()> change_;
    unsigned asked_ = 0;
    unsigned done_ = 0;
    bool stop_ = false;
    bool frozen_ = false;
    std::vector<Pair> pairs_;
    std::thread thread_;  // last: it starts when all above is ready
};

}  // namespace zelk20::test
