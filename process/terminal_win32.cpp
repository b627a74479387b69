#include "process/terminal.h"

#include <windows.h>

namespace zelk20 {

bool error_output_is_terminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void use_utf8_console() {
    // Without a console (output into a file or a pipe) the bytes go as they are.
    ::SetConsoleOutputCP(CP_UTF8);
}

}  // namespace zelk20
