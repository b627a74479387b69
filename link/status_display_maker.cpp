#include "link/status_display_maker.h"

namespace zelk20 {

namespace {

// The label's number, to tell whether its text must be made again.
unsigned label_number(const StatusValues& values, std::size_t label) {
    using namespace status_layout;
    return label < measured_count ? values.measured_hundredths[label] : values.threshold_tenths[label - measured_count];
}

}  // namespace

const StatusDisplay& StatusDisplayMaker::display_of(const StatusValues& values) {
    if (!last_) {
        display_ = status_display(values);
    } else {
        display_.lamp_lit = lamps_lit(values.alarm);
        for (std::size_t label = 0; label < value_label_count; ++label) {
            if (label_number(values, label) != label_number(*last_, label)) {
                display_.labels[label] = status_label_text(values, label);
            }
        }
    }
    last_ = values;
    return display_;
}

}  // namespace zelk20
