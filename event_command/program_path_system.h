#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "event_command/program_path.h"

// What program_path() asks of the system, one file per system
// (program_path_posix.cpp, program_path_win32.cpp): the search itself is
// the same on both.
namespace zelk20::program_system {

// The word names a file by its folder (or drive): it is taken as it stands.
bool has_folder(std::string_view program);
// The name a file must have: Windows adds ".exe" to a name without an extension.
std::string file_name(std::string_view program);

struct SearchFolders {
    std::vector<std::string> folders;  // in the order looked in
    std::string text;                  // as the system writes them, for "not found in ..."
};
SearchFolders search_folders();

// `folder` and `name` joined as a path.
std::string in_folder(const std::string& folder, const std::string& name);

// What stands in the way of starting `path`, if anything; `path` kept.
ProgramPath checked(std::string path);

}  // namespace zelk20::program_system
