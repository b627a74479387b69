// The Modbus server's pure parts: the register and input images, where a
// request ends, what is done with it, the answers, Read Device
// Identification, and the address a user gives. Every expected byte is
// written out by hand, from the protocol's own layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "modbus/modbus_address.h"
#include "modbus/modbus_request.h"
#include "modbus/register_map.h"

namespace zelk20::modbus {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Joins the byte vectors in the order given, so expected answers and request streams can be built
// from a fixed head and a generated tail.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}
using Registers = std::array<std::uint16_t, registers::count>;
using Inputs = std::array<bool, inputs::count>;

// A full set of values as the monitor might report them. The twelve measured values and six
// thresholds reappear unchanged as registers 0 to 17 in every image built from them, so each case
// only varies the alarm byte and the link facts.
const StatusValues typical = {.alarm = 0x00,
                              .measured_hundredths = {2412, 2398, 2380, 235, 185, 420, 2390, 2375, 2360, 250, 199, 447},
                              .threshold_tenths = {204, 203, 202, 200, 150, 35}};

// Copies the typical values and replaces only the alarm byte, so images built from them differ
// only in register 18 and the alarm inputs.
StatusValues with_alarm(std::uint8_t alarm) {
    StatusValues values = typical;
    values.alarm = alarm;
    return values;
}

// The expected images give the layout. Registers 0 to 17 hold the frame's values, 18 the alarm
// byte, 19 is 1 while frames come, 20 is the frame count modulo 65536, and 21 is the age in whole
// seconds. Inputs 0 to 7 mirror alarm bits 0 to 7, except bit 6, which never has an input, and
// input 8 is set while frames come. For 0x85, bits 0, 2 and 7 give inputs 0, 2 and 7.
TEST(RegisterMap, ImagesOfWhatTheMonitorKnows) {
    struct Case {
        const char* name;
        ModbusFacts facts;
        Registers registers;
        Inputs inputs;
    };
    // Ages below a second read as 0, since 150 ms and 999 ms both give 0, and 2500 ms gives 2, so
    // the age is rounded down. 100000 s is past 65535 and is held there, while 65541 frames wrap
    // to 5.
    const Case cases[] = {
        {"before the first frame: the frame's registers 0xFFFF, no age",
         {},
         {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
          0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0xFFFF},
         {}},
        {"frames coming, no alarm",
         {.latest = typical, .frames_coming = true, .frames = 7, .since_last_frame = 150ms},
         {2412, 2398, 2380, 235, 185, 420, 2390, 2375, 2360, 250, 199, 447, 204, 203, 202, 200, 150, 35, 0, 1, 7, 0},
         {false, false, false, false, false, false, false, false, true}},
        {"alarm 0x85: In1 and Out power-good, hardware fault",
         {.latest = with_alarm(0x85), .frames_coming = true, .frames = 1, .since_last_frame = 0ms},
         {2412, 2398, 2380, 235, 185, 420, 2390, 2375, 2360, 250, 199, 447, 204, 203, 202, 200, 150, 35, 0x85, 1, 1, 0},
         {true, false, true, false, false, false, false, true, true}},
        {"alarm 0x40 alone: the register has it, no input",
         {.latest = with_alarm(0x40), .frames_coming = true, .frames = 2, .since_last_frame = 0ms},
         {2412, 2398, 2380, 235, 185, 420, 2390, 2375, 2360, 250, 199, 447, 204, 203, 202, 200, 150, 35, 0x40, 1, 2, 0},
         {false, false, false, false, false, false, false, false, true}},
        {"alarm 0xFF: every input but bit 6",
         {.latest = with_alarm(0xFF), .frames_coming = true, .frames = 3, .since_last_frame = 999ms},
         {2412, 2398, 2380, 235, 185, 420, 2390, 2375, 2360, 250, 199, 447, 204, 203, 202, 200, 150, 35, 0xFF, 1, 3, 0},
         {true, true, true, true, true, true, false, true, true}},
        {"silent: the last values kept, the link down, their age in seconds",
         {.latest = with_alarm(0x08), .frames_coming = false, .frames = 40, .since_last_frame = 2500ms},
         {2412, 2398, 2380, 235, 185, 420, 2390, 2375, 2360, 250, 199, 447, 204, 203, 202, 200, 150, 35, 0x08, 0, 40, 2},
         {false, false, false, true, false, false, false, false, false}},
        {"the frame count wraps at 65536, the age stops at 65535",
         {.latest = typical, .frames_coming = false, .frames = 65536 + 5, .since_last_frame = 100000s},
         {2412, 2398, 2380, 235, 185, 420, 2390, 2375, 2360, 250, 199, 447, 204, 203, 202, 200, 150, 35, 0, 0, 5, 65535},
         {}},
    };
    // Both arrays are compared whole, so a value in the wrong slot fails even when the right value
    // sits elsewhere.
    for (const Case& c : cases) {
        const ModbusImage image = modbus_image(c.facts);
        EXPECT_EQ(image.registers, c.registers) << c.name;
        EXPECT_EQ(image.inputs, c.inputs) << c.name;
    }
}

// A Modbus TCP request starts with a seven-byte header: transaction id, protocol id and length,
// each two bytes big-endian, then the unit id. The length counts the unit id and the PDU, so a
// whole request is 6 plus the length in bytes: 0x0006 gives 12.
TEST(ModbusRequest, WhereARequestEnds) {
    struct Case {
        const char* name;
        Bytes received;
        RequestCut::Kind kind;
        std::size_t size;
    };
    // Junk is decided as soon as the bytes present prove it. That means a nonzero protocol id
    // after four bytes, or a length of 1 (no function code) or 255 (past the 254 a unit id and the
    // largest PDU take). Incomplete and junk cuts carry size 0. Only a complete cut names how many
    // bytes to take, and bytes after it are left for the next cut.
    const Case cases[] = {
        {"nothing yet", {}, RequestCut::Kind::incomplete, 0},
        {"header begun", {0x00, 0x01, 0x00}, RequestCut::Kind::incomplete, 0},
        {"header whole, PDU missing", {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x04}, RequestCut::Kind::incomplete, 0},
        {"00 01 00 00 00 06 01 04 00 00 00 16: read input registers",
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x04, 0x00, 0x00, 0x00, 0x16}, RequestCut::Kind::complete, 12},
        {"a request and the start of the next",
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x04, 0x00, 0x00, 0x00, 0x16, 0x00, 0x02}, RequestCut::Kind::complete, 12},
        {"protocol id 00 01 is no Modbus", {0x00, 0x01, 0x00, 0x01}, RequestCut::Kind::junk, 0},
        {"\"GET \" is no Modbus", {'G', 'E', 'T', ' ', '/', ' ', 'H'}, RequestCut::Kind::junk, 0},
        {"length 1: a unit id without a function", {0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01}, RequestCut::Kind::junk, 0},
        {"length 255: longer than any PDU", {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0x01}, RequestCut::Kind::junk, 0},
        {"length 254: the longest", {0x00, 0x01, 0x00, 0x00, 0x00, 0xFE, 0x01}, RequestCut::Kind::incomplete, 0},
    };
    for (const Case& c : cases) {
        const RequestCut cut = cut_request(c.received);
        EXPECT_EQ(cut.kind, c.kind) << c.name;
        EXPECT_EQ(cut.size, c.size) << c.name;
    }
}

