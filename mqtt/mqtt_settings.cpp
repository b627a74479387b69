#include "mqtt/mqtt_settings.h"

#include <algorithm>
#include <charconv>

#include "texts/utf8.h"

namespace zelk20::mqtt {

namespace {

bool control_character(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// U+0000 too, which MQTT forbids outright.
bool control_code(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }
bool noncharacter(char32_t code) { return (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE; }

// As mqtt_text_fault, whatever the length.
MqttTextFault character_fault(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character character = first_utf8_character(text.substr(at));
        if (character.length == 0 || noncharacter(character.code)) return MqttTextFault::not_utf8;
        if (control_code(character.code)) return MqttTextFault::control_character;
        at += character.length;
    }
    return MqttTextFault::none;
}

// The port after the host: digits only, 1 to 65535.
std::optional<std::uint16_t> port_number_text(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// A host name or an IPv4 address: letters, digits, '-', '.', '_'.
bool plain_host(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '_';
    });
}

bool ipv6_host(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' || c == '.';
    });
}

}  // namespace

std::optional<BrokerAddress> parse_broker_url(std::string_view url) {
    BrokerAddress broker;
    constexpr std::string_view plain = "mqtt://";
    constexpr std::string_view secure = "mqtts://";
    if (url.starts_with(plain)) {
        url.remove_prefix(plain.size());
    } else if (url.starts_with(secure)) {
        url.remove_prefix(secure.size());
        broker.tls = true;
        broker.port = mqtts_default_port;
    } else {
        return std::nullopt;
    }
    if (const std::size_t at = url.rfind('@'); at != std::string_view::npos) {
        broker.user = url.substr(0, at);
        url.remove_prefix(at + 1);
        // A password after a colon would show in ps; it comes from the environment.
        if (broker.user.empty() || broker.user.find_first_of(":/@") != std::string::npos ||
            std::any_of(broker.user.begin(), broker.user.end(), control_character)) {
            return std::nullopt;
        }
    }
    std::string_view port_text;
    if (url.starts_with('[')) {
        const std::size_t close = url.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        broker.host = url.substr(1, close - 1);
        if (!ipv6_host(broker.host)) return std::nullopt;
        url.remove_prefix(close + 1);
        if (!url.empty()) {
            if (url.front() != ':') return std::nullopt;
            port_text = url.substr(1);
            if (port_text.empty()) return std::nullopt;
        }
    } else {
        const std::size_t colon = url.find(':');
        broker.host = url.substr(0, colon);
        if (!plain_host(broker.host)) return std::nullopt;
        if (colon != std::string_view::npos) {
            port_text = url.substr(colon + 1);
            if (port_text.empty()) return std::nullopt;
        }
    }
    if (!port_text.empty()) {
        const std::optional<std::uint16_t> port = port_number_text(port_text);
        if (!port) return std::nullopt;
        broker.port = *port;
    }
    return broker;
}

std::string broker_place(const BrokerAddress& broker) {
    const bool ipv6 = broker.host.find(':') != std::string::npos;
    return std::string(broker.tls ? "mqtts://" : "mqtt://") + (ipv6 ? "[" + broker.host + "]" : broker.host) + ":" +
           std::to_string(broker.port);
}

MqttTextFault mqtt_text_fault(std::string_view text) {
    const MqttTextFault fault = character_fault(text);
    if (fault == MqttTextFault::none && text.size() > mqtt_longest_string) return MqttTextFault::too_long;
    return fault;
}

bool topic_level_allowed(std::string_view name) {
    return !name.empty() && name.find_first_of("+#/") == std::string_view::npos &&
           character_fault(name) == MqttTextFault::none;
}

bool topic_prefix_allowed(std::string_view prefix) {
    for (std::size_t start = 0;;) {
        const std::size_t slash = prefix.find('/', start);
        if (!topic_level_allowed(prefix.substr(start, slash - start))) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

std::size_t longest_topic_size(std::span<const std::string> topics) {
    std::size_t longest = 0;
    for (const std::string& topic : topics) longest = std::max(longest, topic.size());
    return longest;
}

std::string default_monitor_name(std::string_view host, std::string_view port) {
    const std::size_t slash = port.find_last_of('/');
    if (slash != std::string_view::npos) port.remove_prefix(slash + 1);
    const std::string given = std::string(host.empty() ? "zelk20" : host) + "-" + std::string(port);
    std::string name;
    for (std::size_t at = 0; at < given.size();) {
        const std::string_view rest = std::string_view(given).substr(at);
        const std::size_t length = std::max<std::size_t>(first_utf8_character(rest).length, 1);
        const std::string_view character = rest.substr(0, length);
        const bool carried = character.find_first_of("+#/") == std::string_view::npos &&
                             character_fault(character) == MqttTextFault::none;
        if (carried) {
            name.append(character);
        } else {
            name.append(length, '_');
        }
        at += length;
    }
    return name;
}

std::string discovery_id(std::string_view name) {
    constexpr std::string_view hex_digits = "0123456789abcdef";
    std::string id;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (plain) {
            id += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        id += '_';
        id += hex_digits[byte >> 4];
        id += hex_digits[byte & 0x0F];
    }
    return id;
}

std::string entity_id_part(std::string_view name) {
    std::string part;
    bool gap = false;
    for (char c : name) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!kept) {
            gap = true;
            continue;
        }
        if (gap && !part.empty()) part += '_';
        gap = false;
        part += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return part;
}

MonitorTopics monitor_topics(std::string_view name) {
    const std::string base = "zelk20/" + std::string(name) + "/";
    return {.state = base + "state", .availability = base + "availability", .event = base + "event"};
}

std::chrono::seconds reconnect_pause(unsigned attempt) {
    std::chrono::seconds pause = reconnect_first_pause;
    for (unsigned k = 1; k < attempt && pause < reconnect_longest_pause; ++k) pause *= 2;
    return std::min(pause, reconnect_longest_pause);
}

}  // namespace zelk20::mqtt
