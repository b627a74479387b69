#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "modbus/register_map.h"

// Modbus TCP requests as the server takes them: where one ends in the bytes
// a master sent, the checks every request passes (function, address,
// quantity, length) and every answer, reads and exceptions alike, built
// here. Pure functions over bytes, no sockets: nothing a master sends makes
// the server wait, read on or drop what came after it.
namespace zelk20::modbus {

// The MBAP header: transaction id (2), protocol id (2, always 0), length
// (2: the unit id and the PDU), unit id (1).
namespace mbap {
inline constexpr std::size_t header_size = 7;
inline constexpr std::size_t protocol_offset = 2;
inline constexpr std::size_t length_offset = 4;
inline constexpr std::size_t unit_offset = 6;
inline constexpr std::size_t shortest_length = 2;    // unit id and a function code
inline constexpr std::size_t longest_length = 254;   // unit id and the longest PDU
inline constexpr std::size_t longest_pdu = longest_length - 1;  // 253
inline constexpr std::size_t longest_request = header_size - 1 + longest_length;  // 260
inline constexpr std::size_t longest_answer = longest_request;                    // the same limit both ways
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

// The most one read may ask for: what the longest answer PDU carries back.
namespace read_limit {
inline constexpr std::size_t most_bits = 2000;      // 01, 02
inline constexpr std::size_t most_registers = 125;  // 03, 04
}  // namespace read_limit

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

// What one master has sent and not had answered yet, in the order it came.
// It holds the longest request and no more: a master that sends on without
// reading its answers waits in its own connection, not in our memory.
class PendingRequests {
public:
    // Where the next bytes received go. Never empty while first() is
    // incomplete: 260 bytes always hold a whole request or junk.
    std::span<std::uint8_t> room() { return std::span(bytes_).subspan(used_); }
    // `bytes` more have landed in room().
    void received(std::size_t bytes);
    // What the bytes held begin with.
    RequestCut first() const { return first_; }
    // The first request, once first() is complete (empty before).
    std::span<const std::uint8_t> first_request() const;
    // Drops the first request, answered; nothing while it is not complete.
    void answered();
    bool empty() const { return used_ == 0; }

private:
    std::array<std::uint8_t, mbap::longest_request> bytes_{};
    std::size_t used_ = 0;
    RequestCut first_;
};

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
// A read of coils or discrete inputs (the input image) or of holding or
// input registers (the register image) is answered when its PDU is five
// bytes and it asks for 1 to 2000 bits or 1 to 125 registers (else
// exception 03) within the image (else exception 02). Every other
// function, writes among them, is illegal here (exception 01): the monitor
// only listens to the module.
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
// exception 03. Objects that do not fit one PDU follow in the next ("more
// follows" and the next object's id), a value longer than one PDU holds is cut.
std::vector<std::uint8_t> device_identification_answer(std::span<const std::uint8_t> pdu,
                                                       const DeviceIdentity& identity);

// The exception answer PDU to a request PDU.
std::vector<std::uint8_t> exception_answer(std::span<const std::uint8_t> pdu, std::uint8_t code);

// A whole Modbus TCP answer: the request's transaction and unit id around `pdu`.
std::vector<std::uint8_t> tcp_answer(std::span<const std::uint8_t> request, std::span<const std::uint8_t> pdu);

// The answer PDU to a request PDU, as request_action decides: the values
// asked for from `image` (bits first address in the lowest bit, registers
// high byte first), the identification, or the exception.
std::vector<std::uint8_t> answer_pdu(std::span<const std::uint8_t> pdu, const ModbusImage& image,
                                     const DeviceIdentity& identity);

// The whole answer to a whole request (as cut_request cuts it), never
// longer than mbap::longest_answer.
std::vector<std::uint8_t> answer_request(std::span<const std::uint8_t> request, const ModbusImage& image,
                                         const DeviceIdentity& identity);

}  // namespace zelk20::modbus
