#pragma once

// A made-up Linux machine for the port list: sys, dev and run/udev under a
// folder of the test's own, laid out as the kernel and udev lay them out.
// Class entries are relative symbolic links into sys/devices, as on a real
// machine. The serial core's ports come in two layouts: before 6.5 a tty
// hangs off its hardware device; from 6.5 on the kernel puts a controller
// and a port device of its own bus, serial-base, between them (and every
// such port then has a driver, "port", placeholders too).
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

#include "tests/support/environment.h"

namespace zelk20::test {

enum class KernelLayout { before_6_5, from_6_5 };

// What a USB device says about itself; an empty field is a file it lacks.
struct UsbDevice {
    std::string vendor_id;
    std::string product_id;
    std::string manufacturer;
    std::string product;
    std::string serial;
};

inline const UsbDevice ftdi{"0403", "6001", "FTDI", "FT232R USB UART", "A1B2C3"};
inline const UsbDevice cp2102{"10c4", "ea60", "Silicon Labs", "CP2102 USB to UART Bridge Controller", "0001"};
inline const UsbDevice ch340{"1a86", "7523", "", "USB Serial", ""};  // a cheap adapter: no maker, no serial number
inline const UsbDevice ft2232{"0403", "6010", "FTDI", "Dual RS232-HS", "FT5ZVRJN"};
inline const UsbDevice arduino{"2341", "0043", "Arduino (www.arduino.cc)", "0043", "7563331313335"};
inline const UsbDevice exar_usb{"04e2", "1410", "Exar Corp.", "XR21V1410 USB-UART IC", "K7J2Q"};
inline const UsbDevice intel_bluetooth{"8087", "0026", "Intel Corp.", "AX201 Bluetooth", ""};

// The hardware a serial-core port belongs to: a folder under sys/devices,
// its bus and its driver.
struct Hardware {
    std::string folder;  // "pnp0/00:05", "platform/serial8250", "pci0000:00/0000:00:1c.0/0000:03:00.0"
    std::string bus;     // "pnp", "platform", "pci"
    std::string driver;  // "serial", "serial8250", "exar_serial"
    std::vector<std::pair<std::string, std::string>> attributes{};  // its files: PnP id, PCI vendor and device
};

inline const Hardware pnp_uart{"pnp0/00:05", "pnp", "serial", {{"id", "PNP0501"}}};
inline const Hardware pnp_uart_2{"pnp0/00:06", "pnp", "serial", {{"id", "PNP0501"}}};
inline const Hardware legacy_8250{"platform/serial8250", "platform", "serial8250"};
inline const Hardware exar_card{"pci0000:00/0000:00:1c.0/0000:03:00.0", "pci", "exar_serial",
                                {{"vendor", "0x13a8"}, {"device", "0x0354"}}};
// A Raspberry Pi 5: its debug UART (ttyAMA10) and the first UART of its GPIO header (ttyAMA0).
inline const Hardware pi5_debug_uart{"platform/axi/107d001000.serial", "platform", "uart-pl011"};
inline const Hardware pi5_header_uart{"platform/axi/1000120000.pcie/1f00030000.serial", "platform", "uart-pl011"};

// One USB serial port as the kernel and udev give it.
struct Adapter {
    std::string name;    // ttyUSB0, ttyACM0
    std::string socket;  // the USB device's place on bus 1: "1-2"
    UsbDevice usb;
    // udev's links; both empty while udev has not got to the port (or when
    // no udev runs). by_id alone is left empty for the second of two
    // adapters alike: udev keeps one link for both.
    std::string by_id;
    std::string by_path;
    int interface{};
    bool acm{};               // a CDC-ACM device: the tty hangs off the interface itself
    std::string node_link{};  // the node dev/NAME is a link to this (a pseudo-terminal); else a plain file
};

// udev's names for the adapters of the tests, as udev writes them.
inline const std::string ftdi_id = "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
inline const std::string cp2102_id = "usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0";
inline const std::string ch340_id = "usb-1a86_USB_Serial-if00-port0";
inline const std::string arduino_id = "usb-Arduino__www.arduino.cc__0043_7563331313335-if00";
// The by-path name of a port of the USB device in `socket` ("1-2", "1-1.3") on bus 1.
inline std::string usb_path(const std::string& socket, int interface = 0, bool acm = false) {
    return "pci-0000:00:14.0-usb-0:" + socket.substr(2) + ":1." + std::to_string(interface) + (acm ? "" : "-port0");
}
// The adapters as udev has done with them; the node a link to `node_link` where that is given.
inline Adapter ftdi_in(const std::string& name, const std::string& socket, const std::string& node_link = "") {
    return {name, socket, ftdi, ftdi_id, usb_path(socket), 0, false, node_link};
}
inline Adapter cp2102_in(const std::string& name, const std::string& socket, const std::string& node_link = "") {
    return {name, socket, cp2102, cp2102_id, usb_path(socket), 0, false, node_link};
}
inline Adapter ch340_in(const std::string& name, const std::string& socket, const std::string& node_link = "") {
    return {name, socket, ch340, ch340_id, usb_path(socket), 0, false, node_link};
}

class FakeMachine {
public:
    explicit FakeMachine(std::filesystem::path root, KernelLayout layout = KernelLayout::before_6_5)
        : root_(std::move(root)), layout_(layout) {
        std::filesystem::create_directories(root_ / "sys/class/tty");
        std::filesystem::create_directories(root_ / "dev");
    }

