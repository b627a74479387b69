#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "link/status_frame.h"
#include "parameter/config_compare.h"
#include "parameter/line_messages.h"
#include "texts/text_sets.h"

// The module's facts in the windows' words, item by item: what zelk20ctl
// prints on a line and the service report puts on lines of its own.
namespace zelk20::report {

namespace texts {
inline constexpr Message no_alarm{"kein Alarm", "no alarm"};
inline constexpr Message none{"keine", "none"};
inline constexpr Message yes{"ja", "yes"};
inline constexpr Message no{"nein", "no"};
}  // namespace texts

inline constexpr std::array<std::string_view, 3> channel_names = {"In1", "In2", "Out"};

// A status frame: per channel (In1, In2, Out) the texts of its six value
// labels, "In1: 24,1 Vdc 2,35 Adc min 23,9 Vdc max 2,50 Adc [20,4 Vdc] [20,0 Adc]";
// then the captions of the lit lamps, or that none is.
struct StatusWords {
    std::array<std::string, 3> channels;
    std::string lamps;
};
StatusWords status_words(const StatusDisplay& display, Language language);
// The same, appended to `text` (the monitor writes them for every frame into
// one line it keeps): a channel's words, 0 to 2 for In1, In2, Out; the lamps'.
void append_channel_words(std::string& text, const StatusDisplay& display, std::size_t channel);
void append_lamp_words(std::string& text, const StatusDisplay& display, Language language);

// A loaded configuration in the parameter window's words: the thresholds,
// the event rows of each signalling port with its output inversion, whether
// programming is allowed; and the module's version and Fa number lines, in
// UTF-8 (the module sends single bytes; a control byte becomes "?").
struct ConfigurationWords {
    std::vector<std::string> items;
    std::string version;
    std::string fa_number;
};
ConfigurationWords configuration_words(const ReadAnswer& answer, Language language);

// A field in which two configurations differ (the module's or the window's,
// and a file's), in the parameter window's words: the field by its row and
// column ("Grenzwerte U[V] In1", "Überstrom I1 (Port 1)", "Programmierung am
// Gerät erlauben"), and each side's value as the field shows it ("20,4",
// "ja"). The window and zelk20ctl diff say the compare so.
struct DifferenceWords {
    std::string field;
    std::string ours;
    std::string theirs;
};
DifferenceWords difference_words(const WindowField& field, const ParameterSet& ours, const ParameterSet& theirs,
                                 Language language);

// How many fields differ from the file: "no difference from the file",
// "1 field differs from the file", "3 fields differ from the file".
std::string difference_count_text(std::size_t count, Language language);

// `port` as the messages name it: "COM3 (/dev/ttyS2)", or the port alone
// where it is the device itself or reaches none (`device` empty).
std::string port_place(std::string_view port, std::string_view device);

}  // namespace zelk20::report
