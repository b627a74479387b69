// The Linux port list, read from sysfs and /dev the way established serial
// libraries and udev's own rules do it. No port is opened to ask about it
// (that would need the dialout group and could toggle the modem lines of a
// device in use), except an on-board port whose sysfs type only root may
// read, on kernels before 5.7.
#include "link/port_list.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>
#include <tuple>

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "link/port_binding.h"
#include "link/port_names.h"
#include "link/sysfs_text.h"

namespace zelk20 {
namespace {

namespace fs = std::filesystem;

// A sysfs attribute's first line, without its line end; empty when
// unreadable. A page at most, as sysfs gives (a made-up machine may hold more).
std::string attribute(const fs::path& file) {
    constexpr std::size_t sysfs_page = 4096;
    std::ifstream in(file, std::ios::binary);
    std::string text(sysfs_page, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return attribute_line(text);
}

// The name of the folder a sysfs link (driver, subsystem) points to; empty without one.
std::string link_name(const fs::path& link) {
    std::error_code error;
    const fs::path target = fs::read_symlink(link, error);
    return error ? std::string() : target.filename().string();
}

// The UARTs of a main board or a system on chip: the PC's ttyS (on PCI cards
// too), the Raspberry Pi's ttyAMA, i.MX's ttymxc and ttyLP, OMAP's ttyO,
// Tegra's ttyTHS, Samsung's ttySAC, Qualcomm's ttyMSM, Amlogic's ttyAML.
constexpr std::array<std::string_view, 9> on_board_stems = {"ttyS",   "ttyAMA", "ttymxc", "ttyLP", "ttyO",
                                                            "ttyTHS", "ttySAC", "ttyMSM", "ttyAML"};

std::optional<long> on_board_number(std::string_view name) {
    const auto [stem, number, whole] = name_order(name);
    if (number < 0 || std::ranges::find(on_board_stems, stem) == on_board_stems.end()) return std::nullopt;
    return number;
}

// The UART type the serial core reports (0 is PORT_UNKNOWN: a port the
// kernel registered without hardware behind it, like the ttyS1 to ttyS31
// every PC kernel has). sysfs `type` says it, without opening the port;
// before 5.7 only root may read it, and then the port itself is asked
// (TIOCGSERIAL, as other serial libraries do; it needs the dialout group the
// tool needs anyway). None where neither tells.
std::optional<int> uart_type(const fs::path& entry, const fs::path& node, const UartTypeQuery& ask) {
    const fs::path file = entry / "type";
    std::error_code error;
    if (!fs::exists(file, error)) return std::nullopt;
    std::ifstream in(file);
    if (!in) return ask(node);  // there, but not ours to read
    return uart_type_number(attribute(file));
}

// Opening the port may raise and drop its modem lines, so each port is asked
// once a run: its UART does not change while the computer runs.
std::optional<int> kernel_uart_type(const fs::path& node) {
    static std::map<fs::path, int> told;
    if (const auto known = told.find(node); known != told.end()) return known->second;
    const int fd = ::open(node.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    serial_struct info{};
    const bool answered = ::ioctl(fd, TIOCGSERIAL, &info) == 0;
    ::close(fd);
    if (!answered) return std::nullopt;
    told.emplace(node, info.type);
    return info.type;
}

// Where no type tells, a port of the serial8250 placeholder device is taken as empty.
bool placeholder(const fs::path& entry, const fs::path& device, const fs::path& node, const UartTypeQuery& ask) {
    if (const std::optional<int> type = uart_type(entry, node, ask)) return *type == 0;
    std::error_code error;
    return fs::canonical(device, error).string().find("serial8250") != std::string::npos;
}

// What an on-board port's hardware is: the device above the serial core's
// own port and controller devices (kernels from 6.5 on put those between):
// "PNP0501 (serial)", "PCI 13a8:0354 (exar_serial)", "fe201000.serial (uart-pl011)".
std::string hardware_text(const fs::path& device, const fs::path& top) {
    std::error_code error;
    fs::path at = fs::canonical(device, error);
    if (error) return {};
    while (at != top && at.string().starts_with(top.string()) && link_name(at / "subsystem") == "serial-base") {
        at = at.parent_path();
    }
    const std::string driver = link_name(at / "driver");
    std::string what;
    if (const std::string pnp_id = attribute(at / "id"); !pnp_id.empty()) {
        what = pnp_id;
    } else if (link_name(at / "subsystem") == "pci") {
        auto hex = [](std::string id) { return id.starts_with("0x") ? id.substr(2) : id; };
        what = "PCI " + hex(attribute(at / "vendor")) + ":" + hex(attribute(at / "device"));
    } else {
        what = at.filename().string();
        if (what == driver) return what;
    }
    return driver.empty() ? what : what + " (" + driver + ")";
}

// What udev's usb_id takes from sysfs for an adapter's names, and where.
struct UsbFacts : UsbNames {
    fs::path device;  // the USB device's folder
};

// The USB device the tty hangs off, through its interface; none for a tty that is not USB.
std::optional<UsbFacts> usb_facts(const fs::path& device, const fs::path& top) {
    std::error_code error;
    UsbFacts facts;
    for (fs::path at = fs::canonical(device, error); !error && at != top && at.string().starts_with(top.string());
         at = at.parent_path()) {
        if (facts.interface_number.empty() && facts.port_number.empty() && fs::exists(at / "port_number", error)) {
            facts.port_number = attribute(at / "port_number");
        }
        if (facts.interface_number.empty() && fs::exists(at / "bInterfaceNumber", error)) {
            facts.interface_number = attribute(at / "bInterfaceNumber");
        }
        if (!fs::exists(at / "idVendor", error)) continue;
        facts.device = at;
        facts.vendor_id = attribute(at / "idVendor");
        facts.product_id = attribute(at / "idProduct");
        facts.manufacturer = attribute(at / "manufacturer");
        facts.product = attribute(at / "product");
        facts.serial = attribute(at / "serial");
        return facts;
    }
    return std::nullopt;
}

// Device name (ttyUSB0) to the name of its link in a dev/serial folder; the
// first by name where a device has more than one.
std::map<std::string, std::string> links_by_device(const fs::path& folder) {
    std::map<std::string, std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code link_error;
        const fs::path target = fs::read_symlink(it->path(), link_error);
        if (link_error || !fs::exists(it->path(), link_error)) continue;
        const std::string link = it->path().filename().string();
        auto [place, added] = names.try_emplace(target.filename().string(), link);
        if (!added && link < place->second) place->second = link;
    }
    return names;
}

// The folders the list is read from.
struct Tree {
    fs::path sys;
    fs::path sys_top;  // sys, canonical: where the device links lead
    fs::path dev;
    fs::path by_id;
    fs::path by_path;
    fs::path udev_data;  // what udev has done with each device; only while udev runs
};

enum class Kind { on_board, usb, other, bluetooth };

// A listed port and its place in the list: the kind of port, then a name and numbers.
struct Placed {
    fs::path entry;  // in sys/class/tty
    SystemPort port;
    Kind kind = Kind::other;
    std::string order_name;
    std::vector<long> order_numbers;
    std::optional<UsbFacts> usb;
};

// A bound rfcomm port, described by the remote device and channel it
// connects to, not by the local radio its connection hangs off; listed
// whether or not its link is up, so that it never shifts the ports before it.
std::optional<Placed> place_bluetooth(const fs::path& entry, const std::string& name, const Tree& tree) {
    std::error_code check;
    if (!fs::exists(tree.dev / name, check)) return std::nullopt;
    Placed placed;
    placed.kind = Kind::bluetooth;
    placed.port.device = (tree.dev / name).string();
    placed.port.name = name;
    const std::string address = attribute(entry / "address");
    const std::string channel = attribute(entry / "channel");
    placed.port.details = "Bluetooth " + address + ", channel " + channel;
    placed.port.stable_name = address.empty() ? name : "bluetooth-" + address + "-" + channel;
    placed.order_numbers = {std::get<1>(name_order(name))};
    return placed;
}

// The tty in sys/class/tty, if it is a serial port that can be opened.
std::optional<Placed> place(const fs::path& entry, const Tree& tree, const UartTypeQuery& ask) {
    const std::string name = entry.filename().string();
    if (name.starts_with("rfcomm")) return place_bluetooth(entry, name, tree);
    const fs::path device = entry / "device";
    const fs::path node = tree.dev / name;
    std::error_code check;
    // Virtual consoles, the console and pseudo-terminals have no device behind them.
    if (!fs::exists(device, check)) return std::nullopt;
    if (!fs::exists(node, check)) return std::nullopt;  // no node to open
    if (placeholder(entry, device, node, ask)) return std::nullopt;

    Placed placed;
    placed.entry = entry;
    placed.port.device = node.string();
    placed.port.name = name;
    placed.port.stable_name = name;
    const auto [stem, number, whole] = name_order(name);
    if (on_board_number(name)) {
        // An on-board port is real only with a driver that claimed it.
        if (!fs::exists(device / "driver", check)) return std::nullopt;
        placed.kind = Kind::on_board;
        placed.order_name = stem;
        placed.order_numbers = {number};
        placed.port.details = hardware_text(device, tree.sys_top);
        return placed;
    }
    placed.usb = usb_facts(device, tree.sys_top);
    if (!placed.usb) {
        placed.order_name = stem;
        placed.order_numbers = {number};
        return placed;
    }
    placed.kind = Kind::usb;
    placed.port.manufacturer = placed.usb->manufacturer;
    placed.port.product = placed.usb->product;
    placed.port.serial_number = placed.usb->serial;
    placed.port.stable_name = by_id_name(*placed.usb);
    placed.port.usb_socket = placed.usb->device.filename().string();
    placed.order_name = placed.port.stable_name;
    placed.order_numbers = numbers_in(placed.port.usb_socket);
    return placed;
}

// Each adapter's way in: by-id where its by-id name is its own, by-path (its
// USB socket) where it has no serial number or shares its by-id name with
// another adapter (udev then keeps one link for both, and which adapter it
// reaches depends on the order they came in). Without its link while udev
// runs and has not yet done with it (no entry in its data base under the
// tty's device numbers), the adapter is not ready: udev has not given it its
// group either.
void name_adapters(std::vector<Placed>& placed, const Tree& tree) {
    const std::map<std::string, std::string> by_id = links_by_device(tree.by_id);
    const std::map<std::string, std::string> by_path = links_by_device(tree.by_path);
    std::map<std::string, int> alike;            // by-id name: adapters that have it
    std::map<fs::path, int> ports_of_device;     // USB device: its ports
    for (const Placed& p : placed) {
        if (p.kind != Kind::usb) continue;
        ++alike[p.port.stable_name];
        ++ports_of_device[p.usb->device];
    }
    for (Placed& p : placed) {
        if (p.kind != Kind::usb) continue;
        SystemPort& port = p.port;
        port.by_socket = port.serial_number.empty() || alike[port.stable_name] > 1;
        std::vector<std::string> details;
        if (ports_of_device[p.usb->device] > 1) details.push_back("if" + p.usb->interface_number);
        if (port.by_socket) {
            details.push_back("USB " + port.usb_socket);
            details.push_back(p.usb->vendor_id + ":" + p.usb->product_id);
        }
        for (const std::string& detail : details) port.details += (port.details.empty() ? "" : ", ") + detail;

        const auto& links = port.by_socket ? by_path : by_id;
        if (const auto link = links.find(port.name); link != links.end()) {
            port.device = ((port.by_socket ? tree.by_path : tree.by_id) / link->second).string();
        } else if (!tree.udev_data.empty()) {
            std::error_code error;
            port.ready = fs::exists(tree.udev_data / ("c" + attribute(p.entry / "dev")), error);
        }
    }
}

fs::path system_root() {
    const char* root = std::getenv("ZELK20_SYSTEM_ROOT");
    return root != nullptr && *root != '\0' ? fs::path(root) : fs::path("/");
}

}  // namespace

std::vector<SystemPort> system_ports(const fs::path& given_root, const UartTypeQuery& ask_uart_type) {
    const fs::path root = given_root.empty() ? system_root() : given_root;
    Tree tree{.sys = root / "sys",
              .sys_top = {},
              .dev = root / "dev",
              .by_id = root / "dev" / "serial" / "by-id",
              .by_path = root / "dev" / "serial" / "by-path",
              .udev_data = {}};
    std::error_code error;
    tree.sys_top = fs::canonical(tree.sys, error);
    if (fs::exists(root / "run" / "udev" / "control", error)) tree.udev_data = root / "run" / "udev" / "data";
    const UartTypeQuery ask = ask_uart_type ? ask_uart_type : UartTypeQuery(kernel_uart_type);

    std::vector<Placed> placed;
    for (fs::directory_iterator it(tree.sys / "class" / "tty", error), end; !error && it != end; it.increment(error)) {
        if (std::optional<Placed> port = place(it->path(), tree, ask)) placed.push_back(std::move(*port));
    }
    name_adapters(placed, tree);
    std::ranges::sort(placed, {}, [](const Placed& p) {
        return std::tie(p.kind, p.order_name, p.order_numbers, p.port.name);
    });
    std::vector<SystemPort> ports;
    for (Placed& port : placed) ports.push_back(std::move(port.port));
    return ports;
}

std::vector<SystemPort> ports_out_of_reach() { return {}; }

std::string device_shown(std::string_view, std::string_view device) { return std::string(device); }

std::string pin_variable(int number) { return "ZELK20_" + port_name(number); }

std::optional<std::string> pinned_device(int number) {
    const char* path = std::getenv(pin_variable(number).c_str());
    if (path == nullptr || *path == '\0') return std::nullopt;
    return path;
}

PortTarget port_target(int number, const std::vector<SystemPort>& ports) {
    if (number < first_port_number || number > last_port_number) return {};
    std::array<PortTarget, port_count> targets = run_port_bindings().targets(ports);
    // Which listed device each name reaches, to tell a pin and the list apart.
    std::array<std::optional<std::size_t>, port_count> listed_as{};
    auto listed_index = [&ports](const std::string& name) -> std::optional<std::size_t> {
        for (std::size_t at = 0; at < ports.size(); ++at) {
            if (ports[at].name == name) return at;
        }
        return std::nullopt;
    };
    for (std::size_t k = 0; k < port_count; ++k) {
        const int pinned_number = static_cast<int>(k) + first_port_number;
        const std::optional<std::string> path = pinned_device(pinned_number);
        if (!path) {
            if (!targets[k].port.device.empty()) listed_as[k] = listed_index(targets[k].port.name);
            continue;
        }
        PortTarget& target = targets[k];
        target = {};
        target.port.device = *path;
        target.variable = pin_variable(pinned_number);
        // A pinned path that leads to a listed device gets that device's description.
        std::error_code error;
        const fs::path device = fs::canonical(*path, error);
        if (error) continue;
        for (std::size_t at = 0; at < ports.size(); ++at) {
            std::error_code other_error;
            if (fs::canonical(ports[at].device, other_error) != device || other_error) continue;
            target.port = ports[at];
            target.port.device = *path;
            target.port.ready = true;
            listed_as[k] = at;
            break;
        }
    }
    PortTarget& target = targets[static_cast<std::size_t>(number - first_port_number)];
    const std::optional<std::size_t>& mine = listed_as[static_cast<std::size_t>(number - first_port_number)];
    for (std::size_t k = 0; k < port_count; ++k) {
        const int other = static_cast<int>(k) + first_port_number;
        if (mine && other != number && listed_as[k] == mine) target.also.push_back(other);
    }
    return target;
}

}  // namespace zelk20