    const std::filesystem::path& root() const { return root_; }
    std::string dev(const std::string& name) const { return (root_ / "dev" / name).string(); }
    std::string by_id(const std::string& link) const { return (root_ / "dev/serial/by-id" / link).string(); }
    std::string by_path(const std::string& link) const { return (root_ / "dev/serial/by-path" / link).string(); }

    void file(const std::filesystem::path& path, const std::string& text) const {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text << '\n';
    }
    void link(const std::filesystem::path& path, const std::filesystem::path& target) const {
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::create_symlink(target, path);
    }

    // udev runs: its control socket stands in run/udev, and it notes each
    // device it has done with in run/udev/data.
    void run_udev() const { file(root_ / "run/udev/control", ""); }

    // A UART the kernel found on `hardware`; `type` is the serial core's
    // type file (nullptr: none), `root_only` makes it readable by root only,
    // as before kernel 5.7.
    void uart(const std::string& name, const Hardware& hardware, int index, const char* type = "4",
              bool root_only = false) const {
        device(hardware.folder, hardware.bus, hardware.driver);
        for (const auto& [name, value] : hardware.attributes) file(root_ / "sys/devices" / hardware.folder / name, value);
        std::string parent = hardware.folder;
        if (layout_ == KernelLayout::from_6_5) {
            const std::string base = std::filesystem::path(hardware.folder).filename().string();
            const std::string controller = hardware.folder + "/" + base + ":0";
            device(controller, "serial-base", "ctrl");
            parent = controller + "/" + base + ":0." + std::to_string(index);
            device(parent, "serial-base", "port");
        }
        const std::string folder = parent + "/tty/" + name;
        tty(name, folder, "../..", "4:" + std::to_string(64 + index));
        if (type == nullptr) return;
        const std::filesystem::path type_file = root_ / "sys/devices" / folder / "type";
        file(type_file, type);
        if (root_only) {
            // Root's own, mode 0400; a test run by another user takes it away from itself.
            std::filesystem::permissions(
                type_file, ::geteuid() == 0 ? std::filesystem::perms::owner_read : std::filesystem::perms::none,
                std::filesystem::perm_options::replace);
        }
    }
    // A 16550A on the main board, found by the kernel through PnP.
    void on_board_uart(int number, const char* type = "4") const {
        uart("ttyS" + std::to_string(number), pnp_uart, number, type);
    }
    // One of the ports every PC kernel registers without a UART behind it.
    void placeholder_uart(int number, bool with_type = true) const {
        uart("ttyS" + std::to_string(number), legacy_8250, number, with_type ? "0" : nullptr);
    }
    // What every PC kernel has: virtual consoles, the console, ptmx and the
    // placeholder ttyS ports from `first_placeholder` to 3.
    void pc_kernel(int first_placeholder) const {
        for (const char* name : {"console", "ptmx", "tty", "tty0", "tty1", "tty63"}) virtual_tty(name);
        for (int k = first_placeholder; k < 4; ++k) placeholder_uart(k);
    }
    void virtual_tty(const std::string& name) const { tty(name, "virtual/tty/" + name, "", "5:0"); }

