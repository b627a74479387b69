#include "report_drawing/handed_over_console.h"

#include <cstdio>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace zelk20::report_drawing {

namespace {

// A console handle that the C runtime found unusable at start, before the
// console was joined, is opened again now that it is. (Output sent to NUL is
// a character device too, but not a console: it stays there.)
void reopen_on_console(DWORD which, std::FILE* stream) {
    DWORD mode = 0;
    if (!::GetConsoleMode(::GetStdHandle(which), &mode)) return;
    std::FILE* ignored = std::freopen("CONOUT$", "w", stream);
    (void)ignored;
}

}  // namespace

void reach_handing_console() {
    // Started by hand or by a task without a console: nothing to join.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
    reopen_on_console(STD_OUTPUT_HANDLE, stdout);
    reopen_on_console(STD_ERROR_HANDLE, stderr);
}

}  // namespace zelk20::report_drawing
