#pragma once

#include "texts/text_sets.h"

// What zelk20ctl monitor --modbus says, German and English; "{}" marks where a value goes.
namespace zelk20::modbus::texts {

inline constexpr Message modbus_address{
    "--modbus braucht [ADRESSE:]PORT: PORT 1 bis 65535, ADRESSE eine IPv4-Adresse (0.0.0.0: alle) oder eine "
    "IPv6-Adresse in Klammern ([::1]), nicht {}",
    "--modbus needs [ADDRESS:]PORT: PORT 1 to 65535, ADDRESS an IPv4 address (0.0.0.0: all) or an IPv6 address "
    "in brackets ([::1]), not {}"};
inline constexpr Message modbus_goes_with_monitor{"--modbus gehört zu monitor", "--modbus goes with monitor"};
// The address, then the system's reason.
inline constexpr Message modbus_cannot_listen{"Modbus: {} lässt sich nicht öffnen ({})",
                                              "Modbus: cannot listen on {} ({})"};
inline constexpr Message modbus_summary{"Modbus: {} Master bedient, {} abgewiesen (mehr als {} zugleich)",
                                        "Modbus: {} masters served, {} turned away (more than {} at once)"};

}  // namespace zelk20::modbus::texts
