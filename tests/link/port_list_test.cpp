// The Linux port list and the port names' bindings against made-up machines
// (tests/fake_system.h), in the kernel's layouts before and from 6.5.
#include "link/port_list.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "link/port_binding.h"
#include "link/port_names.h"
#include "tests/support/fake_system.h"
#include "tests/support/port_mapping.h"
#include "tests/support/temp_folder.h"

namespace zelk20 {
namespace {

namespace fs = std::filesystem;
using test::Adapter;
using test::arduino_id;
using test::ch340_id;
using test::ch340_in;
using test::cp2102_id;
using test::cp2102_in;
using test::ftdi_id;
using test::ftdi_in;
using test::usb_path;
using test::FakeMachine;
using test::KernelLayout;

// A listed port as one line: its device (under the machine's root), its
// name, its description, and whether it is not ready yet.
std::string line_of(const SystemPort& port, const fs::path& root) {
    std::string device = port.device;
    // Devices inside the fake machine's root are shown relative to it so the expected lines stay
    // the same whichever temporary folder the test runs in; a device outside the root, such as a
    // pinned path, is kept whole.
    if (device.starts_with(root.string() + "/")) device = device.substr(root.string().size() + 1);
    return device + " | " + port.name + " | " + description(port) + (port.ready ? "" : " | not ready");
}

// Lists the machine under `root` as text lines in the order system_ports gives them; an empty
// `ask` is passed through as it is, so the tests that omit it run without any kernel query.
std::vector<std::string> listing(const fs::path& root, const UartTypeQuery& ask = {}) {
    std::vector<std::string> lines;
    for (const SystemPort& port : system_ports(root, ask)) lines.push_back(line_of(port, root));
    return lines;
}

// Each test of this fixture runs once per kernel layout, so every expectation below must hold for
// the sysfs layouts both before and from 6.5.
class PortList : public test::TempFolderTest, public ::testing::WithParamInterface<KernelLayout> {};

// The name generator gives readable suffixes in the test names instead of the parameter indexes 0
// and 1.
INSTANTIATE_TEST_SUITE_P(KernelLayouts, PortList,
                         ::testing::Values(KernelLayout::before_6_5, KernelLayout::from_6_5),
                         [](const auto& info) { return info.param == KernelLayout::before_6_5 ? "before_6_5" : "from_6_5"; });

// One made-up machine: `build` fills a fresh FakeMachine, and `listed` holds the lines listing
// must give for it, in order; an empty list means nothing on the machine counts as a port.
struct Machine {
    const char* name;
    std::function<void(FakeMachine&)> build;
    std::vector<std::string> listed;
};

// Each entry is built in its own folder by the test below; the cases cover the ordering rules
// (on-board UARTs by number, then adapters in udev's order, then rfcomm), the naming fallbacks
// (by-id, by-path, kernel name) and what keeps a device off the list.
const Machine machines[] = {
    {"consoles, ptmx and the placeholder ttyS ports are no ports", [](FakeMachine& m) { m.pc_kernel(0); }, {}},
    {"a laptop with one FTDI adapter",
     [](FakeMachine& m) {
         m.pc_kernel(0);
         m.plug(ftdi_in("ttyUSB0", "1-2"));
     },
     {"dev/serial/by-id/" + ftdi_id + " | ttyUSB0 | FTDI, FT232R USB UART, A1B2C3"}},
    {"a desktop: its PnP UART, then the adapters in udev's order whatever the kernel's numbers",
     [](FakeMachine& m) {
         m.pc_kernel(1);
         m.on_board_uart(0);
         m.plug(cp2102_in("ttyUSB0", "1-4"));
         m.plug(ftdi_in("ttyUSB1", "1-2"));
     },
     {"dev/ttyS0 | ttyS0 | PNP0501 (serial)", "dev/serial/by-id/" + ftdi_id + " | ttyUSB1 | FTDI, FT232R USB UART, A1B2C3",
      "dev/serial/by-id/" + cp2102_id +
          " | ttyUSB0 | Silicon Labs, CP2102 USB to UART Bridge Controller, 0001"}},
    {"two CH340 without serial numbers: each by its USB socket, though udev made one by-id link",
     [](FakeMachine& m) {
         // udev runs on this machine, so an adapter's missing links mean udev made none, not that
         // there is no udev.
         m.run_udev();
         Adapter first = ch340_in("ttyUSB0", "1-4");
         // With both adapters sharing a serial number, only one keeps the by-id link, yet both are
         // listed by their by-path link and their USB socket.
         first.by_id.clear();  // udev moved the link to the second
         m.plug(first);
         m.plug(ch340_in("ttyUSB1", "1-2"));
     },
     {"dev/serial/by-path/" + usb_path("1-2") + " | ttyUSB1 | USB Serial, USB 1-2, 1a86:7523",
      "dev/serial/by-path/" + usb_path("1-4") + " | ttyUSB0 | USB Serial, USB 1-4, 1a86:7523"}},
    {"two clone CP2102 with one serial number: each by its USB socket",
     [](FakeMachine& m) {
         m.run_udev();
         m.plug(cp2102_in("ttyUSB0", "1-2"));
         Adapter clone = cp2102_in("ttyUSB1", "1-1.3");
         clone.by_id.clear();
         m.plug(clone);
     },
     {"dev/serial/by-path/pci-0000:00:14.0-usb-0:1.3:1.0-port0 | ttyUSB1 | Silicon Labs, CP2102 USB to UART Bridge "
      "Controller, 0001, USB 1-1.3, 10c4:ea60",
      "dev/serial/by-path/" + usb_path("1-2") +
          " | ttyUSB0 | Silicon Labs, CP2102 USB to UART Bridge Controller, 0001, USB 1-2, 10c4:ea60"}},
    {"an FT2232: its two ports named by their interfaces",
     [](FakeMachine& m) {
         // Interface 1 is plugged first, yet the expected list puts interface 0 first, so the
         // order follows the interfaces and not the order of plugging.
         m.plug({"ttyUSB1", "1-3", test::ft2232, "usb-FTDI_Dual_RS232-HS_FT5ZVRJN-if01-port0", usb_path("1-3", 1), 1});
         m.plug({"ttyUSB0", "1-3", test::ft2232, "usb-FTDI_Dual_RS232-HS_FT5ZVRJN-if00-port0", usb_path("1-3", 0), 0});
     },
     {"dev/serial/by-id/usb-FTDI_Dual_RS232-HS_FT5ZVRJN-if00-port0 | ttyUSB0 | FTDI, Dual RS232-HS, FT5ZVRJN, if00",
      "dev/serial/by-id/usb-FTDI_Dual_RS232-HS_FT5ZVRJN-if01-port0 | ttyUSB1 | FTDI, Dual RS232-HS, FT5ZVRJN, if01"}},
    {"an adapter just plugged in, before udev has done with it: in its place at once, not ready",
     [](FakeMachine& m) {
         m.run_udev();
         m.plug(cp2102_in("ttyUSB0", "1-4"));
         // The cleared links stand for an adapter that udev has not finished with yet: it is
         // listed at once under its kernel node, marked not ready.
         Adapter just_in = ftdi_in("ttyUSB1", "1-2");
         just_in.by_id.clear();
         just_in.by_path.clear();
         m.plug(just_in);
     },
     {"dev/ttyUSB1 | ttyUSB1 | FTDI, FT232R USB UART, A1B2C3 | not ready",
      "dev/serial/by-id/" + cp2102_id +
          " | ttyUSB0 | Silicon Labs, CP2102 USB to UART Bridge Controller, 0001"}},
    {"an adapter udev has done with but made no link for: ready by its kernel name",
     [](FakeMachine& m) {
         m.run_udev();
         Adapter unlinked = ftdi_in("ttyUSB0", "1-2");
         unlinked.by_id.clear();
         unlinked.by_path.clear();
         m.plug(unlinked);
         // After udev_done the same link-less adapter is ready, so readiness comes from udev
         // having finished and not from a link existing.
         m.udev_done(unlinked);
     },
     {"dev/ttyUSB0 | ttyUSB0 | FTDI, FT232R USB UART, A1B2C3"}},
    {"a container without udev: the kernel's names, in udev's order all the same",
     [](FakeMachine& m) {
         // The loop variable is a copy, so clearing its links affects only the adapter plugged in
         // this pass; the expected order (ttyUSB2, ttyUSB1, ttyUSB0) differs from the kernel
         // numbers.
         for (Adapter adapter : {cp2102_in("ttyUSB0", "1-4"), ftdi_in("ttyUSB1", "1-2"), ch340_in("ttyUSB2", "1-3")}) {
             adapter.by_id.clear();
             adapter.by_path.clear();
             m.plug(adapter);
         }
     },
     {"dev/ttyUSB2 | ttyUSB2 | USB Serial, USB 1-3, 1a86:7523", "dev/ttyUSB1 | ttyUSB1 | FTDI, FT232R USB UART, A1B2C3",
      "dev/ttyUSB0 | ttyUSB0 | Silicon Labs, CP2102 USB to UART Bridge Controller, 0001"}},
    {"a Raspberry Pi 5: its UARTs first, by name and number, whatever is plugged in",
     [](FakeMachine& m) {
         m.plug(ftdi_in("ttyUSB0", "1-2"));
         // ttyAMA10 is added before ttyAMA0, yet ttyAMA0 comes first: UARTs are sorted by number,
         // and both come before the USB adapter plugged in earlier.
         m.uart("ttyAMA10", test::pi5_debug_uart, 0, "32");
         m.uart("ttyAMA0", test::pi5_header_uart, 0, "32");
     },
     {"dev/ttyAMA0 | ttyAMA0 | 1f00030000.serial (uart-pl011)", "dev/ttyAMA10 | ttyAMA10 | 107d001000.serial (uart-pl011)",
      "dev/serial/by-id/" + ftdi_id + " | ttyUSB0 | FTDI, FT232R USB UART, A1B2C3"}},
    {"a PCIe card's ports are on-board ports by number; an Exar USB adapter is an adapter",
     [](FakeMachine& m) {
         m.pc_kernel(1);
         m.on_board_uart(0);
         m.uart("ttyS5", test::exar_card, 1, "22");
         m.uart("ttyS4", test::exar_card, 0, "22");
         // The Exar USB adapter is a ttyACM device and is listed with the adapters after every
         // ttyS port, while the PCIe card's ports sort with the on-board ones.
         m.plug({"ttyACM0", "1-6", test::exar_usb, "usb-Exar_Corp._XR21V1410_USB-UART_IC_K7J2Q-if00",
                 usb_path("1-6", 0, true), 0, true});
     },
     {"dev/ttyS0 | ttyS0 | PNP0501 (serial)", "dev/ttyS4 | ttyS4 | PCI 13a8:0354 (exar_serial)",
      "dev/ttyS5 | ttyS5 | PCI 13a8:0354 (exar_serial)",
      "dev/serial/by-id/usb-Exar_Corp._XR21V1410_USB-UART_IC_K7J2Q-if00 | ttyACM0 | Exar Corp., XR21V1410 USB-UART "
      "IC, K7J2Q"}},
    {"a laptop with CDC-ACM and Bluetooth: rfcomm ports last, by their far end, link up or down",
     [](FakeMachine& m) {
         m.pc_kernel(0);
         m.rfcomm("rfcomm1", "00:1A:7D:DA:71:13", 1, "1-10");  // connected: it hangs off the radio
         m.rfcomm("rfcomm0", "98:D3:31:F5:2A:7C", 3);
         m.plug({"ttyACM0", "1-3", test::arduino, arduino_id, usb_path("1-3", 0, true), 0, true});
     },
     {"dev/serial/by-id/" + arduino_id + " | ttyACM0 | Arduino (www.arduino.cc), 0043, 7563331313335",
      "dev/rfcomm0 | rfcomm0 | Bluetooth 98:D3:31:F5:2A:7C, channel 3",
      "dev/rfcomm1 | rfcomm1 | Bluetooth 00:1A:7D:DA:71:13, channel 1"}},
    {"ttyS10 after ttyS2",
     [](FakeMachine& m) {
         // Adding 10 before 2 and expecting ttyS2 first shows the numbers are compared as numbers,
         // not as text.
         m.on_board_uart(10);
         m.on_board_uart(2);
     },
     {"dev/ttyS2 | ttyS2 | PNP0501 (serial)", "dev/ttyS10 | ttyS10 | PNP0501 (serial)"}},
    {"type 0 is a placeholder, even on a PnP device", [](FakeMachine& m) { m.on_board_uart(0, "0"); }, {}},
    {"without a type file: serial8250's ports are placeholders, a PnP one is real",
     [](FakeMachine& m) {
         m.placeholder_uart(1, false);
         m.on_board_uart(0, nullptr);
     },
     {"dev/ttyS0 | ttyS0 | PNP0501 (serial)"}},
    {"a port without a driver is none",
     [](FakeMachine& m) {
         m.on_board_uart(0);
         // The node and the type stay; removing only the driver link is enough to drop the port.
         fs::remove(m.root() / "sys/class/tty/ttyS0/device/driver");
     },
     {}},
    {"a port without a node in dev cannot be opened",
     [](FakeMachine& m) {
         m.on_board_uart(0);
         fs::remove(m.root() / "dev/ttyS0");
     },
     {}},
};

TEST_P(PortList, EachMachineListsItsPortsInOrderAndDescribed) {
    int k = 0;
    for (const Machine& machine : machines) {
        // Numbering the folders 1, 2, 3 and so on gives every machine its own root, so no machine
        // sees files left by an earlier one.
        FakeMachine m(folder / std::to_string(++k), GetParam());
        machine.build(m);
        EXPECT_EQ(listing(m.root()), machine.listed) << machine.name;
    }
}

// Runs `list` in a child process as user nobody, as a technician runs the
// tool, and gives what it returned.
std::string as_nobody(const std::function<std::string()>& list) {
    // The child writes its text into the pipe and the parent reads it back, because the child's
    // memory is not shared with the parent after fork.
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        // A process that is not root already runs as a normal user and lists as it is; as root,
        // the supplementary groups are dropped first and setgid comes before setuid, because after
        // setuid the process may no longer change its groups.
        const bool dropped = ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0);
        const std::string text = dropped ? list() : "cannot become nobody";
        const ssize_t written = ::write(pipe_ends[1], text.data(), text.size());
        ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(pipe_ends[1]);
    std::string text;
    char buffer[4096];
    // read returns 0 only once every write end is closed; the parent closed its own end above, so
    // the loop ends when the child exits.
    for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return text;
}

// Before 5.7 only root may read `type`: as a normal user, a firmware port
// without a UART behind it is not listed and a real serial8250 port is, by
// what the kernel answers on the port, and only those ports are asked.
TEST_P(PortList, TypeOnlyRootMayReadIsAskedOfTheKernelAsANormalUser) {
    FakeMachine m(folder / "machine", GetParam());
    // All four ttyS ports are given type files that only root may read (the last argument), so a
    // normal user has to ask the kernel for each type.
    m.uart("ttyS0", test::legacy_8250, 0, "4", true);  // a real UART found by the legacy probe
    m.uart("ttyS1", test::pnp_uart, 1, "0", true);     // declared by the firmware, nothing behind it
    m.uart("ttyS2", test::legacy_8250, 2, "0", true);
    m.uart("ttyS3", test::legacy_8250, 3, "0", true);
    m.plug(ftdi_in("ttyUSB0", "1-2"));
    // The kernel answers 4 for ttyS0 and 0 for the other three, so only ttyS0 is listed; ttyS1 is
    // a PnP port, yet type 0 still keeps it off the list.
    const std::map<std::string, int> kernel_says = {{"ttyS0", 4}, {"ttyS1", 0}, {"ttyS2", 0}, {"ttyS3", 0}};

    auto list_and_asked = [&] {
        std::vector<std::string> asked;
        // Records each node the query is asked about, so the test can check that only ttyS ports
        // are asked and that the USB adapter never is.
        const UartTypeQuery kernel = [&](const fs::path& node) -> std::optional<int> {
            asked.push_back(node.filename().string());
            const auto answer = kernel_says.find(node.filename().string());
            return answer == kernel_says.end() ? std::nullopt : std::optional<int>(answer->second);
        };
        std::string text;
        for (const std::string& line : listing(m.root(), kernel)) text += line + "\n";
        // Sorting makes the check independent of the order in which the list asks.
        std::ranges::sort(asked);
        text += "asked:";
        for (const std::string& name : asked) text += " " + name;
        return text;
    };
    const std::string listed = "dev/ttyS0 | ttyS0 | serial8250\ndev/serial/by-id/" + ftdi_id +
                               " | ttyUSB0 | FTDI, FT232R USB UART, A1B2C3\n";
    // As a normal user all four ttyS ports are asked about; ttyS0 is listed with its driver name
    // serial8250 and the FTDI adapter follows as usual.
    EXPECT_EQ(as_nobody(list_and_asked), listed + "asked: ttyS0 ttyS1 ttyS2 ttyS3");
    if (::geteuid() == 0) {
        // Root reads the type files directly, so the listing is the same but the query is never
        // called.
        EXPECT_EQ(list_and_asked(), listed + "asked:") << "root reads type itself";
    }
}

// A short label of what a port name reaches: the maker (or product), the
// socket of an adapter known by it, "gone" when its bound device is away.
std::string label(const PortTarget& target) {
    // A name that reaches nothing and was never bound gives "", which the steps below expect for
    // names not yet in use.
    if (target.port.device.empty() && !target.gone) return "";
    const SystemPort& port = target.port;
    // Example: an FTDI adapter bound and then pulled out gives "gone FTDI"; a CH340 that has no
    // maker string and is named by its socket 1-5 gives "USB Serial @1-5".
    return (target.gone ? "gone " : "") + (port.manufacturer.empty() ? port.product : port.manufacturer) +
           (port.by_socket ? " @" + port.usb_socket : "");
}

struct Step {
    const char* what;
    std::function<void(FakeMachine&, PortBindings&)> change;
    std::vector<int> reached;           // names opened after the change (and so bound)
    std::vector<std::string> com1_to_3;  // what COM1 to COM3 reach then
};

class PortBinding : public test::TempFolderTest {
protected:
    // The machine runs udev, and one PortBindings lives through every step of a story, so the
    // bindings made by one step still hold in the next.
    void play(const char* story, const std::vector<Step>& steps) {
        FakeMachine machine(folder / story);
        machine.run_udev();
        PortBindings bindings;
        for (const Step& step : steps) {
            step.change(machine, bindings);
            const std::vector<SystemPort> listed = system_ports(machine.root());
            for (int number : step.reached) {
                // reach binds the number when it is not yet bound; a reached name must be gone
                // exactly when it has no device.
                const PortTarget target = bindings.reach(number, listed);
                EXPECT_EQ(target.port.device.empty(), target.gone) << story << ", " << step.what << ": COM" << number;
            }
            // targets is read after the reaches, so it sees the bindings just made; only COM1 to
            // COM3 are compared.
            const std::array<PortTarget, port_count> targets = bindings.targets(listed);
            EXPECT_EQ((std::vector<std::string>{label(targets[0]), label(targets[1]), label(targets[2])}), step.com1_to_3)
                << story << ", " << step.what;
        }
    }
};

TEST_F(PortBinding, ANameStaysWithItsDeviceUntilItIsPickedAnew) {
    // The story shows that a bound name follows its device across sockets and kernel numbers, and
    // that forgetting COM1 lets it take the first listed device no other name is bound to.
    play("two adapters, the first pulled out and plugged in again",
         {
             {"both in; COM1 and COM2 opened",
              [](FakeMachine& m, PortBindings&) {
                  m.plug(ftdi_in("ttyUSB0", "1-2"));
                  m.plug(cp2102_in("ttyUSB1", "1-4"));
              },
              {1, 2},
              {"FTDI", "Silicon Labs", ""}},
             {"the FTDI pulled: COM1 reaches nothing, not the CP2102",
              [](FakeMachine& m, PortBindings&) { m.unplug("1-2"); },
              {1, 2},
              {"gone FTDI", "Silicon Labs", ""}},
             {"a CH340 plugged in, sorting first: it takes no bound name",
              [](FakeMachine& m, PortBindings&) { m.plug(ch340_in("ttyUSB0", "1-5")); },
              {1, 2},
              {"gone FTDI", "Silicon Labs", "USB Serial @1-5"}},
             {"the FTDI back, in another socket and under another number",
              [](FakeMachine& m, PortBindings&) { m.plug(ftdi_in("ttyUSB2", "1-3")); },
              {1, 2},
              {"FTDI", "Silicon Labs", "USB Serial @1-5"}},
             {"COM1 picked anew: it gets the first device no name is bound to",
              [](FakeMachine&, PortBindings& b) { b.forget(1); },
              {1},
              {"USB Serial @1-5", "Silicon Labs", "FTDI"}},
         });
    // Adapters without serial numbers are told apart only by socket, so the one plugged into 1-6
    // does not take COM1, and plugging into 1-2 again brings it back.
    play("two adapters alike",
         {
             {"both in; COM1 opened",
              [](FakeMachine& m, PortBindings&) {
                  m.plug(ch340_in("ttyUSB0", "1-2"));
                  m.plug(ch340_in("ttyUSB1", "1-4"));
              },
              {1},
              {"USB Serial @1-2", "USB Serial @1-4", ""}},
             {"COM1's pulled: the other does not take its place",
              [](FakeMachine& m, PortBindings&) { m.unplug("1-2"); },
              {1},
              {"gone USB Serial @1-2", "USB Serial @1-4", ""}},
             {"plugged into another socket it is another adapter as far as anyone can tell",
              [](FakeMachine& m, PortBindings&) { m.plug(ch340_in("ttyUSB2", "1-6")); },
              {1},
              {"gone USB Serial @1-2", "USB Serial @1-4", "USB Serial @1-6"}},
             {"back in its socket",
              [](FakeMachine& m, PortBindings&) {
                  m.unplug("1-6");
                  m.plug(ch340_in("ttyUSB2", "1-2"));
              },
              {1},
              {"USB Serial @1-2", "USB Serial @1-4", ""}},
         });
    play("an adapter with the same serial number plugged in later",
         {
             {"one CP2102; COM1 opened",
              [](FakeMachine& m, PortBindings&) { m.plug(cp2102_in("ttyUSB0", "1-2")); },
              {1},
              {"Silicon Labs", "", ""}},
             {"its clone plugged in, sorting before it: COM1 stays in its socket",
              [](FakeMachine& m, PortBindings&) {
                  Adapter clone = cp2102_in("ttyUSB1", "1-1");
                  clone.by_id.clear();
                  // The clone gets only a by-path link, so both CP2102s are then named by their
                  // socket, as their labels show.
                  clone.by_path = usb_path("1-1");
                  m.plug(clone);
              },
              {1},
              {"Silicon Labs @1-2", "Silicon Labs @1-1", ""}},
             {"COM1's pulled while the clone stays: COM1 reaches nothing",
              [](FakeMachine& m, PortBindings&) { m.unplug("1-2"); },
              {1},
              {"gone Silicon Labs @1-2", "Silicon Labs", ""}},
         });
}

TEST_F(PortBinding, AnAdapterNotReadyIsBoundAndOpensOnceUdevHasDoneWithIt) {
    FakeMachine m(folder);
    m.run_udev();
    Adapter adapter = ftdi_in("ttyUSB0", "1-2");
    // Keeps the adapter's full links for udev_done below, while the plugged copy has none yet.
    const Adapter links = adapter;
    adapter.by_id.clear();
    adapter.by_path.clear();
    m.plug(adapter);
    PortBindings bindings;
    // The early reach binds COM1 to the kernel node while udev is not done; the second reach, with
    // the same bindings, gives the by-id link of the same device.
    const PortTarget early = bindings.reach(1, system_ports(m.root()));
    EXPECT_FALSE(early.port.ready);
    EXPECT_EQ(early.port.device, m.dev("ttyUSB0"));
    m.udev_done(links);
    const PortTarget ready = bindings.reach(1, system_ports(m.root()));
    EXPECT_TRUE(ready.port.ready);
    EXPECT_EQ(ready.port.device, m.by_id(ftdi_id));
}

TEST_F(PortBinding, EnvironmentPinsAPortAndBothNamesOfAListedDeviceSaySo) {
    FakeMachine m(folder);
    m.pc_kernel(0);
    m.plug(ftdi_in("ttyUSB0", "1-2"));
    const std::vector<SystemPort> ports = system_ports(m.root());
    test::PortMapping pins;
    // COM3 is pinned to the kernel node and COM1 reaches the same adapter through its by-id link,
    // so each reports the other in `also` even though their paths differ.
    pins.map(3, m.dev("ttyUSB0"));
    // A pin to a path that is not on the list is still used as given, with an empty description
    // and no other name beside it.
    pins.map(2, "/dev/zelk20-no-such-port");

    const PortTarget com3 = port_target(3, ports);
    EXPECT_EQ(device_text(com3), m.dev("ttyUSB0") + " (ZELK20_COM3)");
    EXPECT_EQ(description(com3.port), "FTDI, FT232R USB UART, A1B2C3");
    EXPECT_EQ(com3.also, std::vector<int>{1});
    const PortTarget com1 = port_target(1, ports);
    EXPECT_EQ(com1.port.device, m.by_id(ftdi_id));
    EXPECT_EQ(com1.also, std::vector<int>{3});
    const PortTarget com2 = port_target(2, ports);
    EXPECT_EQ(device_text(com2), "/dev/zelk20-no-such-port (ZELK20_COM2)");
    EXPECT_EQ(description(com2.port), "");
    EXPECT_TRUE(com2.also.empty());

    // After this, COM2 follows the list, which holds only the FTDI adapter, already taken by COM1,
    // so it reaches nothing.
    pins.map(2, "");  // set but empty: as if unset
    EXPECT_EQ(port_target(2, ports).port.device, "");
    // Pinning COM1 to the by-id link keeps COM1 and COM3 on one device, so each still names the
    // other.
    pins.map(1, m.by_id(ftdi_id));
    EXPECT_EQ(port_target(1, ports).also, std::vector<int>{3}) << "two pins to one device";
    EXPECT_EQ(port_target(3, ports).also, std::vector<int>{1});
}

// The run's bindings as the program meets them: an open binds, and what a
// name reaches tells whether its device is gone and what it was.
TEST_F(PortBinding, AnOpenBindsTheRunsNameAndItsStateTellsWhenTheDeviceIsGone) {
    FakeMachine m(folder);
    m.plug(cp2102_in("ttyUSB1", "1-4"));
    m.plug(ftdi_in("ttyUSB0", "1-2"));
    // While this lives, the list without arguments reads the fake machine's root, which the size
    // check right after confirms.
    const test::SystemRoot root(m.root());
    test::PortMapping pins;
    // COM1 is unpinned so that it follows the bindings rather than any pin from the environment.
    pins.unmap(1);
    ASSERT_EQ(system_ports().size(), 2u) << "the list reads ZELK20_SYSTEM_ROOT";
    // The run's bindings are shared across the test process, so COM1 is forgotten before and after
    // the test to leave no binding behind for other tests.
    run_port_bindings().forget(1);

    EXPECT_EQ(device_path("COM1"), m.by_id(ftdi_id));
    m.unplug("1-2");
    // COM1 stays bound to the pulled FTDI, so it reaches nothing instead of moving to the CP2102.
    EXPECT_EQ(device_path("COM1"), "") << "not the CP2102";
    // The state is asked in lower case and still finds COM1, which is gone and keeps the
    // description of the device it was bound to.
    const PortTarget com1 = port_state("com1");
    EXPECT_TRUE(com1.gone);
    EXPECT_EQ(device_text(com1), "");
    EXPECT_EQ(description(com1.port), "FTDI, FT232R USB UART, A1B2C3");
    EXPECT_EQ(port_state("COM2").port.device, m.by_id(cp2102_id));
    // A path given by hand is reached as it stands, whether or not it is on the list.
    EXPECT_EQ(port_state("/dev/ttyUSB7").port.device, "/dev/ttyUSB7");
    run_port_bindings().forget(1);
    // Once forgotten, COM1 is bound again to the only device listed, the CP2102.
    EXPECT_EQ(device_path("COM1"), m.by_id(cp2102_id)) << "bound anew";
    run_port_bindings().forget(1);
}

// The machine the tests run on: whatever it has, every listed device exists,
// and each name reaches the device the list gives it.
TEST(SystemPorts, ThisMachinesListHoldsOnlyExistingDevices) {
    // The real machine is read, so the test holds whatever ports are attached, including none.
    const std::vector<SystemPort> ports = system_ports();
    for (const SystemPort& port : ports) {
        EXPECT_TRUE(fs::exists(port.device)) << port.device;
        EXPECT_TRUE(port.device.starts_with("/dev/")) << port.device;
    }
    for (int number = first_port_number; number <= last_port_number; ++number) {
        const std::string name = port_name(number);
        // Names pinned in this process's environment reach their pin and not the list, so they are
        // skipped.
        if (std::getenv(("ZELK20_" + name).c_str()) != nullptr) continue;
        // COM1 is index 0 of the list; with two listed ports, COM3 gives k = 2, past the end, and
        // must reach "".
        const std::size_t k = static_cast<std::size_t>(number) - 1;
        // A listed port that is not ready is not reached by its name either.
        EXPECT_EQ(device_path(name), k < ports.size() && ports[k].ready ? ports[k].device : "") << name;
    }
}

}  // namespace
}  // namespace zelk20
