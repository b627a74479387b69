#pragma once

#include <array>
#include <optional>
#include <vector>

#include "link/port_list.h"
#include "link/port_names.h"

namespace zelk20 {

// Which device each port name is bound to in this run. A name that is not
// bound is dealt the k-th device of the system's list, k counted among the
// names and devices not bound; once it has reached a device it stays with
// that device (found again by its stable name) until the user picks it anew
// in the port list: while the device is gone the name reaches nothing, and
// another adapter, unplugged, plugged in or sorting earlier, never takes its
// place. So the monitor's reopen and each exchange of the parameter window
// talk to the module they started with, or to none.
class PortBindings {
public:
    // What every name reaches in `listed` (as system_ports() gives it), index
    // 0 for COM1; pins are not looked at. Binds nothing.
    std::array<PortTarget, port_count> targets(const std::vector<SystemPort>& listed) const;
    // What COMk (`number` 1 to 11) reaches; it is bound to that device if it
    // reaches one (or the binding brought up to date if it is bound already).
    PortTarget reach(int number, const std::vector<SystemPort>& listed);
    // COMk is no longer bound: the user picked it, and its next reach binds it anew.
    void forget(int number);
    // The device COMk is bound to, as last seen; none when it is not bound.
    const std::optional<SystemPort>& bound(int number) const;

private:
    std::array<std::optional<SystemPort>, port_count> bound_{};
};

// Whether `port` is the device `bound` was: the same stable name and, where
// either is known by its USB socket, the same socket.
bool same_device(const SystemPort& bound, const SystemPort& port);

// The run's bindings, which every open of a port name goes by (the
// program's one thread opens ports).
PortBindings& run_port_bindings();

}  // namespace zelk20