// Exception codes follow the Modbus meanings: 01 illegal function, 02 illegal data address, 03
// illegal data value. Quantities are limited to 1 to 2000 for bit reads and 1 to 125 for register
// reads, and are checked before the address range. A read PDU must be exactly five bytes.
TEST(ModbusRequest, ReadsAreAnsweredEverythingElseRefused) {
    using Kind = RequestAction::Kind;
    struct Case {
        const char* name;
        Bytes pdu;
        Kind kind;
        std::uint8_t exception;
    };
    // The cases put the bit tables at 9 entries (0 to 8) and the registers at 22 (0 to 21). Start
    // 0x15 with quantity 1 reads register 21, while quantity 2 reaches 22 and is refused. FF FF
    // plus one would wrap to 0 and is refused as an address. Writes, report server id and MEI type
    // 0x0D are refused as illegal functions.
    const Case cases[] = {
        {"01 read coils", {0x01, 0x00, 0x00, 0x00, 0x09}, Kind::read, 0},
        {"02 read discrete inputs", {0x02, 0x00, 0x00, 0x00, 0x09}, Kind::read, 0},
        {"03 read holding registers", {0x03, 0x00, 0x00, 0x00, 0x16}, Kind::read, 0},
        {"04 read input registers", {0x04, 0x00, 0x15, 0x00, 0x01}, Kind::read, 0},
        {"01 00 00 00 00: no coil", {0x01, 0x00, 0x00, 0x00, 0x00}, Kind::refuse, 0x03},
        {"01 00 00 07 D0: 2000 coils, allowed, past the table", {0x01, 0x00, 0x00, 0x07, 0xD0}, Kind::refuse, 0x02},
        {"01 00 00 07 D1: 2001 coils", {0x01, 0x00, 0x00, 0x07, 0xD1}, Kind::refuse, 0x03},
        {"02 00 00 FF FF: 65535 inputs", {0x02, 0x00, 0x00, 0xFF, 0xFF}, Kind::refuse, 0x03},
        {"02 00 08 00 01: the last input", {0x02, 0x00, 0x08, 0x00, 0x01}, Kind::read, 0},
        {"02 00 09 00 01: past the last input", {0x02, 0x00, 0x09, 0x00, 0x01}, Kind::refuse, 0x02},
        {"03 00 00 00 00: no register", {0x03, 0x00, 0x00, 0x00, 0x00}, Kind::refuse, 0x03},
        {"03 00 00 00 7D: 125 registers, allowed, past the table", {0x03, 0x00, 0x00, 0x00, 0x7D}, Kind::refuse, 0x02},
        {"03 00 00 00 7E: 126 registers", {0x03, 0x00, 0x00, 0x00, 0x7E}, Kind::refuse, 0x03},
        {"04 00 00 00 00: no register", {0x04, 0x00, 0x00, 0x00, 0x00}, Kind::refuse, 0x03},
        {"04 00 15 00 02: registers 21 and 22", {0x04, 0x00, 0x15, 0x00, 0x02}, Kind::refuse, 0x02},
        {"04 FF FF 00 01: the address wraps past 65535", {0x04, 0xFF, 0xFF, 0x00, 0x01}, Kind::refuse, 0x02},
        {"04 FF FF 00 00: the quantity is checked first", {0x04, 0xFF, 0xFF, 0x00, 0x00}, Kind::refuse, 0x03},
        {"04 without its quantity", {0x04, 0x00, 0x00}, Kind::refuse, 0x03},
        {"04 with a byte too many", {0x04, 0x00, 0x00, 0x00, 0x01, 0x00}, Kind::refuse, 0x03},
        {"05 write single coil", {0x05, 0x00, 0x00, 0xFF, 0x00}, Kind::refuse, 0x01},
        {"06 write single register", {0x06, 0x00, 0x00, 0x00, 0x05}, Kind::refuse, 0x01},
        {"0F write multiple coils", {0x0F, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01}, Kind::refuse, 0x01},
        {"10 write multiple registers", {0x10, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x05}, Kind::refuse, 0x01},
        {"16 mask write register", {0x16, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00}, Kind::refuse, 0x01},
        {"17 read/write multiple registers",
         {0x17, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x05}, Kind::refuse, 0x01},
        {"11 report server id", {0x11}, Kind::refuse, 0x01},
        {"2B 0E read device identification", {0x2B, 0x0E, 0x01, 0x00}, Kind::identification, 0},
        {"2B 0D CANopen reference", {0x2B, 0x0D, 0x00}, Kind::refuse, 0x01},
        {"no function at all", {}, Kind::refuse, 0x01},
    };
    for (const Case& c : cases) {
        const RequestAction action = request_action(c.pdu);
        EXPECT_EQ(action.kind, c.kind) << c.name;
        // Only refusals carry a meaningful exception code; for other kinds the field is not
        // compared.
        if (c.kind == Kind::refuse) {
            EXPECT_EQ(action.exception, c.exception) << c.name;
        }
    }
    // An exception answer is the request's function code with the top bit set (0x06 | 0x80 =
    // 0x86), followed by the code.
    EXPECT_EQ(exception_answer(Bytes{0x06, 0x00, 0x00, 0x00, 0x05}, 0x01), (Bytes{0x86, 0x01}));
}

