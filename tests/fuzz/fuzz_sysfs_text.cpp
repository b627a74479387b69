// Fuzzes what the port list makes of sysfs: the names a USB device reports
// for itself (its maker, product and serial number are its own to choose)
// become one name in /dev/serial/by-id and nothing else.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/sysfs_text.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelk20;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The seven attributes, separated by NUL bytes in the input.
    std::vector<std::string> parts(7);
    std::size_t part = 0;
    for (const char c : text) {
        if (c == '\0' && part + 1 < parts.size()) {
            ++part;
        } else {
            parts[part] += c;
        }
    }
    for (std::string& attribute : parts) attribute = attribute_line(attribute);
    const UsbNames usb{parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]};
    const std::string name = by_id_name(usb);
    FUZZ_CHECK(name.starts_with("usb-"));
    FUZZ_CHECK(name.find('/') == std::string::npos);
    FUZZ_CHECK(std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || std::isspace(byte);
    }));

    const std::string safe = udev_safe(text);
    FUZZ_CHECK(udev_safe(safe) == safe);
    FUZZ_CHECK(attribute_line(text).find('\n') == std::string::npos);

    const auto [stem, number, whole] = name_order(text);
    FUZZ_CHECK(whole == text && text.starts_with(stem) && number >= -1);
    for (const long found : numbers_in(text)) FUZZ_CHECK(found >= -1);
    if (const std::optional<int> type = uart_type_number(text)) FUZZ_CHECK(!text.empty());
    return 0;
}
