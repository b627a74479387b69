#pragma once

// What the program's own output goes to, where that decides how it is written.
namespace zelk20 {

// True when the error output is a terminal (a console on Windows) that a
// person watches: a long run may then redraw one line of progress in place;
// into a file or a pipe it writes whole lines instead.
bool error_output_is_terminal();

// Makes a console show what the program writes to std::cout and std::cerr,
// UTF-8, as written, so that German texts come out right in cmd.exe and
// PowerShell whatever the console's code page (which is left as it was).
// Output into a file or a pipe stays UTF-8 bytes; nothing is to be done where
// terminals take UTF-8 as it is. Called once, before the first output.
void use_utf8_console();

}  // namespace zelk20
