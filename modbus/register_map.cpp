#include "modbus/register_map.h"

#include <algorithm>

namespace zelk20::modbus {

ModbusImage modbus_image(const ModbusFacts& facts) {
    ModbusImage image;
    image.registers.fill(0);
    image.registers[registers::link] = facts.frames_coming ? 1 : 0;
    image.inputs[inputs::link] = facts.frames_coming;
    image.registers[registers::frames] = static_cast<std::uint16_t>(facts.frames & 0xFFFF);
    if (!facts.latest) {
        std::fill(image.registers.begin(), image.registers.begin() + registers::alarm + 1, no_value);
        image.registers[registers::seconds_since_frame] = longest_age;
        return image;
    }
    const StatusValues& values = *facts.latest;
    std::copy(values.measured_hundredths.begin(), values.measured_hundredths.end(),
              image.registers.begin() + registers::first_measured);
    std::copy(values.threshold_tenths.begin(), values.threshold_tenths.end(),
              image.registers.begin() + registers::first_threshold);
    image.registers[registers::alarm] = values.alarm;
    for (std::size_t bit = 0; bit < inputs::alarm_bits; ++bit) {
        image.inputs[bit] = bit != inputs::unshown_bit && (values.alarm >> bit & 1) != 0;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(facts.since_last_frame).count();
    image.registers[registers::seconds_since_frame] =
        static_cast<std::uint16_t>(std::clamp<std::chrono::seconds::rep>(seconds, 0, longest_age));
    return image;
}

}  // namespace zelk20::modbus
