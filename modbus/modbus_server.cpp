#include "modbus/modbus_server.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "modbus/modbus_socket.h"
#include "modbus/register_map.h"

namespace zelk20::modbus {

using Clock = std::chrono::steady_clock;

class ModbusServer::Serving {
public:
    Serving(SocketHandle listening, const DeviceIdentity& identity)
        : listening_(listening),
          maker_(identity.maker),
          product_(identity.product),
          version_(identity.version),
          thread_([this] { run(); }) {}

    ~Serving() {
        stop_ = true;
        thread_.join();
        for (const Client& client : clients_) close_socket(client.socket);
        close_socket(listening_);
    }
    Serving(const Serving&) = delete;
    Serving& operator=(const Serving&) = delete;

    void frame(const StatusValues& values) {
        const Clock::time_point now = Clock::now();
        const std::lock_guard lock(mutex_);
        facts_.latest = values;
        facts_.frames_coming = true;
        ++facts_.frames;
        last_frame_ = now;
    }

    void silent() {
        const std::lock_guard lock(mutex_);
        facts_.frames_coming = false;
    }

    ModbusCounts counts() const { return {.clients_served = served_, .clients_refused = refused_}; }

private:
    struct Client {
        SocketHandle socket = no_socket;
        PendingRequests requests;
        Clock::time_point request_begun{};  // the first byte of the unfinished request
        Clock::time_point last_request{};   // the last whole request, or the connection
        bool gone = false;
    };

    // Each round serves every master at most one request, so that a master
    // that pipelines many holds up the others by one request's work, not by
    // all of its own. A request already in hand is served without waiting.
    void run() {
        std::vector<SocketWait> waits;
        while (!stop_) {
            waits.assign(1, SocketWait{.socket = listening_});
            bool in_hand = false;
            for (const Client& client : clients_) {
                waits.push_back({.socket = client.socket});
                in_hand = in_hand || client.requests.first().kind == RequestCut::Kind::complete;
            }
            wait_readable(waits, in_hand ? std::chrono::milliseconds{0} : modbus_wait_slice);
            const Clock::time_point now = Clock::now();
            for (std::size_t k = 0; k < clients_.size(); ++k) {
                Client& client = clients_[k];
                if (!serve(client, waits[k + 1].ready, now)) client.gone = true;
                const bool stalled = !client.requests.empty() && now - client.request_begun > modbus_stall_limit;
                if (stalled || now - client.last_request > modbus_idle_limit) client.gone = true;
            }
            std::erase_if(clients_, [](const Client& client) {
                if (client.gone) close_socket(client.socket);
                return client.gone;
            });
            if (waits[0].ready) take_new_clients(now);
        }
    }

    void take_new_clients(Clock::time_point now) {
        for (SocketHandle socket = accept_client(listening_); socket != no_socket; socket = accept_client(listening_)) {
            if (clients_.size() >= modbus_most_clients) {
                close_socket(socket);
                ++refused_;
                continue;
            }
            clients_.push_back({.socket = socket, .requests = {}, .last_request = now});
            ++served_;
        }
    }

    // Answers the master's first whole request, taking in what it sent first
    // when none is in hand; false when the master is to be closed: gone,
    // junk, or not taking its answers.
    bool serve(Client& client, bool readable, Clock::time_point now) {
        if (client.requests.first().kind != RequestCut::Kind::complete && readable) {
            const Transfer got = receive_some(client.socket, client.requests.room());
            if (got.kind == Transfer::Kind::would_block) return true;
            if (got.kind != Transfer::Kind::moved) return false;
            if (client.requests.empty()) client.request_begun = now;
            client.requests.received(got.bytes);
        }
        const RequestCut cut = client.requests.first();
        if (cut.kind == RequestCut::Kind::junk) return false;
        if (cut.kind == RequestCut::Kind::incomplete) return true;
        const DeviceIdentity identity{.maker = maker_, .product = product_, .version = version_};
        if (!send_whole(client.socket, answer_request(client.requests.first_request(), image(), identity))) return false;
        client.requests.answered();
        client.last_request = now;
        client.request_begun = now;
        return true;
    }

    // False when the answer did not go out whole: the master's side is full
    // (it reads nothing) or gone.
    static bool send_whole(SocketHandle socket, const std::vector<std::uint8_t>& bytes) {
        const Transfer sent = send_some(socket, bytes);
        return sent.kind == Transfer::Kind::moved && sent.bytes == bytes.size();
    }

    // The images as they are now.
    ModbusImage image() {
        ModbusFacts facts;
        {
            const std::lock_guard lock(mutex_);
            facts = facts_;
            facts.since_last_frame = Clock::now() - last_frame_;
        }
        return modbus_image(facts);
    }

    const SocketHandle listening_;
    const std::string maker_;
    const std::string product_;
    const std::string version_;
    std::vector<Client> clients_;       // the server's thread alone
    std::atomic<std::uint64_t> served_{0};
    std::atomic<std::uint64_t> refused_{0};

    mutable std::mutex mutex_;  // held for a copy of the facts, nothing more
    ModbusFacts facts_;
    Clock::time_point last_frame_{};

    std::atomic<bool> stop_{false};
    std::thread thread_;  // last: it starts when everything above is ready
};

std::unique_ptr<ModbusServer> ModbusServer::start(const ModbusAddress& address, const DeviceIdentity& identity,
                                                  std::string& failure) {
    static const SocketLibrary library;
    if (!library.failure().empty()) {
        failure = library.failure();
        return nullptr;
    }
    const Listening listening = listen_on(address);
    if (listening.socket == no_socket) {
        failure = listening.failure;
        return nullptr;
    }
    return std::unique_ptr<ModbusServer>(new ModbusServer(std::make_unique<Serving>(listening.socket, identity)));
}

ModbusServer::ModbusServer(std::unique_ptr<Serving> serving) : serving_(std::move(serving)) {}
ModbusServer::~ModbusServer() = default;

void ModbusServer::frame(const StatusValues& values) { serving_->frame(values); }
void ModbusServer::silent() { serving_->silent(); }
ModbusCounts ModbusServer::counts() const { return serving_->counts(); }

}  // namespace zelk20::modbus
