// The names stored logs and subscribers rely on, written out by hand: a
// change here breaks the CSV files people keep and every dashboard built on
// the broker's topics.
#include <gtest/gtest.h>

#include "history/event_names.h"

namespace zelk20 {
namespace {

TEST(EventNames, EachLampsAlarmKeepsItsLogColumnAndItsBrokerKey) {
    struct Row {
        const char* column;
        const char* key;
    };
    // In lamp order: the power-good alarms, the over-currents, the hardware fault.
    const Row rows[lamp_count] = {
        {"alarm_pgood_in1", "in1_undervoltage"},          {"alarm_pgood_in2", "in2_undervoltage"},
        {"alarm_pgood_out", "out_undervoltage"},          {"alarm_overcurrent_in1", "in1_overcurrent"},
        {"alarm_overcurrent_in2", "in2_overcurrent"},     {"alarm_overcurrent_out", "out_overcurrent"},
        {"alarm_hardware_fault", "hardware_fault"},
    };
    for (std::size_t lamp = 0; lamp < lamp_count; ++lamp) {
        SCOPED_TRACE(lamp);
        const AlarmNames& names = alarm_names_of_lamp(lamp);
        EXPECT_EQ(names.bit, lamp_alarm_bits[lamp]);
        EXPECT_EQ(names.column, rows[lamp].column);
        EXPECT_EQ(names.key, rows[lamp].key);
    }
}

TEST(EventNames, TheAlarmColumnsFollowTheBitsAndBitSixHasNoKey) {
    for (std::size_t k = 0; k < alarm_bit_names.size(); ++k) EXPECT_EQ(alarm_bit_names[k].bit, 1u << k) << k;
    EXPECT_EQ(alarm_bit_names[6].column, "alarm_bit6");
    EXPECT_TRUE(alarm_bit_names[6].key.empty());
}

TEST(EventNames, AnEventReadsTheSameInTheEventsFileAndOnTheBrokerButForAlarmsAndConfigurationSteps) {
    struct Case {
        HistoryEvent event;
        const char* log_event;
        const char* broker_event;
        const char* state;
    };
    const Case cases[] = {
        {{.time = {}, .subject = HistorySubject::alarm, .lamp = 3, .on = true}, "alarm_overcurrent_in1", "in1_overcurrent", "on"},
        {{.time = {}, .subject = HistorySubject::alarm, .lamp = 6, .on = false}, "alarm_hardware_fault", "hardware_fault", "off"},
        {{.time = {}, .subject = HistorySubject::link, .on = true}, "link", "link", "silent"},
        {{.time = {}, .subject = HistorySubject::link, .on = false}, "link", "link", "back"},
        {{.time = {}, .subject = HistorySubject::hand_over, .on = true}, "hand_over", "hand_over", "handed_over"},
        {{.time = {}, .subject = HistorySubject::hand_over, .on = false}, "hand_over", "hand_over", "back"},
        {{.time = {}, .subject = HistorySubject::alarm, .lamp = 0, .on = true, .standing = true}, "alarm_pgood_in1",
         "in1_undervoltage", "standing"},
        {{.time = {}, .subject = HistorySubject::run, .on = true}, "run", "run", "began"},
        {{.time = {}, .subject = HistorySubject::run, .on = false}, "run", "run", "ended"},
        {{.time = {}, .subject = HistorySubject::configuration, .step = ConfigurationStep::loaded, .detail = "V1.3, Fa: 251104-00731"},
         "configuration_loaded", "configuration", "V1.3, Fa: 251104-00731"},
        {{.time = {}, .subject = HistorySubject::configuration, .step = ConfigurationStep::written},
         "configuration_written", "configuration", ""},
        {{.time = {}, .subject = HistorySubject::configuration, .step = ConfigurationStep::defaults},
         "defaults_filled_in", "configuration", ""},
        {{.time = {}, .subject = HistorySubject::configuration, .step = ConfigurationStep::file_opened, .detail = "/tmp/a.txt"},
         "file_opened", "configuration", "/tmp/a.txt"},
        {{.time = {}, .subject = HistorySubject::configuration, .step = ConfigurationStep::file_saved, .detail = "b.txt"},
         "file_saved", "configuration", "b.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log_event);
        const EventWords log = event_words(c.event, EventReader::log_file);
        const EventWords broker = event_words(c.event, EventReader::broker);
        EXPECT_EQ(log.event, c.log_event);
        EXPECT_EQ(broker.event, c.broker_event);
        EXPECT_EQ(log.state, c.state);
        EXPECT_EQ(broker.state, c.state);
    }
}

}  // namespace
}  // namespace zelk20
