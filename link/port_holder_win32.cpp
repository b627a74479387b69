#include "link/port_holder.h"

namespace zelk20 {

// Windows keeps no lock files: a port held by another program shows only
// when it is opened.
std::optional<PortHolder> port_holder(std::string_view) { return std::nullopt; }

}  // namespace zelk20
