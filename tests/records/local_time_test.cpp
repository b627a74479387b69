/*
 * Tests how instants become local text: an ISO 8601 time with milliseconds and UTC offset, the
 * clock time a monitor line begins with, and the frame log's header and row in the plain and
 * German Excel CSV formats. Each test sets the time zone before formatting, so the expected texts
 * follow that zone rather than the machine's. The CsvLine test checks which fields get quoted, for
 * each format's own separator.
 */
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/local_time.h"
#include "records/status_log.h"
#include "tests/support/frame_values.h"
#include "tests/support/time_zone.h"

namespace zelk20 {
namespace {

using test::values_of;

class LocalTime : public test::TimeZoneTest {};

// Builds an instant from whole epoch seconds plus milliseconds; at(1798759805, 45) is the instant
// the UTC0 case prints as 2026-12-31T23:30:05.045+00:00.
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
    // One instant seen from several zones crosses the day and year end. POSIX zone strings invert
    // the sign, so CET-1 prints +01:00 and IST-5:30 the half-hour +05:30. The 999 milliseconds
    // check that milliseconds are not rounded up into the next second.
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
    // Alarm byte 0xC1 is binary 1100 0001, so bits 0, 6 and 7 are set and the last eight columns
    // read 1,0,0,0,0,0,1,1.
    EXPECT_EQ(csv_row(at(1798759805, 45), values_of(test::typical_frame(0xC1))),
              "2026-12-31T23:30:05.045+00:00,24.12,23.98,23.80,2.35,1.85,4.20,23.90,23.75,23.60,2.50,1.99,4.47,"
              "20.4,20.4,20.4,20.0,20.0,20.0,1,0,0,0,0,0,1,1");
    // The largest numbers the frame can carry, and zeros.
    const auto extremes = values_of(test::status_frame(
        0x00, {65535, 0, 5, 100, 999, 1000, 0, 0, 0, 0, 0, 0}, {255, 0, 9, 10, 100, 1}));
    // Measured values print as hundredths with two decimals, so 65535 becomes 655.35 and 5 becomes
    // 0.05. Thresholds print as tenths with one decimal, so 255 becomes 25.5 and 9 becomes 0.9.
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
    // Only the separator and the decimal mark change. The time field stays the same text as in the
    // plain format.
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
        // Plain separates fields with a comma and excel_de with a semicolon, so the other format's
        // separator needs no quotes.
        const char separator = c.format == CsvFormat::plain ? ',' : ';';
        // The field sits between x and y, so its quoting shows up mid-line. An empty field stays
        // unquoted.
        EXPECT_EQ(CsvLine(c.format).text("x").text(c.field).text("y").line(),
                  std::string("x") + separator + c.written + separator + "y")
            << c.field;
    }
}

}  // namespace
}  // namespace zelk20
