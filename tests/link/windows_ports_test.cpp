// Windows' port list, made from records as SetupAPI and the DOS device
// table give them, written by hand after what the Device Manager shows for
// the usual adapters: the ports that exist, each named as the Device Manager
// names it, with its maker and serial number.
#include "link/windows_ports.h"

#include <gtest/gtest.h>

namespace zelk20 {
namespace {

// What the Device Manager shows for each.
const PortsClassRecord ftdi_on_com4{.port_name = "COM4",
                                    .friendly_name = "USB Serial Port (COM4)",
                                    .description = "USB Serial Port",
                                    .bus_description = "",
                                    .manufacturer = "FTDI",
                                    .instance_id = R"(FTDIBUS\VID_0403+PID_6001+A1B2C3A\0000)",
                                    .parent_instance_id = R"(USB\VID_0403&PID_6001\A1B2C3)",
                                    .present = true};

PortsClassRecord on(PortsClassRecord record, const char* port) {
    record.port_name = port;
    record.friendly_name = record.description + " (" + port + ")";
    return record;
}

PortsClassRecord absent(PortsClassRecord record) {
    record.present = false;
    return record;
}

const PortsClassRecord on_board{.port_name = "COM1",
                                .friendly_name = "Kommunikationsanschluss (COM1)",
                                .description = "Kommunikationsanschluss",
                                .bus_description = "",
                                .manufacturer = "(Standardanschlusstypen)",
                                .instance_id = R"(ACPI\PNP0501\1)",
                                .present = true};
// FTDI's driver with what the chip reports, and no parent known: the serial
// number from the FTDI bus's own id.
const PortsClassRecord ftdi_reporting{.port_name = "COM2",
                                      .friendly_name = "USB Serial Port (COM2)",
                                      .description = "USB Serial Port",
                                      .bus_description = "FT232R USB UART",
                                      .manufacturer = "FTDI",
                                      .instance_id = R"(FTDIBUS\VID_0403+PID_6001+A1B2C3A\0000)",
                                      .present = true};
// The second channel of a two-channel chip.
const PortsClassRecord ft2232_channel_b{.port_name = "COM5",
                                        .friendly_name = "USB Serial Port (COM5)",
                                        .description = "USB Serial Port",
                                        .bus_description = "Dual RS232-HS",
                                        .manufacturer = "FTDI",
                                        .instance_id = R"(FTDIBUS\VID_0403+PID_6010+FT4ZXB9QB\0000)",
                                        .present = true};
// Windows' own driver for a USB device that is a serial port itself.
const PortsClassRecord arduino{.port_name = "COM6",
                               .friendly_name = "Serielles USB-Gerät (COM6)",
                               .description = "Serielles USB-Gerät",
                               .bus_description = "Arduino Uno",
                               .manufacturer = "Microsoft",
                               .instance_id = R"(USB\VID_2341&PID_0043\85736323838351F0E1A1)",
                               .present = true};
// An adapter without a serial number: Windows makes the id's last part up.
const PortsClassRecord ch340{.port_name = "COM7",
                             .friendly_name = "USB-SERIAL CH340 (COM7)",
                             .description = "USB-SERIAL CH340",
                             .bus_description = "USB Serial",
                             .manufacturer = "wch.cn",
                             .instance_id = R"(USB\VID_1A86&PID_7523\5&2A3B4C5D&0&2)",
                             .present = true};
// One interface of a composite device: the serial number is its parent's.
const PortsClassRecord pico{.port_name = "COM8",
                            .friendly_name = "USB Serial Device (COM8)",
                            .description = "USB Serial Device",
                            .bus_description = "",
                            .manufacturer = "Microsoft",
                            .instance_id = R"(USB\VID_2E8A&PID_000A&MI_00\6&1F2E3D4C&0&0000)",
                            .parent_instance_id = R"(USB\VID_2E8A&PID_000A\E6614103E7452D2F)",
                            .present = true};
const PortsClassRecord bluetooth{.port_name = "COM20",
                                 .friendly_name = "Standard Serial over Bluetooth link (COM20)",
                                 .description = "Standard Serial over Bluetooth link",
                                 .bus_description = "",
                                 .manufacturer = "Microsoft",
                                 .instance_id = R"(BTHENUM\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0002\7&1A2B3C&0&98D331F52A7C_C00000000)",
                                 .present = true};
const PortsClassRecord printer{.port_name = "LPT1",
                               .friendly_name = "Druckeranschluss (LPT1)",
                               .description = "Druckeranschluss",
                               .bus_description = "",
                               .manufacturer = "(Standardanschlusstypen)",
                               .instance_id = R"(ACPI\PNP0400\0)",
                               .present = true};

std::vector<std::string> lines(const std::vector<SystemPort>& ports) {
    std::vector<std::string> out;
    for (const SystemPort& port : ports) {
        EXPECT_EQ(port.device, R"(\\.\)" + port.name);
        out.push_back(port.name + ": " + device_text({.port = port, .variable = {}}));
    }
    return out;
}

TEST(WindowsPorts, ThePortsThatExistAsTheDeviceManagerNamesThem) {
    struct Case {
        const char* name;
        WindowsPortRecords records;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"an FTDI adapter on COM4", {.ports_class = {ftdi_on_com4}, .dos_names = {{"COM4", R"(\Device\VCP0)"}}},
         {"COM4: USB Serial Port (FTDI, A1B2C3)"}},
        {"what the chip reports, the serial number from FTDI's own id",
         {.ports_class = {ftdi_reporting}, .dos_names = {}}, {"COM2: USB Serial Port (FTDI, FT232R USB UART, A1B2C3)"}},
        {"a two-channel chip's second channel",
         {.ports_class = {ft2232_channel_b}, .dos_names = {}},
         {"COM5: USB Serial Port (FTDI, Dual RS232-HS, FT4ZXB9Q, channel B)"}},
        {"the on-board port of a German Windows, its maker a stand-in",
         {.ports_class = {on_board}, .dos_names = {}}, {"COM1: Kommunikationsanschluss (PNP0501)"}},
        {"Windows' own driver: the maker unknown, the USB ids instead",
         {.ports_class = {arduino}, .dos_names = {}},
         {"COM6: Serielles USB-Gerät (Arduino Uno, 85736323838351F0E1A1, USB 2341:0043)"}},
        {"no serial number of its own", {.ports_class = {ch340}, .dos_names = {}},
         {"COM7: USB-SERIAL CH340 (wch.cn, USB Serial)"}},
        {"one interface of a composite device", {.ports_class = {pico}, .dos_names = {}},
         {"COM8: USB Serial Device (E6614103E7452D2F, USB 2e8a:000a)"}},
        {"an adapter plugged in before and not now is no port",
         {.ports_class = {absent(on(ftdi_on_com4, "COM3"))}, .dos_names = {}}, {}},
        {"the present device wins over one that had its number before",
         {.ports_class = {absent(on(ch340, "COM4")), ftdi_on_com4}, .dos_names = {{"COM4", R"(\Device\VCP0)"}}},
         {"COM4: USB Serial Port (FTDI, A1B2C3)"}},
        {"a name only the DOS device table holds: the device it leads to",
         {.ports_class = {}, .dos_names = {{"COM3", R"(\Device\Serial2)"}, {"COM1", R"(\Device\Serial0)"}}},
         {R"(COM1: \Device\Serial0)", R"(COM3: \Device\Serial2)"}},
        {"by number, printer ports left out, COM12 and above listed",
         {.ports_class = {bluetooth, on(ftdi_on_com4, "COM14"), printer, on_board, on(ch340, "COM10")},
          .dos_names = {{"COM1", R"(\Device\Serial0)"}, {"COM3", R"(\Device\Serial2)"}}},
         {"COM1: Kommunikationsanschluss (PNP0501)", R"(COM3: \Device\Serial2)",
          "COM10: USB-SERIAL CH340 (wch.cn, USB Serial)", "COM14: USB Serial Port (FTDI, A1B2C3)",
          "COM20: Standard Serial over Bluetooth link"}},
    };
    for (const Case& c : cases) EXPECT_EQ(lines(windows_system_ports(c.records)), c.listed) << c.name;
}

TEST(WindowsPorts, UsbAdaptersAboveCom11AreOutOfReach) {
    const WindowsPortRecords records{
        .ports_class = {on(ftdi_on_com4, "COM14"), on(ch340, "COM11"), bluetooth, absent(on(arduino, "COM15")),
                        on(pico, "COM12"), on_board},
        .dos_names = {{"COM13", R"(\Device\Serial9)"}}};
    EXPECT_EQ(lines(windows_ports_out_of_reach(records)),
              (std::vector<std::string>{"COM12: USB Serial Device (E6614103E7452D2F, USB 2e8a:000a)",
                                        "COM14: USB Serial Port (FTDI, A1B2C3)"}));
}

TEST(WindowsPorts, ComNumbers) {
    struct Case {
        const char* name;
        std::optional<int> number;
    };
    const Case cases[] = {{"COM1", 1},           {"com11", 11},         {"COM12", 12},        {"COM256", 256},
                          {"COM", std::nullopt}, {"COM0", std::nullopt}, {"COM04", std::nullopt}, {"LPT1", std::nullopt},
                          {"COM4x", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(com_number(c.name), c.number) << c.name;
}

}  // namespace
}  // namespace zelk20
