/*
 * Does nothing outside Windows, where no console needs joining.
 */
#include "report_drawing/handed_over_console.h"

namespace zelk20::report_drawing {

void reach_handing_console() {}

}  // namespace zelk20::report_drawing
