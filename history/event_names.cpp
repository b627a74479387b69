/*
 * Turns a history event into an event word and a state word for either reader. Alarm names come
 * from the shared bit table, looked up through the lamp's bit, and step_name gives each
 * configuration step its own name for the events file. The returned views point into string
 * literals, the table or the event's detail.
 */
#include "history/event_names.h"

namespace zelk20 {

namespace {

std::string_view step_name(ConfigurationStep step) {
    switch (step) {
    case ConfigurationStep::loaded: return "configuration_loaded";
    case ConfigurationStep::written: return "configuration_written";
    case ConfigurationStep::defaults: return "defaults_filled_in";
    case ConfigurationStep::file_opened: return "file_opened";
    case ConfigurationStep::file_saved: return "file_saved";
    case ConfigurationStep::load_failed: return "configuration_load_failed";
    case ConfigurationStep::write_failed: return "configuration_write_failed";
    case ConfigurationStep::file_refused: return "file_refused";
    case ConfigurationStep::file_not_saved: return "file_not_saved";
    }
    // An enumerator value not listed falls through to an empty name.
    return {};
}

}  // namespace

const AlarmNames& alarm_names_of_lamp(std::size_t lamp) {
    const std::uint8_t bit = lamp_alarm_bits.at(lamp);
    // The table is searched by bit value rather than indexed by lamp, so lamps need not follow bit
    // order: a lamp whose bit is 0x08 gets alarm_overcurrent_in1 and in1_overcurrent.
    for (const AlarmNames& names : alarm_bit_names) {
        if (names.bit == bit) return names;
    }
    return alarm_bit_names.back();  // every lamp's bit is in the table; the test holds it
}

EventWords event_words(const HistoryEvent& event, EventReader reader) {
    switch (event.subject) {
    case HistorySubject::alarm: {
        const AlarmNames& names = alarm_names_of_lamp(event.lamp);
        // "standing" wins over on, since frame marks an alarm standing only for a change in a
        // run's first frame.
        const std::string_view state = event.standing ? "standing" : event.on ? "on" : "off";
        return {reader == EventReader::log_file ? names.column : names.key, state};
    }
    case HistorySubject::link: return {"link", event.on ? "silent" : "back"};
    case HistorySubject::hand_over: return {"hand_over", event.on ? "handed_over" : "back"};
    case HistorySubject::configuration:
        // The detail becomes the state as it is, borrowed from the event, so the event must
        // outlive the returned words.
        return {reader == EventReader::log_file ? step_name(event.step) : "configuration", event.detail};
    case HistorySubject::run: return {"run", event.on ? "began" : "ended"};
    }
    return {};
}

}  // namespace zelk20
