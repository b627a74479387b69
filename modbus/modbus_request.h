#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Modbus TCP requests as the server takes them: where one ends in the bytes
// a master sent, what the server does with it, and the answers it builds
// itself. Pure functions over bytes, no sockets.
namespace zelk20::modbus {

// The MBAP header: transaction id (2), protocol id (2, always 0), length
// (2: the unit id and the PDU), unit id (1).
namespace mbap {
inline constexpr std::size_t header_size = 7;
inline constexpr std::size_t length_offset = 4;
inline constexpr std::size_t unit_offset = 6;
inline constexpr std::size_t shortest_length = 2;    // unit id and a function code
inline constexpr std::size_t longest_length = 254;   // unit id and the longest PDU (253)
inline constexpr std::size_t longest_request = header_size - 1 + longest_length;  // 260
}  // namespace mbap

namespace function {
inline constexpr std::uint8_t read_coils = 0x01;
inline constexpr std::uint8_t read_discrete_inputs = 0x02;
inline constexpr std::uint8_t read_holding_registers = 0x03;
inline constexpr std::uint8_t read_input_registers = 0x04;
inline constexpr std::uint8_t encapsulated_interface = 0x2B;  // with MEI 0x0E: Read Device Identification
inline constexpr std::uint8_t exception_flag = 0x80;
}  // namespace function

namespace exception {
inline constexpr std::uint8_t illegal_function = 0x01;
inline constexpr std::uint8_t illegal_data_address = 0x02;
inline constexpr std::uint8_t illegal_data_value = 0x03;
}  // namespace exception

// What the bytes received so far from a master begin with.
struct RequestCut {
    enum class Kind : std::uint8_t {
        incomplete,  // a request has begun and is not whole yet (or nothing came)
        complete,    // `size` bytes make one request
        junk,        // no Modbus TCP: a protocol id other than 0 or a length out of range
    };
    Kind kind = Kind::incomplete;
    std::size_t size = 0;
};
RequestCut cut_request(std::span<const std::uint8_t> received);

// What the server does with a whole request.
struct RequestAction {
    enum class Kind : std::uint8_t {
        read,            // functions 01 to 04, well formed: answered from the images
        identification, // Read Device Identification
        refuse,          // answered with `exception`
    };
    Kind kind = Kind::refuse;
    std::uint8_t exception = 0;
};
// Reads of coils, discrete inputs, holding and input registers go to the
// images (an address past them is refused there); every other function,
// writes among them, is illegal here: the monitor only listens to the module.
RequestAction request_action(std::span<const std::uint8_t> pdu);

// The identity Read Device Identification tells (basic objects 0 to 2).
struct DeviceIdentity {
    std::string_view maker;
    std::string_view product;
    std::string_view version;
};

// The answer PDU to a Read Device Identification request PDU (2B 0E code
// object): the basic objects as a stream (codes 01 to 03; the regular and
// extended categories hold nothing more here) or one object (code 04). An
// object id past the basic ones restarts a stream at object 0 and is
// refused with exception 02 for a single object; a malformed request gets
// exception 03.
std::vector<std::uint8_t> device_identification_answer(std::span<const std::uint8_t> pdu,
                                                       const DeviceIdentity& identity);

// The exception answer PDU to a request PDU.
std::vector<std::uint8_t> exception_answer(std::span<const std::uint8_t> pdu, std::uint8_t code);

// A whole Modbus TCP answer: the request's transaction and unit id around `pdu`.
std::vector<std::uint8_t> tcp_answer(std::span<const std::uint8_t> request, std::span<const std::uint8_t> pdu);

}  // namespace zelk20::modbus
