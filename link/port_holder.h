#pragma once

#include <optional>
#include <string>
#include <string_view>

// Which running program holds a serial device, as far as it says so by a
// UUCP lock file: found without opening the device, so that asking disturbs
// neither the device nor its holder. Windows has no such files; there the
// holder is never known.
namespace zelk20 {

struct PortHolder {
    long pid = 0;
    std::string program;  // its name as the system gives it ("minicom"); empty where the system does not say

    friend bool operator==(const PortHolder&, const PortHolder&) = default;
};

std::optional<PortHolder> port_holder(std::string_view device);

}  // namespace zelk20
