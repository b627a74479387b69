#pragma once

#include <string_view>

// The maker and the model of the module, as a plant's dashboard or a PLC's
// device list names it: one spelling for every interface that tells it.
namespace zelk20 {

inline constexpr std::string_view module_maker = "KORVA Elektronik GmbH";
inline constexpr std::string_view module_model = "Tessaro ZELK20 Redundancy Module";

}  // namespace zelk20
