#pragma once

#include <cstddef>
#include <optional>

#include <QString>

#include "parameter/parameter_set.h"
#include "texts/text_sets.h"

// The tooltips of the main window's value labels and lamps: what each shows,
// and for a lamp which signalling port the module drives with its alarm.
namespace zelk20::ui {

// `label` in the order the frame fills the value labels (u1 ... igoodiout).
QString value_label_tip(std::size_t label, Language language);

// `lamp` in the order of the alarm bits; `module_set`: the configuration the
// module holds, as last read or written (none: not known yet).
QString lamp_tip(std::size_t lamp, Language language, const std::optional<ParameterSet>& module_set);

}  // namespace zelk20::ui
