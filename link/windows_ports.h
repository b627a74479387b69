#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/port_list.h"

// Windows' serial ports as the Device Manager shows them, made from what the
// system says about them. Windows gives each port its own COM number; what
// the tool adds is which of them exist and what they are. The records come
// from SetupAPI and the DOS device names (windows_port_records(), the one
// place that calls them); turning them into the port list is standard C++,
// so that it is tried on every system with records written by hand.
namespace zelk20 {

// One device of the "Ports (COM & LPT)" class, as SetupAPI gives it.
struct PortsClassRecord {
    std::string port_name;      // "COM4", "LPT1": PortName in the device's registry key
    std::string friendly_name;  // "USB Serial Port (COM4)": the Device Manager's name
    std::string description;    // "USB Serial Port": the driver's name, where there is no friendly name
    std::string bus_description;  // "FT232R USB UART": what the device itself reports (the USB product string)
    std::string manufacturer;     // "FTDI", "(Standard port types)": the driver's maker
    // The device instance id ("Device instance path"): "USB\VID_0403&PID_6001\A1B2C3",
    // "FTDIBUS\VID_0403+PID_6001+A1B2C3A\0000", "ACPI\PNP0501\1".
    std::string instance_id;
    // The one of the device it hangs off: the USB device of an FTDI port or
    // of one interface of a composite device; empty where it is not known.
    std::string parent_instance_id{};
    bool present = false;  // plugged in now; Windows keeps the records of adapters plugged in before
};

// A COM name the system's DOS device table holds, and the device it leads to
// ("\Device\Serial0", "\Device\VCP0"): a port that opens even where no
// Ports-class device names it (a virtual port, Wine's mapped ones).
struct DosComName {
    std::string name;  // "COM3"
    std::string target;
};

struct WindowsPortRecords {
    std::vector<PortsClassRecord> ports_class;
    std::vector<DosComName> dos_names;
};

// Windows only: what the system says now (SetupAPI's Ports class, present
// devices and those seen before, and the DOS device table's COM names).
WindowsPortRecords windows_port_records();

// The number in "COM4" (any number, in any case); none for another name.
std::optional<int> com_number(std::string_view name);

// The serial ports that exist now, by COM number: each present Ports-class
// device with a COM name, then each COM name only the DOS device table
// holds. A port is opened as \\.\COMk; `title` is the Device Manager's name
// without its "(COM4)", `manufacturer` the driver's maker unless it is a
// stand-in ("(Standard port types)", "Microsoft" for Windows' own USB
// driver), `product` what the device reports where it adds to the title,
// `serial_number` the USB serial number out of the instance ids (an FTDI
// port's without the channel letter FTDI's driver appends), `details` the
// channel of a multi-channel FTDI chip ("channel B"), a plug-and-play id
// ("PNP0501") and the USB ids where no maker is known ("USB 2341:0043"). A
// port only the DOS device table holds is titled with the device it leads to.
std::vector<SystemPort> windows_system_ports(const WindowsPortRecords& records);

// The USB adapters plugged in that Windows numbered above COM11, which no
// port name of the tool reaches, described as windows_system_ports() does.
std::vector<SystemPort> windows_ports_out_of_reach(const WindowsPortRecords& records);

}  // namespace zelk20
