#pragma once

#include <optional>

// What zelk20 does with its command line before any window exists: --help
// and --version print to standard output and end the program; every other
// argument is left to Qt (-platform, -style and its other options).
namespace zelk20::ui {

// The exit code when the command line was answered and the program is to
// end; none when the windows are to open.
std::optional<int> answer_command_line(int argc, const char* const* argv);

}  // namespace zelk20::ui
