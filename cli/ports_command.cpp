#include "cli/commands.h"

#include <ostream>

#include "cli/printed_lines.h"
#include "link/port_holder.h"
#include "link/port_list.h"
#include "link/port_names.h"

namespace zelk20::cli {

int ports(const Options& options, std::ostream& out) {
    const std::vector<SystemPort> listed = system_ports();
    for (int number = first_port_number; number <= last_port_number; ++number) {
        const PortTarget target = port_target(number, listed);
        out << port_line(port_name(number), target, port_holder(target.port.device), options.language) << '\n';
    }
    for (const SystemPort& port : ports_out_of_reach()) out << out_of_reach_line(port, options.language) << '\n';
    return exit_done;
}

}  // namespace zelk20::cli
