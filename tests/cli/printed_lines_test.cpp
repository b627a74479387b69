#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/printed_lines.h"
#include "link/status_frame.h"
#include "parameter/config_file.h"
#include "tests/support/frame_values.h"

namespace zelk20::cli {
namespace {

using test::values_of;

TEST(StatusLine, ShowsEveryChannelsLabelTextsAndTheLitLampsByName) {
    struct Case {
        std::uint8_t alarm;
        Language language;
        const char* alarms;
    };
    const Case cases[] = {
        {0x81, Language::english, "Uin1<Power Good, hardware fault"},
        {0x81, Language::german, "Uin1<Power Good, Hardwarefehler"},
        {0x3C, Language::english, "Uout<Power Good, overcurrent I1, overcurrent I2, overcurrent Iout"},
        {0x3C, Language::german, "Uout<Power Good, Überstrom I1, Überstrom I2, Überstrom Iout"},
        {0x40, Language::english, "no alarm"},  // bit 0x40 has no lamp
        {0x00, Language::german, "kein Alarm"},
    };
    for (const Case& c : cases) {
        const StatusDisplay display = status_display(values_of(test::typical_frame(c.alarm)));
        EXPECT_EQ(status_line(display, c.language),
                  std::string("In1: 24,1 Vdc 2,35 Adc min 23,9 Vdc max 2,50 Adc [20,4 Vdc] [20,0 Adc] | "
                              "In2: 23,9 Vdc 1,85 Adc min 23,7 Vdc max 1,99 Adc [20,4 Vdc] [20,0 Adc] | "
                              "Out: 23,8 Vdc 4,20 Adc min 23,6 Vdc max 4,47 Adc [20,4 Vdc] [20,0 Adc] | ") +
                      c.alarms)
            << "alarm byte " << int(c.alarm);
    }
}

TEST(ConfigurationText, NamesThresholdsEventsInversionAndProgrammingInBothLanguages) {
    ReadAnswer defaults{.set = maker_defaults, .version = "V1.3", .fa_number = "25110400731"};
    EXPECT_EQ(configuration_text(defaults, Language::english),
              "threshold U[V]: In1 20,4 In2 20,4 Out 20,4\n"
              "threshold I[A]: In1 20,0 In2 20,0 Out 20,0\n"
              "port 1: Uin1<Power Good, Uin2<Power Good; output inverted\n"
              "port 2: overcurrent I1, overcurrent I2; output inverted\n"
              "programming allowed: yes\n"
              "ZELK20-Version: V1.3\n"
              "Fa: 251104-00731\n");
    EXPECT_EQ(configuration_text(defaults, Language::german),
              "Grenzwerte U[V]: In1 20,4 In2 20,4 Out 20,4\n"
              "Grenzwerte I[A]: In1 20,0 In2 20,0 Out 20,0\n"
              "Port 1: Uin1<Power Good, Uin2<Power Good; Ausgang invertieren\n"
              "Port 2: Überstrom I1, Überstrom I2; Ausgang invertieren\n"
              "Programmierung am Gerät erlauben: ja\n"
              "ZELK20-Version: V1.3\n"
              "Fa: 251104-00731\n");
    // No events on port 1, only the hardware fault on port 2 (0x40 and port 2's
    // 0x01 option have no box), nothing inverted, programming not allowed, and
    // the module's odd characters shown readably.
    ReadAnswer odd{.set = {0xFA, 0xC8, 0xC9, 0x0A, 0xD2, 0x97, 0x00, 0x00, 0xC0, 0x01},
                   .version = std::string("V\xE9" "1\x01", 4),
                   .fa_number = "00000099999"};
    EXPECT_EQ(configuration_text(odd, Language::english),
              "threshold U[V]: In1 25,0 In2 20,0 Out 20,1\n"
              "threshold I[A]: In1 1,0 In2 21,0 Out 15,1\n"
              "port 1: none\n"
              "port 2: hardware fault\n"
              "programming allowed: no\n"
              "ZELK20-Version: V\xC3\xA9" "1?\n"
              "Fa: 000000-99999\n");
}

TEST(PortFailureText, GivesTheReasonAndTheDialoutHintForPermission) {
    EXPECT_EQ(port_failure_text("COM3", "/dev/ttyS2", OpenFailure::permission_denied, "Permission denied",
                                Language::english),
              "cannot open COM3 (/dev/ttyS2): permission denied. Your user must be in the dialout group: sudo "
              "adduser $USER dialout, then log in again (Permission denied)");
    EXPECT_EQ(port_failure_text("/dev/ttyUSB0", "/dev/ttyUSB0", OpenFailure::in_use, "", Language::german),
              "/dev/ttyUSB0 lässt sich nicht öffnen: ein anderes Programm belegt den Port");
    EXPECT_EQ(port_failure_text("COM2", "/dev/ttyS1", OpenFailure::other, "Input/output error", Language::english),
              "cannot open COM2 (/dev/ttyS1): Input/output error");
    // A port name beyond the system's ports reaches no device.
    EXPECT_EQ(port_failure_text("COM7", "", OpenFailure::absent, "No such file or directory", Language::english),
              "cannot open COM7: no such device (No such file or directory)");
    // A file or a device that takes no line settings is the subject, after its port name if it has one.
    EXPECT_EQ(port_failure_text("COM3", "/tmp/ttyS2", OpenFailure::not_serial, "Inappropriate ioctl for device",
                                Language::english),
              "COM3: /tmp/ttyS2 is not a serial port (Inappropriate ioctl for device)");
    EXPECT_EQ(port_failure_text("/dev/null", "/dev/null", OpenFailure::not_serial, "Inappropriate ioctl for device",
                                Language::german),
              "/dev/null ist keine serielle Schnittstelle (Inappropriate ioctl for device)");
}

TEST(PortLine, NamesTheDeviceWhatTheSystemSaysAndItsHolderOrNone) {
    struct Case {
        const char* port;
        PortTarget target;
        Language language;
        const char* line;
        std::optional<PortHolder> holder = std::nullopt;
    };
    const SystemPort ftdi{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0", "ttyUSB0", "FTDI",
                          "FT232R USB UART", "A1B2C3"};
    SystemPort just_plugged_in{"/dev/ttyUSB1", "ttyUSB1", "FTDI", "FT232R USB UART", "A1B2C3"};
    just_plugged_in.ready = false;
    const Case cases[] = {
        {"COM1", {.port = {"/dev/ttyS0", "ttyS0", "", "", ""}, .variable = ""}, Language::english, "COM1   /dev/ttyS0"},
        {"COM2", {.port = ftdi, .variable = ""}, Language::german,
         "COM2   /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0 (ttyUSB0): FTDI, FT232R USB UART, A1B2C3"},
        {"COM3", {.port = {"/tmp/zelk20-com3", "", "", "", ""}, .variable = "ZELK20_COM3"}, Language::english,
         "COM3   /tmp/zelk20-com3 (ZELK20_COM3)"},
        {"COM4", {.port = ftdi, .variable = "ZELK20_COM4", .also = {1, 7}}, Language::german,
         "COM4   /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0 (ZELK20_COM4): FTDI, FT232R USB UART, "
         "A1B2C3, auch COM1, auch COM7"},
        {"COM5", {.port = {"/dev/ttyS4", "ttyS4", "", "", "", "PCI 13a8:0354 (exar_serial)"}, .variable = "", .also = {2}},
         Language::english, "COM5   /dev/ttyS4: PCI 13a8:0354 (exar_serial), also COM2"},
        {"COM10", {}, Language::german, "COM10  kein Gerät"},
        {"COM11", {}, Language::english, "COM11  no device"},
        {"COM2", {.port = ftdi, .variable = ""}, Language::english,
         "COM2   /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0 (ttyUSB0): FTDI, FT232R USB UART, A1B2C3; "
         "in use by minicom (PID 4711)",
         PortHolder{.pid = 4711, .program = "minicom"}},
        {"COM1", {.port = {"/dev/ttyS0", "ttyS0", "", "", ""}, .variable = ""}, Language::german,
         "COM1   /dev/ttyS0; belegt von minicom (PID 4711)", PortHolder{.pid = 4711, .program = "minicom"}},
        {"COM3", {.port = {"/tmp/zelk20-com3", "", "", "", ""}, .variable = "ZELK20_COM3"}, Language::english,
         "COM3   /tmp/zelk20-com3 (ZELK20_COM3); in use by another program (PID 12)", PortHolder{.pid = 12, .program = ""}},
        {"COM3", {.port = {"/dev/ttyS2", "ttyS2", "", "", ""}, .variable = ""}, Language::german,
         "COM3   /dev/ttyS2; belegt von einem anderen Programm (PID 12)", PortHolder{.pid = 12, .program = ""}},
        {"COM2", {.port = just_plugged_in, .variable = ""}, Language::german,
         "COM2   /dev/ttyUSB1: FTDI, FT232R USB UART, A1B2C3; noch nicht bereit"},
        {"COM2", {.port = just_plugged_in, .variable = ""}, Language::english,
         "COM2   /dev/ttyUSB1: FTDI, FT232R USB UART, A1B2C3; not ready yet"},
    };
    for (const Case& c : cases) EXPECT_EQ(port_line(c.port, c.target, c.holder, c.language), c.line) << c.port;
}

// Windows: a port is named as the Device Manager names it, not by its path
// \\.\COM4; an adapter above COM11 gets the advice that brings it within reach.
TEST(PortLine, WindowsPortsByTheDeviceManagersNameAndThoseOutOfReach) {
    SystemPort ftdi{R"(\\.\COM4)", "COM4", "FTDI", "", "A1B2C3"};
    ftdi.title = "USB Serial Port";
    SystemPort dos_only{R"(\\.\COM3)", "COM3", "", "", ""};
    dos_only.title = R"(\Device\Serial2)";
    EXPECT_EQ(port_line("COM4", {.port = ftdi, .variable = ""}, std::nullopt, Language::english),
              "COM4   USB Serial Port (FTDI, A1B2C3)");
    EXPECT_EQ(port_line("COM3", {.port = dos_only, .variable = ""}, std::nullopt, Language::german),
              R"(COM3   \Device\Serial2)");
    SystemPort far = ftdi;
    far.name = "COM14";
    far.device = R"(\\.\COM14)";
    EXPECT_EQ(out_of_reach_line(far, Language::english),
              "COM14  USB Serial Port (FTDI, A1B2C3) cannot be picked here: give it a COM port number up to COM11 in "
              "the Device Manager, under \"Ports (COM & LPT)\", Properties > Port Settings > Advanced");
    EXPECT_EQ(out_of_reach_line(far, Language::german),
              "COM14  USB Serial Port (FTDI, A1B2C3) ist hier nicht wählbar: im Geräte-Manager unter „Anschlüsse (COM & "
              "LPT)“ bei Eigenschaften > Anschlusseinstellungen > Erweitert eine COM-Anschlussnummer bis COM11 geben");
}

}  // namespace
}  // namespace zelk20::cli
