#pragma once

namespace zelk20::ui {

// Makes standard output reach the console zelk20 was started from, for
// --help and --version. On Windows zelk20.exe is a windowed program, which
// the system starts without a console: it borrows its parent's, if any (its
// output still goes to a file or pipe where it was sent). Elsewhere nothing
// is to be done.
void reach_starting_console();

}  // namespace zelk20::ui
