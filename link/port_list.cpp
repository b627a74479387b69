#include "link/port_list.h"

#include "link/port_names.h"

// The parts of the port list that read the same on every system; listing the
// ports and the environment's say live in the platform files.
namespace zelk20 {

std::string device_text(const PortTarget& target) {
    const SystemPort& port = target.port;
    if (port.device.empty()) return {};
    if (!port.title.empty()) {
        const std::string about = description(port);
        return about.empty() ? port.title : port.title + " (" + about + ")";
    }
    if (!target.variable.empty()) return port.device + " (" + target.variable + ")";
    const bool path_names_it = port.name.empty() || port.device.ends_with("/" + port.name) ||
                               port.device.ends_with("\\" + port.name);
    return path_names_it ? port.device : port.device + " (" + port.name + ")";
}

PortTarget port_state(std::string_view name) {
    const std::optional<int> number = port_number(name);
    if (number) return port_target(*number, system_ports());
    PortTarget target;
    target.port.device = name;
    return target;
}

std::string description(const SystemPort& port) {
    std::string text;
    for (const std::string* part : {&port.manufacturer, &port.product, &port.serial_number, &port.details}) {
        if (part->empty()) continue;
        if (!text.empty()) text += ", ";
        text += *part;
    }
    return text;
}

std::string description(const PortTarget& target, std::string_view also) {
    std::string text = target.port.title.empty() ? description(target.port) : std::string();
    for (const int number : target.also) text += (text.empty() ? "" : ", ") + std::string(also) + port_name(number);
    return text;
}

}  // namespace zelk20
