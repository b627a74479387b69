#include "ui/display_tips.h"

#include <array>

#include "link/status_frame.h"
#include "ui/message_text.h"

namespace zelk20::ui {

namespace {

QString caption(std::size_t lamp, Language language) {
    const std::string_view said = text_of(lamp_captions[lamp], language);
    return QString::fromUtf8(said.data(), static_cast<qsizetype>(said.size()));
}

constexpr std::array<const char*, 3> channel_names = {"In1", "In2", "Out"};
// The lamps of a channel's power-good and over-current alarms: In1, In2, Out.
constexpr std::size_t first_power_good_lamp = 0;
constexpr std::size_t first_over_current_lamp = 3;

}  // namespace

QString value_label_tip(std::size_t label, Language language) {
    using namespace tooltip_texts;
    // Groups of three, In1, In2, Out: voltages, currents, lowest voltages,
    // highest currents, power-good thresholds, over-current thresholds.
    static constexpr std::array<const Message*, 6> groups = {&voltage,         &current,
                                                             &lowest_voltage,  &highest_current,
                                                             &power_good_threshold, &over_current_threshold};
    const std::size_t group = label / 3;
    const std::size_t channel = label % 3;
    QString tip = text(*groups[group], language).arg(QString::fromLatin1(channel_names[channel]));
    if (group == 4) tip = tip.arg(caption(first_power_good_lamp + channel, language));
    if (group == 5) tip = tip.arg(caption(first_over_current_lamp + channel, language));
    return tip;
}

QString lamp_tip(std::size_t lamp, Language language, const std::optional<ParameterSet>& module_set) {
    using namespace tooltip_texts;
    const QString lit = text(tooltip_texts::lamp, language).arg(caption(lamp, language));
    if (!module_set) return lit + '\n' + text(ports_unknown, language);
    const std::uint8_t bit = lamp_alarm_bits[lamp];
    const bool port1 = ((*module_set)[parameter_byte::port1_events] & bit) != 0;
    const bool port2 = ((*module_set)[parameter_byte::port2_events] & bit) != 0;
    const Message& ports = port1 && port2 ? ports_1_and_2 : port1 ? port_1 : port2 ? port_2 : no_port;
    return lit + '\n' + text(ports, language);
}

}  // namespace zelk20::ui
