#pragma once

// What the program's own output goes to, where that decides how it is written.
namespace zelk20 {

// True when the error output is a terminal (a console on Windows) that a
// person watches: a long run may then redraw one line of progress in place;
// into a file or a pipe it writes whole lines instead.
bool error_output_is_terminal();

// Makes the console show the program's UTF-8 as UTF-8, so that German texts
// come out right in cmd.exe and PowerShell (a Windows console decodes by its
// own code page otherwise); nothing where terminals take UTF-8 as it is.
void use_utf8_console();

}  // namespace zelk20
