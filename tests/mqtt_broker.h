#pragma once

// A real MQTT broker (Debian's mosquitto) for the tests: on 127.0.0.1 with a
// free port and its configuration in a folder of the test's own; and a real
// subscriber (mosquitto_sub) whose messages the test reads.
#include <arpa/inet.h>
#include <pwd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/child_program.h"
#include "tests/sim_fixture.h"

namespace zelk20::test {

// A port no one listens on now, from the system.
inline int free_local_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

inline bool accepts_connections(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return open;
}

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
        : folder_(folder) {
        std::filesystem::create_directories(folder_);
        child_ = std::make_unique<ChildProgram>(
            MOSQUITTO_SUB_PATH,
            std::vector<std::string>{"-h", "127.0.0.1", "-p", std::to_string(broker.port()), "-v", "-q", "1", "-c",
                                     "-i", id, "-t", topic},
            folder_);
    }

    // Every message so far, in the order received.
    std::vector<Message> messages() const {
        std::vector<Message> all;
        for (const std::string& line : lines_of(file_text(folder_ / "stdout"))) {
            const std::size_t space = line.find(' ');
            if (space != std::string::npos) all.push_back({line.substr(0, space), line.substr(space + 1)});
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
    std::unique_ptr<ChildProgram> child_;
};

}  // namespace zelk20::test
