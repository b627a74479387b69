#include "link/port_list.h"

#include <algorithm>

#include "link/port_names.h"
#include "link/windows_ports.h"

// On Windows COMk is the system's own name for a port: the list says which
// of them exist and what the Device Manager calls them.
namespace zelk20 {

std::vector<SystemPort> system_ports(const std::filesystem::path&, const UartTypeQuery&) {
    return windows_system_ports(windows_port_records());
}

std::vector<SystemPort> ports_out_of_reach() { return windows_ports_out_of_reach(windows_port_records()); }

PortTarget port_target(int number, const std::vector<SystemPort>& ports) {
    if (number < first_port_number || number > last_port_number) return {};
    const auto port = std::ranges::find(ports, port_name(number), &SystemPort::name);
    if (port == ports.end()) return {};
    return {.port = *port, .variable = {}};
}

std::string device_shown(std::string_view name, std::string_view device) {
    const std::optional<int> number = port_number(name);
    if (!number) return std::string(device);
    return device_text(port_target(*number, system_ports()));
}

}  // namespace zelk20
