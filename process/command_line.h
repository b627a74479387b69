#pragma once

#include <string>
#include <string_view>

// A program's arguments as one Windows command line, the only form in which
// Windows hands them to a program started (CreateProcessW): each argument
// quoted so that the C runtime of that program splits them back as they
// were, spaces, quotes and the backslashes before them included.
namespace zelk20 {

// Appends `argument` to `line`, after a space when the line has something.
void append_argument(std::wstring& line, std::wstring_view argument);

}  // namespace zelk20
