#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk20 {

// A serial device of this computer, as far as the system describes it.
struct SystemPort {
    std::string device;  // the path that opens it: on Linux an adapter's /dev/serial/by-id or by-path name
    std::string name;    // the system's own name for it: ttyS0, ttyUSB0, COM3
    // As the USB device reports them; empty for an on-board port or when it
    // does not say. Windows: the maker is the driver's, where it names one.
    std::string manufacturer;
    std::string product;
    std::string serial_number;
    // What else tells it apart, in the system's words: "if01" (one port of a
    // multi-port adapter), "USB 1-2, 1a86:7523" (an adapter known by its USB
    // socket), "PNP0501 (serial)", "PCI 13a8:0354 (exar_serial)",
    // "Bluetooth 00:1A:7D:DA:71:13, channel 1".
    std::string details{};

    // Linux: what a port name bound to this device finds it by again
    // (port_binding.h): the adapter's by-id name as udev makes it from the
    // USB device's vendor, product, serial number, interface and port, or
    // the kernel's name of an on-board port. An adapter whose by-id name does
    // not single it out (no serial number, or one that another adapter
    // plugged in has too) is known by its USB socket as well.
    std::string stable_name{};
    std::string usb_socket{};  // "1-2", "1-1.4": bus and ports up to the USB device; empty when not USB
    bool by_socket = false;  // opened through /dev/serial/by-path and found again only in the same socket
    // False for an adapter the kernel has just announced and udev has not yet
    // given its link and its group: it opens as absent until it is ready.
    bool ready = true;
    // Windows: the Device Manager's name for it, "USB Serial Port" (see
    // windows_ports.h); the device is told by it and not by its path
    // \\.\COM4, which says nothing COM4 does not. Empty on Linux, whose paths speak.
    std::string title{};

    friend bool operator==(const SystemPort&, const SystemPort&) = default;
};

// Linux: how the list asks the kernel for the UART type of a port (the
// TIOCGSERIAL request on its node) when sysfs will not say it: nothing when
// the node cannot be asked. An empty query asks the kernel itself; tests
// answer for it.
using UartTypeQuery = std::function<std::optional<int>(const std::filesystem::path& node)>;

// The system's serial ports in the order the port names deal them out,
// read afresh at every call so that an adapter plugged in later is found.
// Linux, read under `root` (sys/class/tty, dev, run/udev); an empty `root`
// is "/", or the folder in the environment variable ZELK20_SYSTEM_ROOT
// where that is set (a made-up machine, for trying the list out):
// 1. the on-board UARTs (ttyS, ttyAMA, ttymxc, ttyO, ttyTHS and the like,
//    whose UART the kernel found; not the placeholders it always registers),
//    by name and number;
// 2. USB adapters, in the order of the by-id names udev makes from their
//    sysfs attributes, then by USB socket; opened through /dev/serial/by-id,
//    or by-path for those known by their socket, or by their kernel name
//    where no udev runs;
// 3. other serial devices with hardware behind them, by name;
// 4. bound Bluetooth rfcomm ports, by number, whether their link is up or not.
// Windows: the ports that exist now, by COM number, as windows_ports.h
// makes them from what SetupAPI and the DOS device table say (COM12 and
// above among them); `root` is not used.
std::vector<SystemPort> system_ports(const std::filesystem::path& root = {}, const UartTypeQuery& ask_uart_type = {});

// Windows: the USB adapters plugged in that Windows numbered above COM11,
// which no port name reaches (the list's tooltip and zelk20ctl ports advise
// giving them a number up to COM11); listed afresh. Linux: none, as the names
// are dealt out over the devices there.
std::vector<SystemPort> ports_out_of_reach();

// What the port name COMk (`number` 1 to 11) reaches, out of `ports` (as
// system_ports gives them).
struct PortTarget {
    SystemPort port;       // port.device is empty when COMk reaches no device now
    std::string variable;  // "ZELK20_COM3" when that environment variable set the device; else empty
    // Linux: COMk is bound to a device that is not there now; `port` then
    // describes that device as it was last seen (its device stays empty).
    bool gone = false;
    std::vector<int> also{};  // other port numbers that reach the same device (a pin and the list)
};
// Linux: the environment variable that pins COMk (`number` 1 to 11) to a device
// ("ZELK20_COM3"), and the device it names; none when it is unset or empty.
std::string pin_variable(int number);
std::optional<std::string> pinned_device(int number);

// Linux: the device in ZELK20_COMk where that is set (described when it is
// one of `ports`), else what the run's port bindings give COMk (see
// port_binding.h); a COMk beyond them reaches none. Binds nothing.
// Windows: the port of `ports` named COMk; none when COMk does not exist.
PortTarget port_target(int number, const std::vector<SystemPort>& ports);

// What the port name reaches now (port_target() for COM1 to COM11, a
// device path as it is): for the port list's tooltips and the connection
// line. Binds nothing.
PortTarget port_state(std::string_view name);

// "/dev/serial/by-id/usb-FTDI_...-port0 (ttyUSB0)", "/tmp/module (ZELK20_COM1)":
// the device and, where the path does not say it, its name or the variable
// that set it. A device with a title is told by it and its description:
// "USB Serial Port (FTDI, A1B2C3)". Empty when there is no device.
std::string device_text(const PortTarget& target);
// "FTDI, FT232R USB UART, A1B2C3": what the system says about the device,
// with its details; may be empty.
std::string description(const SystemPort& port);
// What the system says about what a port name reaches beyond device_text()
// (the description, unless the title carries it), followed by the other names
// that reach that device (PortTarget::also), each after `also`: "..., A1B2C3, also COM3".
std::string description(const PortTarget& target, std::string_view also);

// How the connection line, the report and zelk20ctl's messages name
// `device`, which the port name `name` opened (device_path()): on Linux the
// path itself; on Windows device_text() of the port named so, its Device
// Manager's words, and empty when the system has no such port. Lists the
// ports on Windows: asked once per open, never per poll tick.
std::string device_shown(std::string_view name, std::string_view device);

}  // namespace zelk20
