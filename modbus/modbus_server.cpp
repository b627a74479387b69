#include "modbus/modbus_server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <modbus.h>

#include "modbus/modbus_socket.h"
#include "modbus/register_map.h"

namespace zelk20::modbus {

using Clock = std::chrono::steady_clock;

class ModbusServer::Serving {
public:
    Serving(SocketHandle listening, const DeviceIdentity& identity, modbus_t* context, modbus_mapping_t* mapping)
        : listening_(listening),
          maker_(identity.maker),
          product_(identity.product),
          version_(identity.version),
          context_(context),
          mapping_(mapping),
          thread_([this] { run(); }) {}

    ~Serving() {
        stop_ = true;
        thread_.join();
        for (const Client& client : clients_) close_socket(client.socket);
        close_socket(listening_);
        modbus_mapping_free(mapping_);
        modbus_free(context_);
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
        std::array<std::uint8_t, mbap::longest_request> received{};
        std::size_t used = 0;
        Clock::time_point request_begun{};  // the first byte of the unfinished request
        Clock::time_point last_request{};   // the last whole request, or the connection
        bool gone = false;
    };

    void run() {
        std::vector<SocketWait> waits;
        while (!stop_) {
            waits.assign(1, SocketWait{.socket = listening_});
            for (const Client& client : clients_) waits.push_back({.socket = client.socket});
            wait_readable(waits, modbus_wait_slice);
            const Clock::time_point now = Clock::now();
            for (std::size_t k = 0; k < clients_.size(); ++k) {
                Client& client = clients_[k];
                if (waits[k + 1].ready && !serve(client, now)) client.gone = true;
                const bool stalled = client.used > 0 && now - client.request_begun > modbus_stall_limit;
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
            clients_.push_back({.socket = socket, .last_request = now});
            ++served_;
        }
    }

    // Takes what the master sent and answers each whole request; false when
    // the master is to be closed: gone, junk, or not taking its answers.
    bool serve(Client& client, Clock::time_point now) {
        const Transfer got = receive_some(client.socket, std::span(client.received).subspan(client.used));
        if (got.kind == Transfer::Kind::would_block) return true;
        if (got.kind != Transfer::Kind::moved) return false;
        if (client.used == 0) client.request_begun = now;
        client.used += got.bytes;
        while (true) {
            const RequestCut cut = cut_request(std::span(client.received).first(client.used));
            if (cut.kind == RequestCut::Kind::junk) return false;
            if (cut.kind == RequestCut::Kind::incomplete) return true;
            if (!answer(client.socket, std::span(client.received).first(cut.size))) return false;
            client.last_request = now;
            std::memmove(client.received.data(), client.received.data() + cut.size, client.used - cut.size);
            client.used -= cut.size;
            client.request_begun = now;
        }
    }

    // False when the answer did not go out whole: the master's side is full
    // (it reads nothing) or gone.
    bool answer(SocketHandle socket, std::span<const std::uint8_t> request) {
        const std::span<const std::uint8_t> pdu = request.subspan(mbap::header_size);
        const RequestAction action = request_action(pdu);
        switch (action.kind) {
        case RequestAction::Kind::read:
            fill_mapping();
            modbus_set_socket(context_, static_cast<int>(socket));
            return modbus_reply(context_, request.data(), static_cast<int>(request.size()), mapping_) > 0;
        case RequestAction::Kind::identification:
            return send_whole(socket, tcp_answer(request, device_identification_answer(
                                                              pdu, {.maker = maker_, .product = product_, .version = version_})));
        case RequestAction::Kind::refuse: return send_whole(socket, tcp_answer(request, exception_answer(pdu, action.exception)));
        }
        return false;
    }

    static bool send_whole(SocketHandle socket, const std::vector<std::uint8_t>& bytes) {
        const Transfer sent = send_some(socket, bytes);
        return sent.kind == Transfer::Kind::moved && sent.bytes == bytes.size();
    }

    // The images as they are now, into the tables libmodbus answers from.
    void fill_mapping() {
        ModbusFacts facts;
        {
            const std::lock_guard lock(mutex_);
            facts = facts_;
            facts.since_last_frame = Clock::now() - last_frame_;
        }
        const ModbusImage image = modbus_image(facts);
        for (std::size_t k = 0; k < registers::count; ++k) {
            mapping_->tab_input_registers[k] = image.registers[k];
            mapping_->tab_registers[k] = image.registers[k];
        }
        for (std::size_t k = 0; k < inputs::count; ++k) {
            mapping_->tab_input_bits[k] = image.inputs[k] ? 1 : 0;
            mapping_->tab_bits[k] = image.inputs[k] ? 1 : 0;
        }
    }

    const SocketHandle listening_;
    const std::string maker_;
    const std::string product_;
    const std::string version_;
    modbus_t* const context_;           // libmodbus answers reads; used by the server's thread alone
    modbus_mapping_t* const mapping_;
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
    const Listening listening = listen_on(address, static_cast<int>(modbus_most_clients));
    if (listening.socket == no_socket) {
        failure = listening.failure;
        return nullptr;
    }
    // The context only builds and sends answers on the masters' sockets:
    // it never connects, so its address is never used.
    modbus_t* context = modbus_new_tcp("127.0.0.1", address.port);
    modbus_mapping_t* mapping = modbus_mapping_new_start_address(0, inputs::count, 0, inputs::count, 0, registers::count,
                                                                 0, registers::count);
    if (!context || !mapping) {
        failure = std::strerror(errno);
        if (context) modbus_free(context);
        if (mapping) modbus_mapping_free(mapping);
        close_socket(listening.socket);
        return nullptr;
    }
    return std::unique_ptr<ModbusServer>(
        new ModbusServer(std::make_unique<Serving>(listening.socket, identity, context, mapping)));
}

ModbusServer::ModbusServer(std::unique_ptr<Serving> serving) : serving_(std::move(serving)) {}
ModbusServer::~ModbusServer() = default;

void ModbusServer::frame(const StatusValues& values) { serving_->frame(values); }
void ModbusServer::silent() { serving_->silent(); }
ModbusCounts ModbusServer::counts() const { return serving_->counts(); }

}  // namespace zelk20::modbus