// Feeds request streams through PendingRequests to check that requests come out whole and in
// arrival order, and that answering one frees room for the rest.
TEST(ModbusRequest, PendingRequestsAreCutInTheOrderTheyCame) {
    const Bytes read = {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x04, 0x00, 0x00, 0x00, 0x16};
    const Bytes identification = {0x00, 0x02, 0x00, 0x00, 0x00, 0x05, 0x01, 0x2B, 0x0E, 0x01, 0x00};
    // Length 0xFE is the largest accepted, so this request is 6 + 254 = 260 bytes; resize pads the
    // PDU with zeros to that size.
    Bytes longest = {0x00, 0x03, 0x00, 0x00, 0x00, 0xFE, 0x01, 0x10};
    longest.resize(260, 0x00);
    Bytes twenty_two_reads;
    for (int k = 0; k < 22; ++k) twenty_two_reads.insert(twenty_two_reads.end(), read.begin(), read.end());
    // Splits a stream into one-byte pieces, so the cut is tried at every partial length.
    const auto bytes_apart = [](const Bytes& bytes) {
        std::vector<Bytes> pieces;
        for (const std::uint8_t byte : bytes) pieces.push_back({byte});
        return pieces;
    };
    using Kind = RequestCut::Kind;
    struct Case {
        const char* name;
        std::vector<Bytes> pieces;
        std::vector<std::size_t> requests;  // the sizes of the whole requests, in order
        Kind left;                          // what the rest is
    };
    // The 22 reads take 264 bytes, more than the buffer offers at once. This case passes only if
    // answered() releases each request's bytes before the next copy.
    const Case cases[] = {
        {"a read and an identification in one piece", {concat({read, identification})}, {12, 11}, Kind::incomplete},
        {"a read byte by byte", bytes_apart(read), {12}, Kind::incomplete},
        {"a read and half the next", {concat({read, Bytes(read.begin(), read.begin() + 6)})}, {12}, Kind::incomplete},
        {"a read, then \"GET \"", {read, {'G', 'E', 'T', ' '}}, {12}, Kind::junk},
        {"the longest request, 260 bytes, in pieces of 100",
         {Bytes(longest.begin(), longest.begin() + 100), Bytes(longest.begin() + 100, longest.begin() + 200),
          Bytes(longest.begin() + 200, longest.end())},
         {260},
         Kind::incomplete},
        {"22 reads in one piece of 264 bytes, more than the room", {twenty_two_reads}, std::vector<std::size_t>(22, 12),
         Kind::incomplete},
    };
    for (const Case& c : cases) {
        PendingRequests pending;
        std::vector<std::size_t> requests;
        for (const Bytes& piece : c.pieces) {
            // As the server takes them: into the room there is, answering whole requests to make more.
            for (std::size_t at = 0; at < piece.size();) {
                // room() is the free tail of the buffer; received(n) must follow the copy to make
                // those n bytes part of the pending data.
                const std::span<std::uint8_t> room = pending.room();
                // With room empty, n would be 0 and at would never advance, so the loop would spin
                // forever. The test stops here instead.
                ASSERT_FALSE(room.empty()) << c.name;
                // Copies no more than fits and leaves the rest of the piece for the next pass.
                const std::size_t n = std::min(room.size(), piece.size() - at);
                std::copy_n(piece.begin() + static_cast<std::ptrdiff_t>(at), n, room.begin());
                pending.received(n);
                at += n;
                // Drains every complete request at the front before more bytes go in.
                // first_request() is read before answered(), which drops those bytes.
                while (pending.first().kind == Kind::complete) {
                    requests.push_back(pending.first_request().size());
                    pending.answered();
                }
            }
        }
        EXPECT_EQ(requests, c.requests) << c.name;
        // What is left after the last piece: a partial request stays incomplete, while bytes that
        // cannot start a request are junk.
        EXPECT_EQ(pending.first().kind, c.left) << c.name;
    }
}

