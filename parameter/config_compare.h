#pragma once

#include <cstddef>
#include <vector>

#include "parameter/parameter_set.h"

// Where two configurations differ, field by field of the parameter window:
// "is this module set as the plant's file says?"
namespace zelk20 {

// A field of the parameter window: one of the six threshold fields (by
// parameter byte, In1, In2, Out voltages then currents) or one of the
// seventeen check boxes (by its place in check_box_bits).
struct WindowField {
    enum class Kind { threshold, check_box };
    Kind kind;
    std::size_t index;
    bool operator==(const WindowField&) const = default;
};

// The fields in which `ours` and `theirs` differ, in the window's order:
// the thresholds, then the check boxes row by row, Port 1 before Port 2,
// the programming box last. A threshold differs when its byte does (a byte
// between two list steps too: the module holds what it holds); a check box
// when its bit does. Bits without a box (0x40, port 2's 0x01) are never
// shown, written or read, so they never make a difference.
std::vector<WindowField> differing_fields(const ParameterSet& ours, const ParameterSet& theirs);

}  // namespace zelk20
