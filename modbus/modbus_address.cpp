#include "modbus/modbus_address.h"

#include <charconv>
#include <cstddef>

namespace zelk20::modbus {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
bool hex_digit(char c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A decimal number from `least` to `most`, digits only, no leading zero.
std::optional<unsigned> decimal(std::string_view text, unsigned least, unsigned most) {
    if (text.empty() || text.size() > 5 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    for (char c : text) {
        if (!digit(c)) return std::nullopt;
    }
    unsigned value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value < least || value > most) return std::nullopt;
    return value;
}

bool ipv4_literal(std::string_view text) {
    for (int part = 0; part < 4; ++part) {
        const std::size_t dot = text.find('.');
        if ((part < 3) == (dot == std::string_view::npos)) return false;
        if (!decimal(text.substr(0, dot), 0, 255)) return false;
        text.remove_prefix(dot == std::string_view::npos ? text.size() : dot + 1);
    }
    return true;
}

// Eight groups of one to four hex digits, a "::" standing for one or more
// groups of zeros at most once, the last two groups as an IPv4 address if
// wanted. No zone (%eth0): the interface is named by its address.
bool ipv6_literal(std::string_view text) {
    const std::size_t gap = text.find("::");
    if (gap != std::string_view::npos && text.find("::", gap + 1) != std::string_view::npos) return false;
    // The groups of one side of the gap (or of the whole), counted; false when malformed.
    auto groups = [](std::string_view side, bool last_side, int& count) {
        count = 0;
        if (side.empty()) return true;
        while (true) {
            const std::size_t colon = side.find(':');
            const std::string_view group = side.substr(0, colon);
            if (colon == std::string_view::npos && last_side && group.find('.') != std::string_view::npos) {
                if (!ipv4_literal(group)) return false;
                count += 2;
                return true;
            }
            if (group.empty() || group.size() > 4) return false;
            for (char c : group) {
                if (!hex_digit(c)) return false;
            }
            ++count;
            if (colon == std::string_view::npos) return true;
            side.remove_prefix(colon + 1);
        }
    };
    int before = 0;
    int after = 0;
    if (gap == std::string_view::npos) return groups(text, true, before) && before == 8;
    if (!groups(text.substr(0, gap), false, before) || !groups(text.substr(gap + 2), true, after)) return false;
    return before + after <= 7;
}

}  // namespace

std::optional<ModbusAddress> parse_modbus_address(std::string_view text) {
    ModbusAddress address{.host = std::string(default_modbus_host)};
    std::string_view port = text;
    if (text.starts_with('[')) {
        const std::size_t close = text.find("]:");
        if (close == std::string_view::npos || !ipv6_literal(text.substr(1, close - 1))) return std::nullopt;
        address.host = std::string(text.substr(1, close - 1));
        address.ipv6 = true;
        port = text.substr(close + 2);
    } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        if (!ipv4_literal(text.substr(0, colon))) return std::nullopt;
        address.host = std::string(text.substr(0, colon));
        port = text.substr(colon + 1);
    }
    const std::optional<unsigned> number = decimal(port, 1, 65535);
    if (!number) return std::nullopt;
    address.port = static_cast<std::uint16_t>(*number);
    return address;
}

std::string modbus_place(const ModbusAddress& address) {
    const std::string host = address.ipv6 ? "[" + address.host + "]" : address.host;
    return host + ":" + std::to_string(address.port);
}

}  // namespace zelk20::modbus