// Registers are answered big-endian, with a byte count of twice the quantity: 0x16 registers give
// 0x2C bytes. Functions 03 and 04 read the same register image, and 01 and 02 read the same
// inputs.
TEST(ModbusRequest, AnswersFromTheImages) {
    ModbusImage image;
    image.registers = {0x096C, 0x095E, 0x094C, 0x00EB, 0x00B9, 0x01A4, 0x0956, 0x0947, 0x0938, 0x00FA, 0x00C7,
                       0x01BF, 0x00CC, 0x00CB, 0x00CA, 0x00C8, 0x0096, 0x0023, 0x0085, 0x0001, 0x1234, 0xFFFF};
    // Bits are packed low bit first, eight to a byte. Inputs 0, 2 and 7 make 0x85, and input 8
    // alone makes a second byte of 0x01. From input 2, seven inputs are 1,0,0,0,0,1,1, which sets
    // bits 0, 5 and 6 and gives 0x61.
    image.inputs = {true, false, true, false, false, false, false, true, true};
    const DeviceIdentity identity{.maker = "KORVA", .product = "ZELK20", .version = "1.1.0"};
    struct Case {
        const char* request;
        Bytes pdu;
        Bytes answer;
    };
    // A refused PDU is answered with its function code | 0x80 and the exception code, whichever
    // check failed; the unknown function 0x41 gives C1 01.
    const Case cases[] = {
        {"04 00 00 00 01", {0x04, 0x00, 0x00, 0x00, 0x01}, {0x04, 0x02, 0x09, 0x6C}},
        {"04 00 00 00 16",
         {0x04, 0x00, 0x00, 0x00, 0x16},
         {0x04, 0x2C, 0x09, 0x6C, 0x09, 0x5E, 0x09, 0x4C, 0x00, 0xEB, 0x00, 0xB9, 0x01, 0xA4, 0x09, 0x56,
          0x09, 0x47, 0x09, 0x38, 0x00, 0xFA, 0x00, 0xC7, 0x01, 0xBF, 0x00, 0xCC, 0x00, 0xCB, 0x00, 0xCA,
          0x00, 0xC8, 0x00, 0x96, 0x00, 0x23, 0x00, 0x85, 0x00, 0x01, 0x12, 0x34, 0xFF, 0xFF}},
        {"03 00 14 00 02", {0x03, 0x00, 0x14, 0x00, 0x02}, {0x03, 0x04, 0x12, 0x34, 0xFF, 0xFF}},
        {"02 00 00 00 09", {0x02, 0x00, 0x00, 0x00, 0x09}, {0x02, 0x02, 0x85, 0x01}},
        {"01 00 00 00 08", {0x01, 0x00, 0x00, 0x00, 0x08}, {0x01, 0x01, 0x85}},
        {"01 00 02 00 07", {0x01, 0x00, 0x02, 0x00, 0x07}, {0x01, 0x01, 0x61}},
        {"02 00 07 00 02", {0x02, 0x00, 0x07, 0x00, 0x02}, {0x02, 0x01, 0x03}},
        {"02 00 08 00 01", {0x02, 0x00, 0x08, 0x00, 0x01}, {0x02, 0x01, 0x01}},
        {"02 00 01 00 01", {0x02, 0x00, 0x01, 0x00, 0x01}, {0x02, 0x01, 0x00}},
        {"04 00 00 00 00", {0x04, 0x00, 0x00, 0x00, 0x00}, {0x84, 0x03}},
        {"03 00 00 00 7E", {0x03, 0x00, 0x00, 0x00, 0x7E}, {0x83, 0x03}},
        {"02 00 00 07 D1", {0x02, 0x00, 0x00, 0x07, 0xD1}, {0x82, 0x03}},
        {"01 00 00 07 D0", {0x01, 0x00, 0x00, 0x07, 0xD0}, {0x81, 0x02}},
        {"04 00 16 00 01", {0x04, 0x00, 0x16, 0x00, 0x01}, {0x84, 0x02}},
        {"04 00 00 00 01 00", {0x04, 0x00, 0x00, 0x00, 0x01, 0x00}, {0x84, 0x03}},
        {"06 00 00 00 05", {0x06, 0x00, 0x00, 0x00, 0x05}, {0x86, 0x01}},
        {"41", {0x41}, {0xC1, 0x01}},
        {"2B 0E 04 02", {0x2B, 0x0E, 0x04, 0x02}, {0x2B, 0x0E, 0x04, 0x81, 0x00, 0x00, 0x01, 0x02, 5, '1', '.', '1', '.', '0'}},
    };
    for (const Case& c : cases) EXPECT_EQ(answer_pdu(c.pdu, image, identity), c.answer) << c.request;

    // Whole requests: the transaction and unit id back, the length of unit id and PDU.
    struct Whole {
        Bytes request;
        Bytes answer;
    };
    // The answer keeps the request's transaction id and unit id and sets the length to 1 plus the
    // answer PDU. 04 02 00 01 is 4 bytes, so the length is 5, and the exception 82 03 gives 3.
    // Register 0x13 is 19, the link flag, here 0x0001.
    const Whole wholes[] = {
        {{0x12, 0x34, 0x00, 0x00, 0x00, 0x06, 0xF7, 0x04, 0x00, 0x13, 0x00, 0x01},
         {0x12, 0x34, 0x00, 0x00, 0x00, 0x05, 0xF7, 0x04, 0x02, 0x00, 0x01}},
        {{0x00, 0x07, 0x00, 0x00, 0x00, 0x06, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00},
         {0x00, 0x07, 0x00, 0x00, 0x00, 0x03, 0x00, 0x82, 0x03}},
    };
    for (const Whole& w : wholes) EXPECT_EQ(answer_request(w.request, image, identity), w.answer);
}

