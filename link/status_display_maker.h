#pragma once

#include <optional>

#include "link/status_frame.h"

namespace zelk20 {

// The displays of successive frames, for a program that shows every frame of
// a run that lasts months: a label's text is made again only when its number
// changed (the thresholds, lowest and highest values seldom do).
class StatusDisplayMaker {
public:
    // What `values` show, equal to status_display(values).
    const StatusDisplay& display_of(const StatusValues& values);

private:
    std::optional<StatusValues> last_;
    StatusDisplay display_;
};

}  // namespace zelk20
