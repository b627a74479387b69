#include "link/port_binding.h"

namespace zelk20 {

namespace {
std::size_t index_of(int number) { return static_cast<std::size_t>(number - first_port_number); }
bool known(int number) { return number >= first_port_number && number <= last_port_number; }
}  // namespace

bool same_device(const SystemPort& bound, const SystemPort& port) {
    if (bound.stable_name.empty() || bound.stable_name != port.stable_name) return false;
    // Two adapters alike: only the socket tells them apart.
    if (bound.by_socket || port.by_socket) return bound.usb_socket == port.usb_socket;
    return true;
}

std::array<PortTarget, port_count> PortBindings::targets(const std::vector<SystemPort>& listed) const {
    std::array<PortTarget, port_count> targets{};
    std::vector<bool> taken(listed.size(), false);
    for (std::size_t k = 0; k < port_count; ++k) {
        if (!bound_[k]) continue;
        std::size_t at = 0;
        while (at < listed.size() && (taken[at] || !same_device(*bound_[k], listed[at]))) ++at;
        if (at < listed.size()) {
            targets[k].port = listed[at];
            taken[at] = true;
        } else {
            targets[k].port = *bound_[k];
            targets[k].port.device.clear();
            targets[k].gone = true;
        }
    }
    std::size_t next = 0;
    for (std::size_t k = 0; k < port_count; ++k) {
        if (bound_[k]) continue;
        while (next < listed.size() && taken[next]) ++next;
        if (next == listed.size()) break;
        targets[k].port = listed[next++];
    }
    return targets;
}

PortTarget PortBindings::reach(int number, const std::vector<SystemPort>& listed) {
    if (!known(number)) return {};
    PortTarget target = targets(listed)[index_of(number)];
    if (!target.port.device.empty()) bound_[index_of(number)] = target.port;
    return target;
}

void PortBindings::forget(int number) {
    if (known(number)) bound_[index_of(number)].reset();
}

const std::optional<SystemPort>& PortBindings::bound(int number) const {
    static const std::optional<SystemPort> none;
    return known(number) ? bound_[index_of(number)] : none;
}

PortBindings& run_port_bindings() {
    static PortBindings bindings;
    return bindings;
}

}  // namespace zelk20