// An identification answer is 2B 0E, the read code, conformity 0x81, more-follows (00 or FF), the
// next object id and the object count. Each object follows as id, length and value. Objects 0, 1
// and 2 hold maker, product and version.
TEST(ModbusRequest, ReadDeviceIdentification) {
    const DeviceIdentity identity{.maker = "KORVA", .product = "ZELK20", .version = "1.1.0"};
    const Bytes all = {0x2B, 0x0E, 0x01, 0x81, 0x00, 0x00, 0x03, 0x00, 5,   'K', 'O', 'R', 'V', 'A', 0x01, 6, 'Z',
                       'E',  'L',  'K',  '2',  '0',  0x02, 5,    '1',  '.', '1', '.', '0'};
    struct Case {
        const char* name;
        Bytes request;
        Bytes answer;
    };
    // Code 01 streams the basic objects from the given one, and 02 gives the same because no
    // regular objects exist. Code 04 returns one object. An unknown start object for a stream
    // restarts from object 0, while an unknown single object gets exception 02. Read codes 00 and
    // 05, and a missing object id, get 03.
    const Case cases[] = {
        {"01 from object 0: the three basic objects", {0x2B, 0x0E, 0x01, 0x00}, all},
        {"01 from object 1: product and version",
         {0x2B, 0x0E, 0x01, 0x01},
         {0x2B, 0x0E, 0x01, 0x81, 0x00, 0x00, 0x02, 0x01, 6, 'Z', 'E', 'L', 'K', '2', '0', 0x02, 5, '1', '.', '1', '.', '0'}},
        {"01 from object 0x80, none such: from object 0", {0x2B, 0x0E, 0x01, 0x80}, all},
        {"02 regular: the basic objects are all there is",
         {0x2B, 0x0E, 0x02, 0x00},
         {0x2B, 0x0E, 0x02, 0x81, 0x00, 0x00, 0x03, 0x00, 5, 'K', 'O', 'R', 'V', 'A', 0x01, 6, 'Z', 'E', 'L', 'K', '2',
          '0', 0x02, 5, '1', '.', '1', '.', '0'}},
        {"04 object 2: the version alone",
         {0x2B, 0x0E, 0x04, 0x02},
         {0x2B, 0x0E, 0x04, 0x81, 0x00, 0x00, 0x01, 0x02, 5, '1', '.', '1', '.', '0'}},
        {"04 object 3, none such: exception 02", {0x2B, 0x0E, 0x04, 0x03}, {0xAB, 0x02}},
        {"code 05: exception 03", {0x2B, 0x0E, 0x05, 0x00}, {0xAB, 0x03}},
        {"code 00: exception 03", {0x2B, 0x0E, 0x00, 0x00}, {0xAB, 0x03}},
        {"without its object id: exception 03", {0x2B, 0x0E, 0x01}, {0xAB, 0x03}},
    };
    // Each answer is compared whole, so a wrong count, more-follows flag or next-object byte fails
    // as surely as a wrong value.
    for (const Case& c : cases) EXPECT_EQ(device_identification_answer(c.request, identity), c.answer) << c.name;

    // Values too long for one answer: the maker alone, "more follows" from
    // object 1; a value longer than a PDU holds cut to fit.
    const std::string maker(200, 'M');
    const std::string product(100, 'P');
    const std::string long_maker(300, 'M');
    const DeviceIdentity long_names{.maker = maker, .product = product, .version = "1.1.0"};
    const Case long_cases[] = {
        {"01 from object 0: the maker, more follows from object 1",
         {0x2B, 0x0E, 0x01, 0x00},
         concat({{0x2B, 0x0E, 0x01, 0x81, 0xFF, 0x01, 0x01, 0x00, 200}, Bytes(maker.begin(), maker.end())})},
        {"01 from object 1: product and version",
         {0x2B, 0x0E, 0x01, 0x01},
         concat({{0x2B, 0x0E, 0x01, 0x81, 0x00, 0x00, 0x02, 0x01, 100}, Bytes(product.begin(), product.end()),
                 {0x02, 5, '1', '.', '1', '.', '0'}})},
    };
    for (const Case& c : long_cases) EXPECT_EQ(device_identification_answer(c.request, long_names), c.answer) << c.name;
    // A single object longer than the room is cut. 253 minus the nine bytes of header, object id
    // and length leaves 244, so 244 of the 300 bytes are sent and the length byte says 244.
    EXPECT_EQ(device_identification_answer(Bytes{0x2B, 0x0E, 0x04, 0x00}, {.maker = long_maker, .product = "", .version = ""}),
              concat({{0x2B, 0x0E, 0x04, 0x81, 0x00, 0x00, 0x01, 0x00, 244}, Bytes(244, 'M')}));

    // Around the PDU the request's transaction and unit id, length 1 + PDU.
    const Bytes request = {0x12, 0x34, 0x00, 0x00, 0x00, 0x05, 0xF7, 0x2B, 0x0E, 0x04, 0x03};
    // tcp_answer wraps any PDU this way, so the two-byte exception gets length 3.
    EXPECT_EQ(tcp_answer(request, Bytes{0xAB, 0x02}), (Bytes{0x12, 0x34, 0x00, 0x00, 0x00, 0x03, 0xF7, 0xAB, 0x02}));
}

