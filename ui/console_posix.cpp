#include "ui/console.h"

namespace zelk20::ui {

void reach_starting_console() {}

}  // namespace zelk20::ui
