#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Where the Modbus server listens: [ADDR:]PORT. ADDR is an IPv4 address
// (0.0.0.0 for every interface) or an IPv6 address in brackets ([::1]);
// 127.0.0.1 when not given, so that nothing outside the computer reaches a
// server nobody asked to open. Literal addresses only: a host name would
// ask a name server, and a plant names the interface to its PLC network.
namespace zelk20::modbus {

inline constexpr std::string_view default_modbus_host = "127.0.0.1";

struct ModbusAddress {
    std::string host;  // the literal, without brackets
    std::uint16_t port = 0;
    bool ipv6 = false;
    friend bool operator==(const ModbusAddress&, const ModbusAddress&) = default;
};

// The address `text` gives; none when it is not [ADDR:]PORT as above, with a port from 1 to 65535.
std::optional<ModbusAddress> parse_modbus_address(std::string_view text);

// The address as the user writes it: 127.0.0.1:502, [::1]:502.
std::string modbus_place(const ModbusAddress& address);

}  // namespace zelk20::modbus
