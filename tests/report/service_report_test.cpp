#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "parameter/config_file.h"
#include "report/service_report.h"
#include "tests/support/frame_values.h"

namespace zelk20::report {
namespace {

using test::values_of;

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

}  // namespace
}  // namespace zelk20::report
