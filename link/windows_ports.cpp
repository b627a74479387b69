#include "link/windows_ports.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "link/port_names.h"

namespace zelk20 {
namespace {

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// The four hexadecimal digits after `key` ("VID_", "PID_") in an instance
// id, lower case as the USB ids are usually written; empty without them.
std::string id_after(std::string_view instance, std::string_view key) {
    const std::string text = upper(instance);
    const std::size_t at = text.find(key);
    if (at == std::string::npos || at + key.size() + 4 > text.size()) return {};
    const std::string digits = text.substr(at + key.size(), 4);
    if (!std::ranges::all_of(digits, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) return {};
    return lower(digits);
}

struct UsbIds {
    std::string vendor;
    std::string product;
};

std::optional<UsbIds> usb_ids(const PortsClassRecord& record) {
    for (const std::string* id : {&record.instance_id, &record.parent_instance_id}) {
        UsbIds ids{.vendor = id_after(*id, "VID_"), .product = id_after(*id, "PID_")};
        if (!ids.vendor.empty() && !ids.product.empty()) return ids;
    }
    return std::nullopt;
}

// A USB device's own serial number, the last part of its instance id
// ("USB\VID_0403&PID_6001\A1B2C3"); where the device has none, Windows makes
// that part up from where it is plugged in ("5&2a3b4c5d&0&2"), and one
// interface of a composite device ("...&MI_00\...") has the device's only
// in its parent's id.
std::string usb_serial(std::string_view instance) {
    const std::vector<std::string_view> parts = split(instance, '\\');
    if (parts.size() != 3 || upper(parts[0]) != "USB" || upper(parts[1]).find("&MI_") != std::string::npos) return {};
    return parts[2].find('&') == std::string_view::npos ? std::string(parts[2]) : std::string();
}

// FTDI's driver lists each channel of a chip under its own bus,
// "FTDIBUS\VID_0403+PID_6001+A1B2C3A\0000": the serial number with the
// channel's letter (A for the first and a single one) appended.
struct FtdiChannel {
    std::string serial;
    char channel = 'A';
};

std::optional<FtdiChannel> ftdi_channel(std::string_view instance) {
    const std::vector<std::string_view> parts = split(instance, '\\');
    if (parts.size() < 2 || upper(parts[0]) != "FTDIBUS") return std::nullopt;
    const std::vector<std::string_view> ids = split(parts[1], '+');
    if (ids.size() < 3 || ids[2].size() < 2) return std::nullopt;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(ids[2].back())));
    if (letter < 'A' || letter > 'H') return FtdiChannel{.serial = std::string(ids[2]), .channel = 'A'};
    return FtdiChannel{.serial = std::string(ids[2].substr(0, ids[2].size() - 1)), .channel = letter};
}

// "PNP0501" of "ACPI\PNP0501\1" or "ACPI\PNP0501": an on-board port's plug-and-play id.
std::string plug_and_play_id(std::string_view instance) {
    const std::vector<std::string_view> parts = split(instance, '\\');
    if (parts.size() < 2 || upper(parts[0]) != "ACPI") return {};
    return std::string(parts[1]);
}

// The driver's maker, unless it stands for no one in particular: Windows'
// own drivers name "(Standard port types)" (in the system's language,
// always in parentheses) or "Microsoft" for the USB serial driver of any adapter.
std::string maker(std::string_view manufacturer) {
    if (manufacturer.empty() || manufacturer.front() == '(' || upper(manufacturer) == "MICROSOFT") return {};
    return std::string(manufacturer);
}

// The Device Manager's name without the "(COM4)" it appends.
std::string title(const PortsClassRecord& record) {
    const std::string name = record.friendly_name.empty() ? record.description : record.friendly_name;
    const std::string suffix = " (" + record.port_name + ")";
    if (upper(name).ends_with(upper(suffix))) return name.substr(0, name.size() - suffix.size());
    return name;
}

SystemPort described(const PortsClassRecord& record, int number) {
    SystemPort port;
    port.name = port_name(number);
    port.device = R"(\\.\)" + port.name;
    port.title = title(record);
    port.manufacturer = maker(record.manufacturer);
    if (!record.bus_description.empty() && upper(record.bus_description) != upper(port.title)) {
        port.product = record.bus_description;
    }
    std::vector<std::string> details;
    const std::optional<FtdiChannel> ftdi = ftdi_channel(record.instance_id);
    port.serial_number = usb_serial(record.instance_id);
    if (port.serial_number.empty()) port.serial_number = usb_serial(record.parent_instance_id);
    if (ftdi) {
        if (port.serial_number.empty()) port.serial_number = ftdi->serial;
        if (ftdi->channel != 'A') details.push_back(std::string("channel ") + ftdi->channel);
    }
    const std::optional<UsbIds> usb = usb_ids(record);
    if (usb && port.manufacturer.empty()) details.push_back("USB " + usb->vendor + ":" + usb->product);
    if (const std::string pnp = plug_and_play_id(record.instance_id); !pnp.empty()) details.push_back(pnp);
    for (const std::string& detail : details) port.details += (port.details.empty() ? "" : ", ") + detail;
    return port;
}

}  // namespace

std::optional<int> com_number(std::string_view name) {
    if (name.size() < 4 || upper(name.substr(0, 3)) != "COM") return std::nullopt;
    const std::string_view digits = name.substr(3);
    if (digits.front() == '0') return std::nullopt;
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc{} || end != digits.data() + digits.size() || number < 1) return std::nullopt;
    return number;
}

std::vector<SystemPort> windows_system_ports(const WindowsPortRecords& records) {
    std::vector<std::pair<int, SystemPort>> numbered;
    auto listed = [&numbered](int number) {
        return std::ranges::any_of(numbered, [number](const auto& port) { return port.first == number; });
    };
    for (const PortsClassRecord& record : records.ports_class) {
        const std::optional<int> number = com_number(record.port_name);
        if (!record.present || !number || listed(*number)) continue;
        numbered.emplace_back(*number, described(record, *number));
    }
    for (const DosComName& dos : records.dos_names) {
        const std::optional<int> number = com_number(dos.name);
        if (!number || listed(*number)) continue;
        SystemPort port;
        port.name = port_name(*number);
        port.device = R"(\\.\)" + port.name;
        port.title = dos.target;
        numbered.emplace_back(*number, std::move(port));
    }
    std::ranges::sort(numbered, {}, [](const auto& port) { return port.first; });
    std::vector<SystemPort> ports;
    for (auto& [number, port] : numbered) ports.push_back(std::move(port));
    return ports;
}

std::vector<SystemPort> windows_ports_out_of_reach(const WindowsPortRecords& records) {
    std::vector<SystemPort> ports;
    for (const PortsClassRecord& record : records.ports_class) {
        const std::optional<int> number = com_number(record.port_name);
        if (!record.present || !number || *number <= last_port_number || !usb_ids(record)) continue;
        ports.push_back(described(record, *number));
    }
    std::ranges::sort(ports, {}, [](const SystemPort& port) { return com_number(port.name).value_or(0); });
    return ports;
}

}  // namespace zelk20
