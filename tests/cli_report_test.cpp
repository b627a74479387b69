// What zelk20ctl prints and logs, against texts written out by hand.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/report.h"
#include "cli/service_report.h"
#include "link/status_frame.h"
#include "tests/temp_folder.h"
#include "tests/test_frames.h"

namespace zelk20::cli {
namespace {

StatusValues values_of(const test::Bytes& frame) {
    const auto values = accepted_status_values(frame);
    EXPECT_TRUE(values);
    return values.value_or(StatusValues{});
}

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

class LocalTime : public ::testing::Test {
protected:
    void set_zone(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    void TearDown() override {
        if (saved_) {
            ::setenv("TZ", saved_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    std::optional<std::string> saved_ = std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

std::chrono::system_clock::time_point at(std::time_t seconds, int milliseconds) {
    return std::chrono::system_clock::from_time_t(seconds) + std::chrono::milliseconds(milliseconds);
}

TEST_F(LocalTime, Iso8601AndTimeOfDayWithMillisecondsAndTheOffsetAcrossDayAndYearEnds) {
    struct Case {
        const char* zone;
        std::time_t seconds;
        int milliseconds;
        const char* text;
        const char* clock;  // what a monitor line begins with
    };
    const Case cases[] = {
        {"UTC0", 1798759805, 45, "2026-12-31T23:30:05.045+00:00", "23:30:05.045"},
        {"CET-1", 1798759805, 45, "2027-01-01T00:30:05.045+01:00", "00:30:05.045"},
        {"IST-5:30", 1798759805, 999, "2027-01-01T05:00:05.999+05:30", "05:00:05.999"},
        {"EST5", 1767232800, 0, "2025-12-31T21:00:00.000-05:00", "21:00:00.000"},
    };
    for (const Case& c : cases) {
        set_zone(c.zone);
        EXPECT_EQ(iso8601_local(at(c.seconds, c.milliseconds)), c.text) << c.zone;
        EXPECT_EQ(local_clock_time(at(c.seconds, c.milliseconds)), c.clock) << c.zone;
    }
}

TEST_F(LocalTime, CsvHeaderAndRowHoldNumbersWithADecimalPointAndOneColumnPerAlarmBit) {
    set_zone("UTC0");
    EXPECT_EQ(csv_header(),
              "time,u_in1_V,u_in2_V,u_out_V,i_in1_A,i_in2_A,i_out_A,umin_in1_V,umin_in2_V,umin_out_V,"
              "imax_in1_A,imax_in2_A,imax_out_A,pgood_in1_V,pgood_in2_V,pgood_out_V,igood_in1_A,igood_in2_A,"
              "igood_out_A,alarm_pgood_in1,alarm_pgood_in2,alarm_pgood_out,alarm_overcurrent_in1,"
              "alarm_overcurrent_in2,alarm_overcurrent_out,alarm_bit6,alarm_hardware_fault");
    EXPECT_EQ(csv_row(at(1798759805, 45), values_of(test::typical_frame(0xC1))),
              "2026-12-31T23:30:05.045+00:00,24.12,23.98,23.80,2.35,1.85,4.20,23.90,23.75,23.60,2.50,1.99,4.47,"
              "20.4,20.4,20.4,20.0,20.0,20.0,1,0,0,0,0,0,1,1");
    // The largest numbers the frame can carry, and zeros.
    const auto extremes = values_of(test::status_frame(
        0x00, {65535, 0, 5, 100, 999, 1000, 0, 0, 0, 0, 0, 0}, {255, 0, 9, 10, 100, 1}));
    EXPECT_EQ(csv_row(at(1798759805, 0), extremes),
              "2026-12-31T23:30:05.000+00:00,655.35,0.00,0.05,1.00,9.99,10.00,0.00,0.00,0.00,0.00,0.00,0.00,"
              "25.5,0.0,0.9,1.0,10.0,0.1,0,0,0,0,0,0,0,0");
}

TEST_F(LocalTime, ExcelDeHeaderAndRowHoldSemicolonsAndDecimalCommas) {
    set_zone("UTC0");
    EXPECT_EQ(csv_header(CsvFormat::excel_de),
              "time;u_in1_V;u_in2_V;u_out_V;i_in1_A;i_in2_A;i_out_A;umin_in1_V;umin_in2_V;umin_out_V;"
              "imax_in1_A;imax_in2_A;imax_out_A;pgood_in1_V;pgood_in2_V;pgood_out_V;igood_in1_A;igood_in2_A;"
              "igood_out_A;alarm_pgood_in1;alarm_pgood_in2;alarm_pgood_out;alarm_overcurrent_in1;"
              "alarm_overcurrent_in2;alarm_overcurrent_out;alarm_bit6;alarm_hardware_fault");
    EXPECT_EQ(csv_row(at(1798759805, 45), values_of(test::typical_frame(0xC1)), CsvFormat::excel_de),
              "2026-12-31T23:30:05.045+00:00;24,12;23,98;23,80;2,35;1,85;4,20;23,90;23,75;23,60;2,50;1,99;4,47;"
              "20,4;20,4;20,4;20,0;20,0;20,0;1;0;0;0;0;0;1;1");
    // Today's format stays the default.
    EXPECT_EQ(csv_row(at(1798759805, 45), values_of(test::typical_frame(0xC1)), CsvFormat::plain),
              csv_row(at(1798759805, 45), values_of(test::typical_frame(0xC1))));
}

// A field that holds the separator, a quote or a line end, as a spreadsheet
// program reads it back: quoted, its quotes doubled.
TEST(CsvLine, QuotesOnlyAFieldThatWouldSplitOrEndTheLine) {
    struct Case {
        CsvFormat format;
        const char* field;
        const char* written;
    };
    const Case cases[] = {
        {CsvFormat::plain, "konfig1.txt", "konfig1.txt"},
        {CsvFormat::plain, "a,b.txt", "\"a,b.txt\""},
        {CsvFormat::excel_de, "a,b.txt", "a,b.txt"},
        {CsvFormat::excel_de, "a;b.txt", "\"a;b.txt\""},
        {CsvFormat::plain, "a;b.txt", "a;b.txt"},
        {CsvFormat::excel_de, "say \"hi\"", "\"say \"\"hi\"\"\""},
        {CsvFormat::plain, "two\r\nlines", "\"two\r\nlines\""},
        {CsvFormat::plain, "", ""},
    };
    for (const Case& c : cases) {
        const char separator = c.format == CsvFormat::plain ? ',' : ';';
        EXPECT_EQ(CsvLine(c.format).text("x").text(c.field).text("y").line(),
                  std::string("x") + separator + c.written + separator + "y")
            << c.field;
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

TEST(ServiceReportText, SaysTheModuleItsConfigurationAndThePresentValuesOrThatTheyAreNotKnown) {
    const ReadAnswer read{.set = maker_defaults, .version = "V1.3", .fa_number = "25110400731"};
    ReadAnswer written_only{};
    written_only.set = maker_defaults;
    const StatusValues present = values_of(test::status_frame(0x08, {2412, 2400, 2390, 150, 5, 155, 2300, 2300, 2300,
                                                                     200, 10, 210}, {204, 204, 204, 50, 50, 80}));
    std::tm noon{};
    noon.tm_year = 2026 - 1900;
    noon.tm_mon = 11;
    noon.tm_mday = 11;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    const auto at = std::chrono::system_clock::from_time_t(std::mktime(&noon));
    struct Case {
        const char* name;
        std::optional<ReadAnswer> configuration;
        bool written;
        std::optional<StatusValues> present;
        Language language;
        std::vector<std::string> head;
        std::string configuration_heading;
        std::vector<std::string> configuration_lines;
        std::vector<std::string> present_lines;
    };
    const Case cases[] = {
        {"never read, the link silent", std::nullopt, false, std::nullopt, Language::german,
         {"Datum: 2026-12-11 12:00", "Port: COM3 (/dev/ttyUSB0)", "Modul: Konfiguration in dieser Sitzung nicht gelesen"},
         "Konfiguration des Moduls",
         {"In dieser Sitzung wurde keine Konfiguration gelesen oder geschrieben."},
         {"keine Daten vom Modul"}},
        {"read, in English", read, false, present, Language::english,
         {"date: 2026-12-11 12:00", "port: COM3 (/dev/ttyUSB0)", "module: ZELK20-Version: V1.3, Fa: 251104-00731"},
         "The module's configuration (last read)",
         {"threshold U[V]: In1 20,4 In2 20,4 Out 20,4", "threshold I[A]: In1 20,0 In2 20,0 Out 20,0",
          "port 1: Uin1<Power Good, Uin2<Power Good; output inverted",
          "port 2: overcurrent I1, overcurrent I2; output inverted", "programming allowed: yes"},
         {"In1: 24,1 Vdc 1,50 Adc min 23,0 Vdc max 2,00 Adc [20,4 Vdc] [5,00 Adc]",
          "In2: 24,0 Vdc 0,05 Adc min 23,0 Vdc max 0,10 Adc [20,4 Vdc] [5,00 Adc]",
          "Out: 23,9 Vdc 1,55 Adc min 23,0 Vdc max 2,10 Adc [20,4 Vdc] [8,00 Adc]", "overcurrent I1"}},
        {"written without a read", written_only, true, std::nullopt, Language::german,
         {"Datum: 2026-12-11 12:00", "Port: COM3 (/dev/ttyUSB0)", "Modul: Konfiguration in dieser Sitzung nicht gelesen"},
         "Konfiguration des Moduls (zuletzt geschrieben)",
         {"Grenzwerte U[V]: In1 20,4 In2 20,4 Out 20,4", "Grenzwerte I[A]: In1 20,0 In2 20,0 Out 20,0",
          "Port 1: Uin1<Power Good, Uin2<Power Good; Ausgang invertieren",
          "Port 2: Überstrom I1, Überstrom I2; Ausgang invertieren", "Programmierung am Gerät erlauben: ja"},
         {"keine Daten vom Modul"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReportText report = service_report_text({.written = at,
                                                       .port = "COM3",
                                                       .device = "/dev/ttyUSB0",
                                                       .configuration = c.configuration,
                                                       .last_written = c.written,
                                                       .present = c.present,
                                                       .from = at - std::chrono::minutes(10),
                                                       .to = at},
                                                      c.language);
        EXPECT_EQ(report.head, c.head);
        EXPECT_EQ(report.configuration_heading, c.configuration_heading);
        EXPECT_EQ(report.configuration, c.configuration_lines);
        EXPECT_EQ(report.present, c.present_lines);
        EXPECT_EQ(report.plot_heading, c.language == Language::german ? "Verlauf 2026-12-11 11:50:00 bis 12:00:00"
                                                                      : "History 2026-12-11 11:50:00 to 12:00:00");
    }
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

ParsedOptions parse(std::vector<std::string_view> arguments) { return parse_options(arguments); }

TEST(Options, CommandsAndTheirOptions) {
    const auto monitor = parse({"monitor", "--port", "COM11", "--csv", "log.csv", "--seconds", "2.5", "--lang", "de"});
    ASSERT_TRUE(monitor.options) << monitor.error;
    EXPECT_EQ(monitor.options->command, Command::monitor);
    EXPECT_EQ(monitor.options->port, "COM11");
    EXPECT_EQ(monitor.options->csv_file, "log.csv");
    EXPECT_DOUBLE_EQ(monitor.options->seconds.value_or(0), 2.5);
    EXPECT_EQ(monitor.options->language, Language::german);
    EXPECT_EQ(monitor.options->csv_format, std::nullopt);  // plain
    const auto excel = parse({"monitor", "--csv-format", "excel-de", "--csv", "log.csv"});
    ASSERT_TRUE(excel.options) << excel.error;
    EXPECT_EQ(excel.options->csv_format, CsvFormat::excel_de);
    EXPECT_EQ(parse({"monitor", "--csv", "log.csv", "--csv-format", "plain"}).options.value_or(Options{}).csv_format,
              CsvFormat::plain);

    // The CA is read before the port is opened: a file of the test's own.
    const test::TempFolder folder;
    const std::string ca = (folder.path() / "plant.pem").string();
    std::ofstream(ca) << "-----BEGIN CERTIFICATE-----\n";
    const auto mqtt = parse({"monitor", "--mqtt", "mqtts://cab@broker:8884", "--name", "cabinet7-COM1",
                             "--mqtt-discovery", "--mqtt-ca", ca});
    ASSERT_TRUE(mqtt.options) << mqtt.error;
    EXPECT_EQ(mqtt.options->mqtt, (BrokerAddress{.tls = true, .user = "cab", .host = "broker", .port = 8884}));
    EXPECT_EQ(mqtt.options->name, "cabinet7-COM1");
    EXPECT_EQ(mqtt.options->discovery_prefix, "homeassistant");
    EXPECT_EQ(mqtt.options->mqtt_ca, ca);
    EXPECT_EQ(parse({"monitor", "--mqtt", "mqtt://b", "--mqtt-discovery=plant/ha"}).options.value_or(Options{}).discovery_prefix,
              "plant/ha");
    EXPECT_EQ(parse({"monitor", "--mqtt", "mqtt://b"}).options.value_or(Options{}).name, std::nullopt);

    const auto daily = parse({"monitor", "--csv", "x.csv", "--csv-replace", "--csv-daily", "--csv-keep", "31"});
    ASSERT_TRUE(daily.options) << daily.error;
    EXPECT_TRUE(daily.options->csv_replace);
    EXPECT_TRUE(daily.options->csv_daily);
    EXPECT_EQ(daily.options->csv_keep_days, 31);
    EXPECT_FALSE(parse({"monitor", "--csv", "x.csv"}).options.value_or(Options{}).csv_replace);

    const auto write = parse({"write", "module.cfg", "--verify", "--port", "/dev/ttyUSB0"});
    ASSERT_TRUE(write.options) << write.error;
    EXPECT_EQ(write.options->config_file, "module.cfg");
    EXPECT_TRUE(write.options->verify);
    EXPECT_EQ(write.options->port, "/dev/ttyUSB0");
    EXPECT_EQ(write.options->language, Language::english);

    const auto read = parse({"read"});
    ASSERT_TRUE(read.options);
    EXPECT_EQ(read.options->port, "COM1");
    // Any case names the port; it goes on under its usual spelling.
    EXPECT_EQ(parse({"read", "--port", "com10"}).options.value_or(Options{}).port, "COM10");
    EXPECT_EQ(parse({"read", "--port", "Com2"}).options.value_or(Options{}).port, "COM2");
    EXPECT_EQ(parse({"write", "--defaults"}).options.value_or(Options{}).defaults, true);
    const auto report = parse({"report", "visit.pdf", "--minutes", "1440", "--port", "COM3"});
    ASSERT_TRUE(report.options) << report.error;
    EXPECT_EQ(report.options->command, Command::report);
    EXPECT_EQ(report.options->report_file, "visit.pdf");
    EXPECT_DOUBLE_EQ(report.options->minutes.value_or(0), 1440);
    EXPECT_EQ(report.options->port, "COM3");
    EXPECT_EQ(parse({"report", "visit.pdf"}).options.value_or(Options{}).minutes, std::nullopt);  // one minute
    const auto ports = parse({"ports", "--lang", "de"});
    ASSERT_TRUE(ports.options) << ports.error;
    EXPECT_EQ(ports.options->command, Command::ports);
    EXPECT_EQ(ports.options->language, Language::german);
}

TEST(Options, RefusedWithTheReasonInTheLanguageAskedFor) {
    struct Case {
        std::vector<std::string_view> arguments;
        const char* reason;
    };
    const Case cases[] = {
        {{}, "a command is needed: monitor, read, write, ports or report"},
        {{"ports", "--port", "COM2"}, "--port goes with monitor, read, write and report"},
        {{"ports", "--frames", "3"}, "--csv, --csv-format, --frames and --seconds go with monitor"},
        {{"flash"}, "unknown command flash"},
        {{"read", "--baud", "19200"}, "unknown option --baud"},
        {{"read", "--port", "COM12"}, "there is no port COM12; the ports are COM1 to COM11"},
        {{"read", "--port", "COM0"}, "there is no port COM0; the ports are COM1 to COM11"},
        {{"read", "--port", "com12"}, "there is no port com12; the ports are COM1 to COM11"},
        {{"read", "--port"}, "--port needs a port name or a device path"},
        {{"read", "--lang", "fr"}, "--lang takes de or en"},
        {{"monitor", "--frames", "0"}, "--frames needs a whole number above 0"},
        {{"monitor", "--frames", "12x"}, "--frames needs a whole number above 0"},
        {{"monitor", "--seconds", "-1"}, "--seconds needs a number above 0, at most 315360000 (ten years)"},
        // Too large for the clock: refused, not run at once and blamed on the module.
        {{"monitor", "--seconds", "10000000000"}, "--seconds needs a number above 0, at most 315360000 (ten years)"},
        {{"monitor", "--frames", "99999999999999999999"}, "--frames needs a whole number above 0"},
        {{"monitor", "--frames", "5", "--seconds", "5"}, "give --frames or --seconds, not both"},
        {{"read", "--csv", "x.csv"}, "--csv, --csv-format, --frames and --seconds go with monitor"},
        {{"read", "--csv-format", "plain"}, "--csv, --csv-format, --frames and --seconds go with monitor"},
        {{"monitor", "--csv-format", "excel-de"}, "--csv-format, --csv-replace, --csv-daily and --csv-keep go with --csv"},
        {{"monitor", "--csv-daily"}, "--csv-format, --csv-replace, --csv-daily and --csv-keep go with --csv"},
        {{"monitor", "--csv", "x.csv", "--csv-keep", "7"}, "--csv-keep goes with --csv-daily"},
        {{"monitor", "--csv", "x.csv", "--csv-daily", "--csv-keep", "0"}, "--csv-keep needs a whole number of days, 1 to 3650"},
        {{"monitor", "--csv", "x.csv", "--csv-daily", "--csv-keep", "3651"},
         "--csv-keep needs a whole number of days, 1 to 3650"},
        {{"read", "--csv", "x.csv", "--csv-replace"}, "--csv, --csv-format, --frames and --seconds go with monitor"},
        {{"monitor", "--csv", "x.csv", "--csv-format", "excel"}, "--csv-format takes plain or excel-de"},
        {{"monitor", "--csv", "x.csv", "--csv-format"}, "--csv-format takes plain or excel-de"},
        {{"monitor", "--csv", "x.csv", "--csv-format", "xlsx", "--lang", "de"}, "--csv-format nimmt plain oder excel-de"},
        {{"monitor", "--save", "x.cfg"}, "--save goes with read"},
        {{"read", "--verify"}, "--verify and --defaults go with write"},
        {{"write"}, "write needs a configuration file or --defaults"},
        {{"write", "a.cfg", "--defaults"}, "write needs a configuration file or --defaults"},
        {{"write", "a.cfg", "b.cfg"}, "unexpected argument b.cfg"},
        {{"read", "--lang", "de", "--port", "COM12"}, "Port COM12 gibt es nicht; die Ports sind COM1 bis COM11"},
        {{"--port", "COM12", "--lang", "de", "read"}, "Port COM12 gibt es nicht; die Ports sind COM1 bis COM11"},
        {{"read", "--mqtt", "mqtt://broker"}, "--mqtt goes with monitor"},
        {{"monitor", "--mqtt"}, "--mqtt needs mqtt://[user@]host[:port] or mqtts://[user@]host[:port], not "},
        {{"monitor", "--mqtt", "mqtt://broker", "--name"}, "--name  cannot be an MQTT topic: no +, # or / and no control characters"},
        {{"monitor", "--mqtt", "mqtt://b", "--mqtt-discovery=ha/#"},
         "--mqtt-discovery=ha/# cannot be an MQTT topic: no + or # and no control characters"},
        {{"monitor", "--mqtt-discovery"}, "--name, --mqtt-discovery and --mqtt-ca go with --mqtt"},
        {{"monitor", "--mqtt-ca", "ca.pem", "--lang", "de"}, "--name, --mqtt-discovery und --mqtt-ca gehören zu --mqtt"},
        {{"report"}, "report needs the PDF file's name"},
        {{"report", "--minutes", "5", "--lang", "de"}, "report braucht den Namen der PDF-Datei"},
        {{"report", "r.pdf", "s.pdf"}, "unexpected argument s.pdf"},
        {{"report", "r.pdf", "--minutes", "0"}, "--minutes needs a number above 0, at most 1440 (a day)"},
        {{"report", "r.pdf", "--minutes", "1440.5"}, "--minutes needs a number above 0, at most 1440 (a day)"},
        {{"report", "r.pdf", "--minutes", "ten"}, "--minutes needs a number above 0, at most 1440 (a day)"},
        {{"report", "r.pdf", "--minutes"}, "--minutes needs a number above 0, at most 1440 (a day)"},
        {{"monitor", "--minutes", "5"}, "--minutes goes with report"},
        {{"report", "r.pdf", "--seconds", "5"}, "--csv, --csv-format, --frames and --seconds go with monitor"},
        {{"report", "r.pdf", "--mqtt", "mqtt://b"}, "--mqtt goes with monitor"},
    };
    for (const Case& c : cases) {
        const ParsedOptions parsed = parse(c.arguments);
        EXPECT_FALSE(parsed.options) << c.reason;
        EXPECT_EQ(parsed.error, c.reason);
    }
}

TEST(Run, HelpListsTheExitCodesAndBadUsageExitsTwo) {
    std::ostringstream out;
    std::ostringstream err;
    const std::vector<std::string_view> help = {"--help"};
    EXPECT_EQ(run(help, out, err), exit_done);
    for (const char* code : {"0  done", "1  the module did not answer", "2  bad input", "3  the port cannot be opened"}) {
        EXPECT_NE(out.str().find(code), std::string::npos) << code;
    }
    const std::vector<std::string_view> bad = {"read", "--port", "COM99"};
    EXPECT_EQ(run(bad, out, err), exit_bad_input);
    EXPECT_NE(err.str().find("there is no port COM99"), std::string::npos);
}

// A settings file the service names: a faulty line, a file that is no
// settings file at all or one that is too large is bad input, told at once
// with the file, the line and the reason.
TEST(Run, SettingsFileThatCannotBeUsedExitsTwoNamingFileAndLine) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "zelk20-settings";
    std::filesystem::create_directories(folder);
    auto file = [&folder](const std::string& name, const std::string& text) {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    const std::string faulty = file("faulty.conf", "mqtt = mqtt://broker\nbroker = other\n");
    const std::string bom = file("bom.conf", "\xEF\xBB\xBFlang = de\nbroker = other\n");
    const std::string nul = file("nul.conf", std::string("lang = en\ncsv = log\0.csv\n", 24));
    const std::string value = file("value.conf", "# a monitor\nlang = en\ncsv = x.csv\ncsv-format = xlsx\n");
    const std::string flag = file("flag.conf", "csv = x.csv\ncsv-daily = yes\n");
    const std::string large = file("large.conf", "# " + std::string(64 * 1024, 'x') + "\n");
    const std::string ca = file("ca.conf", "mqtt = mqtt://broker\nmqtt-ca = /etc/zelk20/plant-ca.pem\n");
    const std::string fifo_ca = (folder / "ca.fifo").string();
    ::mkfifo(fifo_ca.c_str(), 0600);
    const std::string ca_fifo = file("ca-fifo.conf", "mqtt = mqtts://broker\n\nmqtt-ca = " + fifo_ca + "\n");
    const std::string dir = folder.string();
    struct Case {
        std::string file;
        const char* language;
        std::string said;
    };
    const Case cases[] = {
        {faulty, "en", faulty + " line 2: expected key = value"},
        {faulty, "de", faulty + " Zeile 2: erwartet Schlüssel = Wert"},
        // The byte-order mark is no part of the first key: line 1 is sound.
        {bom, "en", bom + " line 2: expected key = value"},
        {nul, "en", nul + " line 2: a control character in the value"},
        {value, "en", value + " line 4: --csv-format takes plain or excel-de"},
        {flag, "en", flag + " line 2: expected key = value"},
        // Refused for what the options ask together, named by the line of the option it concerns.
        {ca, "en", ca + " line 2: --mqtt-ca goes with mqtts://"},
        // A FIFO as the CA file is no wait.
        {ca_fifo, "en", ca_fifo + " line 3: cannot read the CA file " + fifo_ca + ": not a regular file but a named pipe"},
        {large, "en", "cannot read the settings file " + large + ": larger than 64 KiB"},
        {"/nonexistent/monitor-COM1.conf", "en",
         "cannot read the settings file /nonexistent/monitor-COM1.conf: No such file or directory"},
        {dir, "en", "cannot read the settings file " + dir + ": Is a directory"},
        // Read at once for what it is, not to its end: it has none.
        {"/dev/zero", "en", "cannot read the settings file /dev/zero: not a regular file but a device"},
        {"/dev/zero", "de", "Einstellungsdatei /dev/zero lässt sich nicht lesen: keine gewöhnliche Datei, sondern ein Gerät"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        std::ostringstream err;
        const std::vector<std::string_view> arguments = {"monitor", "--settings", c.file, "--lang", c.language};
        EXPECT_EQ(run(arguments, out, err), exit_bad_input) << c.file;
        EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zelk20::cli
