#include "link/sysfs_text.h"

#include <cctype>
#include <charconv>

namespace zelk20 {

std::string attribute_line(std::string_view text) {
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
    return std::string(text);
}

std::tuple<std::string_view, long, std::string_view> name_order(std::string_view name) {
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    long number = -1;
    std::from_chars(name.data() + digits, name.data() + name.size(), number);
    return {name.substr(0, digits), number, name};
}

std::vector<long> numbers_in(std::string_view text) {
    std::vector<long> numbers;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] < '0' || text[at] > '9') {
            ++at;
            continue;
        }
        long number = 0;
        const auto [end, failed] = std::from_chars(text.data() + at, text.data() + text.size(), number);
        // Digits beyond what a number holds are passed over whole.
        std::size_t next = static_cast<std::size_t>(end - text.data());
        while (next < text.size() && text[next] >= '0' && text[next] <= '9') ++next;
        numbers.push_back(failed == std::errc{} ? number : -1);
        at = next;
    }
    return numbers;
}

std::optional<int> uart_type_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int value = 0;
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
    return failed == std::errc{} ? value : 0;
}

std::string udev_safe(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    std::string safe;
    bool space = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isspace(byte)) {
            space = true;
            continue;
        }
        if (space) safe += '_';
        space = false;
        const bool allowed = std::isalnum(byte) || std::string_view("#+-.:=@_").find(c) != std::string_view::npos ||
                             byte >= 0x80;  // UTF-8 stays
        safe += allowed ? c : '_';
    }
    return safe;
}

std::string by_id_name(const UsbNames& usb) {
    const std::string vendor = udev_safe(usb.manufacturer.empty() ? usb.vendor_id : usb.manufacturer);
    const std::string model = udev_safe(usb.product.empty() ? usb.product_id : usb.product);
    // Appended part by part: GCC 12's -Wrestrict takes "x" + a temporary for an overlapping copy at -O3.
    std::string name = "usb-";
    name.append(vendor).append("_").append(model);
    if (!usb.serial.empty()) name.append("_").append(udev_safe(usb.serial));
    name.append("-if").append(udev_safe(usb.interface_number));
    if (!usb.port_number.empty()) name.append("-port").append(udev_safe(usb.port_number));
    return name;
}

}  // namespace zelk20
