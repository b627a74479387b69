// The recording's events file: a row per event of the history.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "history/history.h"
#include "records/status_log.h"
#include "tests/support/time_zone.h"

namespace zelk20 {
namespace {

using namespace std::chrono_literals;

// The event row without its time.
std::string without_time(const HistoryEvent& event) {
    const std::string row = csv_row(event);
    return row.substr(row.find(',') + 1);
}

class EventRowsInUtc : public test::TimeZoneTest {
protected:
    void SetUp() override { set_zone("UTC0"); }
};

TEST_F(EventRowsInUtc, CarryTheFrameLogsTimeAndColumnNames) {
    const auto at = std::chrono::system_clock::from_time_t(1798759805) + 45ms;
    EXPECT_EQ(history_events_csv_header(), "time,event,state");
    EXPECT_EQ(csv_row(HistoryEvent{.time = at, .subject = HistorySubject::alarm, .lamp = 6, .on = true}),
              "2026-12-31T23:30:05.045+00:00,alarm_hardware_fault,on");
    EXPECT_EQ(csv_row(HistoryEvent{.time = at, .subject = HistorySubject::alarm, .lamp = 2, .on = false}),
              "2026-12-31T23:30:05.045+00:00,alarm_pgood_out,off");
    EXPECT_EQ(csv_row(HistoryEvent{.time = at, .subject = HistorySubject::link, .on = true}),
              "2026-12-31T23:30:05.045+00:00,link,silent");
    EXPECT_EQ(csv_row(HistoryEvent{.time = at, .subject = HistorySubject::hand_over, .on = false}),
              "2026-12-31T23:30:05.045+00:00,hand_over,back");
    // For German spreadsheet programs: the same words between semicolons.
    EXPECT_EQ(history_events_csv_header(CsvFormat::excel_de), "time;event;state");
    EXPECT_EQ(csv_row(HistoryEvent{.time = at, .subject = HistorySubject::alarm, .lamp = 6, .on = true},
                      CsvFormat::excel_de),
              "2026-12-31T23:30:05.045+00:00;alarm_hardware_fault;on");
    EXPECT_EQ(csv_row(HistoryEvent{.time = at, .subject = HistorySubject::link, .on = false}, CsvFormat::excel_de),
              "2026-12-31T23:30:05.045+00:00;link;back");
    // A monitor run's seam, and an alarm its first frame found set.
    EXPECT_EQ(csv_row(HistoryEvent{.time = at, .subject = HistorySubject::run, .on = true}, CsvFormat::excel_de),
              "2026-12-31T23:30:05.045+00:00;run;began");
    EXPECT_EQ(csv_row(HistoryEvent{.time = at, .subject = HistorySubject::alarm, .lamp = 1, .on = true, .standing = true},
                      CsvFormat::excel_de),
              "2026-12-31T23:30:05.045+00:00;alarm_pgood_in2;standing");
    EXPECT_EQ(csv_row(HistoryEvent{.time = at, .subject = HistorySubject::run, .on = false}),
              "2026-12-31T23:30:05.045+00:00,run,ended");
}

// What the parameter window did: the step names the row, its detail is the
// state, as one CSV field whatever a file's name or the module's bytes hold.
TEST(EventRows, ConfigurationNameTheStepAndQuoteTheirDetail) {
    struct Row {
        ConfigurationStep step;
        std::string detail;
        std::string written;  // without the time
    };
    const Row rows[] = {
        {ConfigurationStep::loaded, "ZELK20-Version: V1.3, Fa: 251104-00731",
         R"(configuration_loaded,"ZELK20-Version: V1.3, Fa: 251104-00731")"},
        {ConfigurationStep::written, "", "configuration_written,"},
        {ConfigurationStep::defaults, "", "defaults_filled_in,"},
        {ConfigurationStep::file_opened, "/home/service/konfig 1.txt", "file_opened,/home/service/konfig 1.txt"},
        {ConfigurationStep::file_saved, R"(C:\Kunden\Anlage "Nord", Feld 2.txt)",
         R"(file_saved,"C:\Kunden\Anlage ""Nord"", Feld 2.txt")"},
        {ConfigurationStep::file_saved, "/tmp/Schaltschrank-Übersicht.txt", "file_saved,/tmp/Schaltschrank-Übersicht.txt"},
        // A module's Fa bytes may be anything: no line end may split the row.
        {ConfigurationStep::loaded, std::string("Fa: 25\r\n04\0-1\x7f", 14), "configuration_loaded,Fa: 25??04?-1?"},
    };
    History history;
    const Moment at = Moment::now();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.written);
        const HistoryEvent event = history.configuration(at, row.step, row.detail);
        EXPECT_EQ(event.detail, row.detail);
        EXPECT_EQ(without_time(event), row.written);
    }
    EXPECT_EQ(history.events().size(), std::size(rows));
    EXPECT_TRUE(history.points().empty());
}

}  // namespace
}  // namespace zelk20
