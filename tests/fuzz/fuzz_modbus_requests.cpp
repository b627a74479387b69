// Fuzzes the Modbus server's request path as a master reaches it: a byte
// stream cut into pieces as the network would, taken in by PendingRequests
// and every whole request answered by answer_request, as the server does.
// Where each request ends is worked out here from the MBAP header alone, so
// that a request lost, answered twice or cut in the wrong place is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "modbus/modbus_request.h"
#include "modbus/register_map.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace zelk20::modbus;

std::size_t word_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::size_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

// Every register and input told apart from its neighbours.
ModbusImage distinct_image() {
    ModbusImage image;
    for (std::size_t k = 0; k < image.registers.size(); ++k) image.registers[k] = static_cast<std::uint16_t>(0xA500 + 3 * k);
    for (std::size_t k = 0; k < image.inputs.size(); ++k) image.inputs[k] = k % 3 != 1;
    return image;
}

// The whole requests in `stream`, and whether what follows them is no Modbus TCP.
struct Expected {
    std::vector<std::span<const std::uint8_t>> requests;
    bool junk = false;
};
Expected expected_requests(std::span<const std::uint8_t> stream) {
    Expected expected;
    while (true) {
        if (stream.size() >= 4 && word_at(stream, 2) != 0) {
            expected.junk = true;
            return expected;
        }
        if (stream.size() < 7) return expected;
        const std::size_t length = word_at(stream, 4);
        if (length < 2 || length > 254) {
            expected.junk = true;
            return expected;
        }
        if (stream.size() < 6 + length) return expected;
        expected.requests.push_back(stream.first(6 + length));
        stream = stream.subspan(6 + length);
    }
}

// One answer against its request: the MBAP header, the length limit, and
// for reads what the protocol says they are owed.
void check_answer(std::span<const std::uint8_t> request, std::span<const std::uint8_t> answer, const ModbusImage& image) {
    FUZZ_CHECK(answer.size() >= 9 && answer.size() <= 260);
    FUZZ_CHECK(answer[0] == request[0] && answer[1] == request[1]);
    FUZZ_CHECK(answer[2] == 0 && answer[3] == 0);
    FUZZ_CHECK(word_at(answer, 4) == answer.size() - 6);
    FUZZ_CHECK(answer[6] == request[6]);
    const std::span<const std::uint8_t> asked = request.subspan(7);
    const std::span<const std::uint8_t> pdu = answer.subspan(7);
    const std::uint8_t code = asked[0];
    if (code >= 0x80) {
        // No function has such a code: illegal, whatever it looks like.
        FUZZ_CHECK(pdu.size() == 2 && pdu[0] == code && pdu[1] == 0x01);
        return;
    }
    FUZZ_CHECK(pdu[0] == code || pdu[0] == (code | 0x80));
    if (pdu[0] != code) FUZZ_CHECK(pdu.size() == 2 && pdu[1] >= 1 && pdu[1] <= 3);
    const bool bits = code == 0x01 || code == 0x02;
    const bool registers = code == 0x03 || code == 0x04;
    if (!bits && !registers) {
        // Only Read Device Identification is answered beside the reads.
        if (pdu[0] == code) FUZZ_CHECK(code == 0x2B && asked.size() == 4 && asked[1] == 0x0E);
        else if (code != 0x2B || asked.size() < 2 || asked[1] != 0x0E) FUZZ_CHECK(pdu[1] == 0x01);
        return;
    }
    const std::size_t most = bits ? 2000 : 125;
    const std::size_t size = bits ? image.inputs.size() : image.registers.size();
    if (asked.size() != 5) {
        FUZZ_CHECK(pdu[0] == (code | 0x80) && pdu[1] == 0x03);
        return;
    }
    const std::size_t start = word_at(asked, 1);
    const std::size_t quantity = word_at(asked, 3);
    if (quantity < 1 || quantity > most) {
        FUZZ_CHECK(pdu[0] == (code | 0x80) && pdu[1] == 0x03);
        return;
    }
    if (start + quantity > size) {
        FUZZ_CHECK(pdu[0] == (code | 0x80) && pdu[1] == 0x02);
        return;
    }
    FUZZ_CHECK(pdu[0] == code);
    const std::size_t byte_count = bits ? (quantity + 7) / 8 : 2 * quantity;
    FUZZ_CHECK(pdu.size() == 2 + byte_count && pdu[1] == byte_count);
    for (std::size_t k = 0; k < quantity; ++k) {
        if (bits) {
            FUZZ_CHECK(((pdu[2 + k / 8] >> (k % 8)) & 1) == (image.inputs[start + k] ? 1 : 0));
        } else {
            FUZZ_CHECK(word_at(pdu, 2 + 2 * k) == image.registers[start + k]);
        }
    }
    // The bits past the quantity in the last byte are zero.
    if (bits && quantity % 8 != 0) FUZZ_CHECK((pdu.back() >> (quantity % 8)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first two bytes set the sizes of the pieces the stream arrives in, by turns.
    const std::size_t pieces[2] = {1 + data[0] % 67u, 1 + data[1] % 271u};
    const std::span<const std::uint8_t> stream(data + 2, size - 2);
    static const ModbusImage image = distinct_image();
    // Long enough that a stream of the three objects needs two answers.
    static const std::string product(120, 'P');
    static const std::string version(120, 'V');
    const DeviceIdentity identity{.maker = "KORVA Elektronik GmbH", .product = product, .version = version};

    const Expected expected = expected_requests(stream);
    PendingRequests pending;
    std::size_t answered = 0;
    bool closed = false;
    for (std::size_t at = 0, turn = 0; at < stream.size() && !closed; ++turn) {
        std::span<const std::uint8_t> piece = stream.subspan(at, std::min(pieces[turn % 2], stream.size() - at));
        at += piece.size();
        while (!piece.empty() && !closed) {
            const std::span<std::uint8_t> room = pending.room();
            FUZZ_CHECK(!room.empty());
            const std::size_t n = std::min(room.size(), piece.size());
            std::copy_n(piece.begin(), n, room.begin());
            pending.received(n);
            piece = piece.subspan(n);
            while (pending.first().kind == RequestCut::Kind::complete) {
                const std::span<const std::uint8_t> request = pending.first_request();
                FUZZ_CHECK(answered < expected.requests.size());
                FUZZ_CHECK(std::ranges::equal(request, expected.requests[answered]));
                check_answer(request, answer_request(request, image, identity), image);
                pending.answered();
                ++answered;
            }
            closed = pending.first().kind == RequestCut::Kind::junk;
        }
    }
    // Every whole request answered once; junk closes, and only junk.
    FUZZ_CHECK(answered == expected.requests.size());
    FUZZ_CHECK(closed == expected.junk);
    return 0;
}
