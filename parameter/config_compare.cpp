#include "parameter/config_compare.h"

#include "parameter/window_fields.h"

namespace zelk20 {

std::vector<WindowField> differing_fields(const ParameterSet& ours, const ParameterSet& theirs) {
    std::vector<WindowField> differing;
    for (std::size_t k = 0; k < parameter_byte::threshold_count; ++k) {
        if (ours[k] != theirs[k]) differing.push_back({WindowField::Kind::threshold, k});
    }
    for (std::size_t k = 0; k < check_box_count; ++k) {
        const CheckBoxBit& box = check_box_bits[k];
        if (((ours[box.byte] ^ theirs[box.byte]) & box.bit) != 0) differing.push_back({WindowField::Kind::check_box, k});
    }
    return differing;
}

}  // namespace zelk20
