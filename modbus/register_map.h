#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "link/status_frame.h"

// What a PLC reads over Modbus: the status frame's numbers and the link,
// as input registers and discrete inputs, zero-based. Holding registers and
// coils mirror the same images for masters that read only those.
namespace zelk20::modbus {

// Input registers, by address. 0 to 11 are the frame's measured values in
// hundredths (voltages, currents, lowest voltages, highest currents; In1,
// In2, Out each), 12 to 17 its thresholds in tenths (power-good, then
// over-current), in the frame's own order.
namespace registers {
inline constexpr std::size_t first_measured = 0;
inline constexpr std::size_t first_threshold = 12;
inline constexpr std::size_t alarm = 18;
inline constexpr std::size_t link = 19;                 // 1 frames coming, 0 silent or no device
inline constexpr std::size_t frames = 20;               // accepted frames, modulo 65536
inline constexpr std::size_t seconds_since_frame = 21;  // stops at 65535
inline constexpr std::size_t count = 22;
}  // namespace registers

// Discrete inputs: alarm bit n at address n (bit 6, which no lamp shows,
// always 0), then the link.
namespace inputs {
inline constexpr std::size_t alarm_bits = 8;
inline constexpr std::size_t unshown_bit = 6;
inline constexpr std::size_t link = 8;
inline constexpr std::size_t count = 9;
}  // namespace inputs

// The frame's registers (0 to 18) before the first frame, and register 21
// then: nothing to age.
inline constexpr std::uint16_t no_value = 0xFFFF;
inline constexpr std::uint16_t longest_age = 0xFFFF;

// What the monitor knows when a master asks.
struct ModbusFacts {
    std::optional<StatusValues> latest;  // the last accepted frame's numbers, none before the first
    bool frames_coming = false;          // an accepted frame since the watchdog last found a silent second
    std::uint64_t frames = 0;            // accepted frames since the start
    std::chrono::steady_clock::duration since_last_frame{};  // meaningful once a frame came
};

struct ModbusImage {
    std::array<std::uint16_t, registers::count> registers{};
    std::array<bool, inputs::count> inputs{};
    friend bool operator==(const ModbusImage&, const ModbusImage&) = default;
};

// The register and input images of `facts`. A silent link keeps the last
// frame's values: register 19 and input 8 say the link is down, register 21
// how old they are.
ModbusImage modbus_image(const ModbusFacts& facts);

}  // namespace zelk20::modbus
