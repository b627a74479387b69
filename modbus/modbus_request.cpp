#include "modbus/modbus_request.h"

#include <algorithm>
#include <array>

namespace zelk20::modbus {

namespace {

// Read Device Identification: MEI type, the access codes and the basic objects.
namespace identification {
inline constexpr std::uint8_t mei_type = 0x0E;
inline constexpr std::size_t request_size = 4;  // 2B 0E code object
inline constexpr std::uint8_t basic_stream = 0x01;
inline constexpr std::uint8_t single_object = 0x04;
// Basic identification, as a stream and object by object.
inline constexpr std::uint8_t conformity = 0x81;
inline constexpr std::uint8_t basic_objects = 3;  // maker, product code, version
}  // namespace identification

// A read asks for function, start address (2) and quantity (2).
inline constexpr std::size_t read_request_size = 5;

std::uint16_t word_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

}  // namespace

RequestCut cut_request(std::span<const std::uint8_t> received) {
    if (received.size() < mbap::header_size) {
        // The protocol id tells junk as soon as it is in.
        if (received.size() >= 4 && word_at(received, 2) != 0) return {.kind = RequestCut::Kind::junk};
        return {};
    }
    const std::size_t length = word_at(received, mbap::length_offset);
    if (word_at(received, 2) != 0 || length < mbap::shortest_length || length > mbap::longest_length) {
        return {.kind = RequestCut::Kind::junk};
    }
    const std::size_t size = mbap::header_size - 1 + length;
    if (received.size() < size) return {};
    return {.kind = RequestCut::Kind::complete, .size = size};
}

RequestAction request_action(std::span<const std::uint8_t> pdu) {
    if (pdu.empty()) return {.kind = RequestAction::Kind::refuse, .exception = exception::illegal_function};
    switch (pdu[0]) {
    case function::read_coils:
    case function::read_discrete_inputs:
    case function::read_holding_registers:
    case function::read_input_registers:
        if (pdu.size() != read_request_size) {
            return {.kind = RequestAction::Kind::refuse, .exception = exception::illegal_data_value};
        }
        return {.kind = RequestAction::Kind::read};
    case function::encapsulated_interface:
        if (pdu.size() >= 2 && pdu[1] == identification::mei_type) return {.kind = RequestAction::Kind::identification};
        break;
    default: break;
    }
    return {.kind = RequestAction::Kind::refuse, .exception = exception::illegal_function};
}

std::vector<std::uint8_t> exception_answer(std::span<const std::uint8_t> pdu, std::uint8_t code) {
    const std::uint8_t code_of_function = pdu.empty() ? 0 : pdu[0];
    return {static_cast<std::uint8_t>(code_of_function | function::exception_flag), code};
}

std::vector<std::uint8_t> device_identification_answer(std::span<const std::uint8_t> pdu,
                                                       const DeviceIdentity& identity) {
    if (pdu.size() != identification::request_size || pdu[1] != identification::mei_type) {
        return exception_answer(pdu, exception::illegal_data_value);
    }
    const std::uint8_t code = pdu[2];
    const std::uint8_t object = pdu[3];
    if (code < identification::basic_stream || code > identification::single_object) {
        return exception_answer(pdu, exception::illegal_data_value);
    }
    const std::array<std::string_view, identification::basic_objects> values = {identity.maker, identity.product,
                                                                                 identity.version};
    std::uint8_t first = object;
    std::uint8_t last = identification::basic_objects - 1;
    if (code == identification::single_object) {
        if (object >= identification::basic_objects) return exception_answer(pdu, exception::illegal_data_address);
        last = object;
    } else if (object >= identification::basic_objects) {
        first = 0;
    }
    std::vector<std::uint8_t> answer = {function::encapsulated_interface, identification::mei_type, code,
                                        identification::conformity,
                                        0x00,  // no more follows: the basic objects fit one answer
                                        0x00,  // next object id, none
                                        static_cast<std::uint8_t>(last - first + 1)};
    for (std::uint8_t id = first; id <= last; ++id) {
        // An object is at most 255 bytes; ours are short names, cut there all the same.
        const std::string_view value = values[id].substr(0, 255);
        answer.push_back(id);
        answer.push_back(static_cast<std::uint8_t>(value.size()));
        answer.insert(answer.end(), value.begin(), value.end());
    }
    return answer;
}

std::vector<std::uint8_t> tcp_answer(std::span<const std::uint8_t> request, std::span<const std::uint8_t> pdu) {
    const std::size_t length = pdu.size() + 1;
    std::vector<std::uint8_t> answer(mbap::header_size + pdu.size());
    answer[0] = request[0];
    answer[1] = request[1];
    answer[mbap::length_offset] = static_cast<std::uint8_t>(length >> 8);
    answer[mbap::length_offset + 1] = static_cast<std::uint8_t>(length);
    answer[mbap::unit_offset] = request[mbap::unit_offset];
    std::copy(pdu.begin(), pdu.end(), answer.begin() + mbap::header_size);
    return answer;
}

}  // namespace zelk20::modbus
