#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "link/status_frame.h"
#include "modbus/modbus_address.h"
#include "modbus/modbus_request.h"

// zelk20ctl monitor --modbus: a read-only Modbus TCP server for PLCs and
// SCADA on a thread of its own. The serial side only stores what a frame or
// the watchdog said; every master is served from a copy of that, so that a
// master that stalls, floods, sends junk or never reads its answers never
// delays the serial reading or the other masters.
namespace zelk20::modbus {

// Masters served at once; one more is closed as soon as it connects.
inline constexpr std::size_t modbus_most_clients = 16;
// A request begun and not finished within this is a stalled master: closed.
inline constexpr std::chrono::seconds modbus_stall_limit{5};
// A master that asks nothing for this long is closed, so that one gone
// without a word (a pulled cable) frees its place. Masters poll far more often.
inline constexpr std::chrono::seconds modbus_idle_limit{60};
// How long the server's thread waits for a master before it looks again for
// the end of the run and for stalled masters.
inline constexpr std::chrono::milliseconds modbus_wait_slice{200};

struct ModbusCounts {
    std::uint64_t clients_served = 0;
    std::uint64_t clients_refused = 0;  // over modbus_most_clients at once
};

class ModbusServer {
public:
    // Binds `address` and starts serving. Nothing, with the system's reason
    // in `failure`, when the address cannot be had.
    static std::unique_ptr<ModbusServer> start(const ModbusAddress& address, const DeviceIdentity& identity,
                                               std::string& failure);
    // Stops the thread (within modbus_wait_slice) and closes every connection.
    ~ModbusServer();
    ModbusServer(const ModbusServer&) = delete;
    ModbusServer& operator=(const ModbusServer&) = delete;

    // An accepted frame's numbers; returns at once.
    void frame(const StatusValues& values);
    // The watchdog found a silent second.
    void silent();

    ModbusCounts counts() const;

private:
    class Serving;
    explicit ModbusServer(std::unique_ptr<Serving> serving);
    std::unique_ptr<Serving> serving_;
};

}  // namespace zelk20::modbus