    // A USB serial port; the USB device is made once for all its interfaces.
    void plug(const Adapter& adapter) const {
        const std::string usb_device = "pci0000:00/0000:00:14.0/usb1/" + adapter.socket;
        device(usb_device, "usb", "usb");
        const std::filesystem::path at = root_ / "sys/devices" / usb_device;
        file(at / "idVendor", adapter.usb.vendor_id);
        file(at / "idProduct", adapter.usb.product_id);
        if (!adapter.usb.manufacturer.empty()) file(at / "manufacturer", adapter.usb.manufacturer);
        if (!adapter.usb.product.empty()) file(at / "product", adapter.usb.product);
        if (!adapter.usb.serial.empty()) file(at / "serial", adapter.usb.serial);

        const std::string interface = usb_device + "/" + adapter.socket + ":1." + std::to_string(adapter.interface);
        device(interface, "usb", adapter.acm ? "cdc_acm" : "ftdi_sio");
        file(root_ / "sys/devices" / interface / "bInterfaceNumber", two_digits(adapter.interface));
        std::string parent = interface;
        if (!adapter.acm) {
            parent = interface + "/" + adapter.name;
            device(parent, "usb-serial", "ftdi_sio");
            file(root_ / "sys/devices" / parent / "port_number", "0");
        }
        const std::string numbers = (adapter.acm ? "166:" : "188:") + number_of(adapter.name);
        tty(adapter.name, parent + "/tty/" + adapter.name, "../..", numbers, adapter.node_link);
        if (!(adapter.by_id + adapter.by_path).empty()) udev_done(adapter);
    }
    // udev has got to the port (with the kernel, or a moment after it): its
    // links, the by-id link taken over from an adapter alike, and its data
    // base entry while udev runs.
    void udev_done(const Adapter& adapter) const {
        if (!adapter.by_id.empty()) {
            std::filesystem::remove(root_ / "dev/serial/by-id" / adapter.by_id);
            link(root_ / "dev/serial/by-id" / adapter.by_id, "../../" + adapter.name);
        }
        if (!adapter.by_path.empty()) link(root_ / "dev/serial/by-path" / adapter.by_path, "../../" + adapter.name);
        if (std::filesystem::exists(root_ / "run/udev/control")) {
            file(root_ / "run/udev/data" / ((adapter.acm ? "c166:" : "c188:") + number_of(adapter.name)), "");
        }
    }
    // The USB device in `socket` pulled out: its ports, nodes and links go.
    void unplug(const std::string& socket) const {
        namespace fs = std::filesystem;
        const std::string usb_device = "pci0000:00/0000:00:14.0/usb1/" + socket;
        std::vector<std::string> gone;
        for (const fs::directory_entry& entry : fs::directory_iterator(root_ / "sys/class/tty")) {
            if (fs::read_symlink(entry.path()).string().find(usb_device + "/") != std::string::npos) {
                gone.push_back(entry.path().filename().string());
            }
        }
        for (const std::string& name : gone) {
            std::string numbers;
            std::getline(std::ifstream(root_ / "sys/class/tty" / name / "dev"), numbers);
            fs::remove(root_ / "run/udev/data" / ("c" + numbers));
            fs::remove(root_ / "sys/class/tty" / name);
            fs::remove(root_ / "dev" / name);
            for (const char* folder : {"dev/serial/by-id", "dev/serial/by-path"}) {
                std::error_code none;
                for (fs::directory_iterator it(root_ / folder, none), end; !none && it != end; it.increment(none)) {
                    if (fs::read_symlink(it->path()).filename() == name) fs::remove(it->path());
                }
            }
        }
        fs::remove_all(root_ / "sys/devices" / usb_device);
    }