// A bare port means 127.0.0.1. Otherwise both host and port are required. IPv4 must be exactly
// four decimal parts, each 0 to 255 without leading zeros. IPv6 is accepted only in brackets,
// without a zone. Names are refused, and the port must be 1 to 65535 without a leading zero.
TEST(ModbusAddress, LiteralAddressesOnly) {
    struct Case {
        std::string text;
        std::optional<ModbusAddress> address;
    };
    const Case cases[] = {
        {"502", ModbusAddress{.host = "127.0.0.1", .port = 502}},
        {"65535", ModbusAddress{.host = "127.0.0.1", .port = 65535}},
        {"10.20.0.5:502", ModbusAddress{.host = "10.20.0.5", .port = 502}},
        {"0.0.0.0:1502", ModbusAddress{.host = "0.0.0.0", .port = 1502}},
        {"[::1]:502", ModbusAddress{.host = "::1", .port = 502, .ipv6 = true}},
        {"[::]:502", ModbusAddress{.host = "::", .port = 502, .ipv6 = true}},
        {"[fd00:1:2::5]:502", ModbusAddress{.host = "fd00:1:2::5", .port = 502, .ipv6 = true}},
        {"[2001:db8:0:0:0:0:0:1]:502", ModbusAddress{.host = "2001:db8:0:0:0:0:0:1", .port = 502, .ipv6 = true}},
        {"[::ffff:10.0.0.1]:502", ModbusAddress{.host = "::ffff:10.0.0.1", .port = 502, .ipv6 = true}},
        {"0", std::nullopt},
        {"65536", std::nullopt},
        {"0502", std::nullopt},
        {"", std::nullopt},
        {"10.20.0.5:", std::nullopt},
        {"10.20.0.5", std::nullopt},
        {":502", std::nullopt},
        {"localhost:502", std::nullopt},
        {"plc.example:502", std::nullopt},
        {"256.0.0.1:502", std::nullopt},
        {"10.20.0:502", std::nullopt},
        {"10.20.0.5.6:502", std::nullopt},
        {"010.20.0.5:502", std::nullopt},
        {"::1:502", std::nullopt},
        {"[::1]", std::nullopt},
        {"[::1]502", std::nullopt},
        {"[1::2::3]:502", std::nullopt},
        {"[fe80::1%eth0]:502", std::nullopt},
        {"[1:2:3:4:5:6:7:8:9]:502", std::nullopt},
        {"[12345::1]:502", std::nullopt},
        {"[]:502", std::nullopt},
    };
    // Results are compared as optionals: a refused text must give nullopt, and an accepted one
    // must match host, port and the ipv6 flag.
    for (const Case& c : cases) EXPECT_EQ(parse_modbus_address(c.text), c.address) << c.text;
    // modbus_place formats an address back, bracketing IPv6 hosts so the port's colon stays apart
    // from the address.
    EXPECT_EQ(modbus_place({.host = "::1", .port = 502, .ipv6 = true}), "[::1]:502");
    EXPECT_EQ(modbus_place({.host = "127.0.0.1", .port = 1502}), "127.0.0.1:1502");
}

}  // namespace
}  // namespace zelk20::modbus
