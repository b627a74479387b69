#include "process/terminal.h"

#include <unistd.h>

namespace zelk20 {

bool error_output_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

void use_utf8_console() {}

}  // namespace zelk20
