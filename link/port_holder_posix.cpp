#include "link/port_holder.h"

#include <fstream>

#include "link/uucp_lock.h"

namespace zelk20 {

std::optional<PortHolder> port_holder(std::string_view device) {
    if (device.empty()) return std::nullopt;
    const long pid = uucp_lock_holder(device);
    if (pid == 0) return std::nullopt;
    PortHolder holder{.pid = pid, .program = {}};
    // Linux names every process in /proc; elsewhere the PID alone is told.
    std::ifstream name("/proc/" + std::to_string(pid) + "/comm");
    std::getline(name, holder.program);
    return holder;
}

}  // namespace zelk20
