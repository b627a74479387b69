#include "modbus/modbus_request.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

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
// The answer: 2B 0E code conformity, more follows, next object id, object
// count; then each object as id, length, value.
inline constexpr std::size_t more_follows_offset = 4;
inline constexpr std::size_t next_object_offset = 5;
inline constexpr std::size_t count_offset = 6;
inline constexpr std::size_t answer_head = 7;
inline constexpr std::size_t object_head = 2;
inline constexpr std::uint8_t more_follows = 0xFF;
// Cut here, one object always fits an answer, so that a stream moves on.
inline constexpr std::size_t longest_value = mbap::longest_pdu - answer_head - object_head;
}  // namespace identification

// A read asks for function, start address (2) and quantity (2), and is
// answered with function, byte count and the values.
namespace read {
inline constexpr std::size_t request_size = 5;
inline constexpr std::size_t start_offset = 1;
inline constexpr std::size_t quantity_offset = 3;
inline constexpr std::size_t answer_head = 2;
}  // namespace read

std::uint16_t word_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

// What a read function may ask for at once, and how much the image behind it holds.
struct ReadTable {
    std::size_t most;
    std::size_t size;
    bool bits;
};
std::optional<ReadTable> read_table(std::uint8_t code) {
    switch (code) {
    case function::read_coils:
    case function::read_discrete_inputs: return ReadTable{.most = read_limit::most_bits, .size = inputs::count, .bits = true};
    case function::read_holding_registers:
    case function::read_input_registers:
        return ReadTable{.most = read_limit::most_registers, .size = registers::count, .bits = false};
    default: return std::nullopt;
    }
}

RequestAction refused(std::uint8_t code) { return {.kind = RequestAction::Kind::refuse, .exception = code}; }

// The answer to a read request_action has taken.
std::vector<std::uint8_t> read_answer(std::span<const std::uint8_t> pdu, const ReadTable& table, const ModbusImage& image) {
    const std::size_t start = word_at(pdu, read::start_offset);
    const std::size_t quantity = word_at(pdu, read::quantity_offset);
    const std::size_t byte_count = table.bits ? (quantity + 7) / 8 : 2 * quantity;
    std::vector<std::uint8_t> answer(read::answer_head + byte_count, 0);
    answer[0] = pdu[0];
    answer[1] = static_cast<std::uint8_t>(byte_count);
    const std::span<std::uint8_t> values = std::span(answer).subspan(read::answer_head);
    for (std::size_t k = 0; k < quantity; ++k) {
        if (table.bits) {
            if (image.inputs[start + k]) values[k / 8] |= static_cast<std::uint8_t>(1U << (k % 8));
        } else {
            values[2 * k] = static_cast<std::uint8_t>(image.registers[start + k] >> 8);
            values[2 * k + 1] = static_cast<std::uint8_t>(image.registers[start + k]);
        }
    }
    return answer;
}

}  // namespace

RequestCut cut_request(std::span<const std::uint8_t> received) {
    if (received.size() < mbap::header_size) {
        // The protocol id tells junk as soon as it is in.
        if (received.size() >= mbap::protocol_offset + 2 && word_at(received, mbap::protocol_offset) != 0) {
            return {.kind = RequestCut::Kind::junk};
        }
        return {};
    }
    const std::size_t length = word_at(received, mbap::length_offset);
    if (word_at(received, mbap::protocol_offset) != 0 || length < mbap::shortest_length || length > mbap::longest_length) {
        return {.kind = RequestCut::Kind::junk};
    }
    const std::size_t size = mbap::header_size - 1 + length;
    if (received.size() < size) return {};
    return {.kind = RequestCut::Kind::complete, .size = size};
}

void PendingRequests::received(std::size_t bytes) {
    used_ = std::min(used_ + bytes, bytes_.size());
    first_ = cut_request(std::span(bytes_).first(used_));
}

std::span<const std::uint8_t> PendingRequests::first_request() const {
    if (first_.kind != RequestCut::Kind::complete) return {};
    return std::span(bytes_).first(first_.size);
}

void PendingRequests::answered() {
    if (first_.kind != RequestCut::Kind::complete) return;
    std::memmove(bytes_.data(), bytes_.data() + first_.size, used_ - first_.size);
    used_ -= first_.size;
    first_ = cut_request(std::span(bytes_).first(used_));
}

RequestAction request_action(std::span<const std::uint8_t> pdu) {
    if (pdu.empty()) return refused(exception::illegal_function);
    if (const std::optional<ReadTable> table = read_table(pdu[0])) {
        if (pdu.size() != read::request_size) return refused(exception::illegal_data_value);
        // Checked in the protocol's order: the quantity, then where it ends.
        const std::size_t start = word_at(pdu, read::start_offset);
        const std::size_t quantity = word_at(pdu, read::quantity_offset);
        if (quantity < 1 || quantity > table->most) return refused(exception::illegal_data_value);
        if (start + quantity > table->size) return refused(exception::illegal_data_address);
        return {.kind = RequestAction::Kind::read};
    }
    if (pdu[0] == function::encapsulated_interface && pdu.size() >= 2 && pdu[1] == identification::mei_type) {
        return {.kind = RequestAction::Kind::identification};
    }
    return refused(exception::illegal_function);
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
                                        identification::conformity, 0x00, 0x00, 0x00};
    std::uint8_t count = 0;
    for (std::uint8_t id = first; id <= last; ++id) {
        const std::string_view value = values[id].substr(0, identification::longest_value);
        if (count > 0 && answer.size() + identification::object_head + value.size() > mbap::longest_pdu) {
            // The rest from this object on, when the master asks for it.
            answer[identification::more_follows_offset] = identification::more_follows;
            answer[identification::next_object_offset] = id;
            break;
        }
        answer.push_back(id);
        answer.push_back(static_cast<std::uint8_t>(value.size()));
        answer.insert(answer.end(), value.begin(), value.end());
        ++count;
    }
    answer[identification::count_offset] = count;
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

std::vector<std::uint8_t> answer_pdu(std::span<const std::uint8_t> pdu, const ModbusImage& image,
                                     const DeviceIdentity& identity) {
    const RequestAction action = request_action(pdu);
    switch (action.kind) {
    case RequestAction::Kind::read: return read_answer(pdu, *read_table(pdu[0]), image);
    case RequestAction::Kind::identification: return device_identification_answer(pdu, identity);
    case RequestAction::Kind::refuse: break;
    }
    return exception_answer(pdu, action.exception);
}

std::vector<std::uint8_t> answer_request(std::span<const std::uint8_t> request, const ModbusImage& image,
                                         const DeviceIdentity& identity) {
    return tcp_answer(request, answer_pdu(request.subspan(mbap::header_size), image, identity));
}

}  // namespace zelk20::modbus