    // A bound Bluetooth rfcomm port; with its link up it hangs off the
    // connection of the radio in USB socket `radio_socket`, else it is virtual.
    void rfcomm(const std::string& name, const std::string& address, int channel,
                const std::string& radio_socket = "") const {
        std::string folder = "virtual/tty/" + name;
        std::string device_link;
        if (!radio_socket.empty()) {
            const std::string radio = "pci0000:00/0000:00:14.0/usb1/" + radio_socket;
            device(radio, "usb", "usb");
            file(root_ / "sys/devices" / radio / "idVendor", intel_bluetooth.vendor_id);
            file(root_ / "sys/devices" / radio / "idProduct", intel_bluetooth.product_id);
            file(root_ / "sys/devices" / radio / "manufacturer", intel_bluetooth.manufacturer);
            file(root_ / "sys/devices" / radio / "product", intel_bluetooth.product);
            const std::string connection = radio + "/" + radio_socket + ":1.0/bluetooth/hci0/hci0:256";
            device(connection, "bluetooth", "");
            folder = connection + "/tty/" + name;
            device_link = "../..";
        }
        tty(name, folder, device_link, "216:" + number_of(name));
        file(root_ / "sys/devices" / folder / "address", address);
        file(root_ / "sys/devices" / folder / "channel", std::to_string(channel));
    }

private:
    // A device folder on `bus`, claimed by `driver` (none when empty).
    void device(const std::string& folder, const std::string& bus, const std::string& driver) const {
        namespace fs = std::filesystem;
        const fs::path at = root_ / "sys/devices" / folder;
        fs::create_directories(at);
        fs::create_directories(root_ / "sys/bus" / bus / "drivers");
        if (!fs::is_symlink(at / "subsystem")) link(at / "subsystem", fs::relative(root_ / "sys/bus" / bus, at));
        if (driver.empty() || fs::is_symlink(at / "driver")) return;
        fs::create_directories(root_ / "sys/bus" / bus / "drivers" / driver);
        link(at / "driver", fs::relative(root_ / "sys/bus" / bus / "drivers" / driver, at));
    }
    // sys/class/tty/NAME, pointing at `folder` (relative to sys/devices),
    // whose device link is `device_link` (none when empty); and the node dev/NAME.
    void tty(const std::string& name, const std::string& folder, const std::string& device_link,
             const std::string& numbers, const std::string& node_link = "") const {
        const std::filesystem::path at = root_ / "sys/devices" / folder;
        std::filesystem::create_directories(at);
        if (!device_link.empty()) link(at / "device", device_link);
        file(at / "dev", numbers);
        link(root_ / "sys/class/tty" / name, std::filesystem::path("../../devices") / folder);
        if (node_link.empty()) {
            file(root_ / "dev" / name, "");
        } else {
            link(root_ / "dev" / name, node_link);
        }
    }
    static std::string two_digits(int number) { return (number < 10 ? "0" : "") + std::to_string(number); }
    static std::string number_of(const std::string& name) {
        std::size_t digits = name.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
        return name.substr(digits);
    }

    std::filesystem::path root_;
    KernelLayout layout_;
};

// The program's port list reads the made-up machine at `root` (through
// ZELK20_SYSTEM_ROOT, which child programs inherit) while this lives.
class SystemRoot {
public:
    explicit SystemRoot(const std::filesystem::path& root) {
        if (const char* before = std::getenv(variable)) before_ = before;
        set_variable(variable, root.string());
    }
    ~SystemRoot() {
        if (before_) {
            set_variable(variable, *before_);
        } else {
            unset_variable(variable);
        }
    }
    SystemRoot(const SystemRoot&) = delete;
    SystemRoot& operator=(const SystemRoot&) = delete;

private:
    static constexpr const char* variable = "ZELK20_SYSTEM_ROOT";
    std::optional<std::string> before_;
};

}  // namespace zelk20::test
