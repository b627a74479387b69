#include "event_command/program_path_system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

// As posix_spawnp finds a program: a word with a '/' as it stands, else the
// folders of PATH (the system's default where PATH is not set), an empty
// entry meaning the current folder.
namespace zelk20::program_system {

bool has_folder(std::string_view program) { return program.find('/') != std::string_view::npos; }

std::string file_name(std::string_view program) { return std::string(program); }

SearchFolders search_folders() {
    SearchFolders search;
    if (const char* path = std::getenv("PATH")) {
        search.text = path;
    } else {
        search.text.assign(::confstr(_CS_PATH, nullptr, 0), '\0');
        if (!search.text.empty()) {
            ::confstr(_CS_PATH, search.text.data(), search.text.size());
            search.text.pop_back();  // its terminating NUL
        }
    }
    for (std::size_t begin = 0; begin <= search.text.size();) {
        std::size_t end = search.text.find(':', begin);
        if (end == std::string::npos) end = search.text.size();
        search.folders.push_back(end == begin ? "." : search.text.substr(begin, end - begin));
        begin = end + 1;
    }
    return search;
}

std::string in_folder(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// access() asks with the monitor's own rights, so that a file system
// mounted noexec says no as well.
ProgramPath checked(std::string path) {
    ProgramPath found;
    found.path = std::move(path);
    auto fault = [&found](ProgramFault why) {
        found.fault = why;
        if (why == ProgramFault::system) found.reason = std::strerror(errno);
        return found;
    };
    struct stat status {};
    if (::stat(found.path.c_str(), &status) != 0) {
        return fault(errno == ENOENT || errno == ENOTDIR ? ProgramFault::missing : ProgramFault::system);
    }
    if (S_ISDIR(status.st_mode)) return fault(ProgramFault::folder);
    if (!S_ISREG(status.st_mode)) return fault(ProgramFault::not_regular);
    if (::access(found.path.c_str(), X_OK) != 0) {
        return fault(errno == EACCES ? ProgramFault::not_executable : ProgramFault::system);
    }
    return found;
}

}  // namespace zelk20::program_system
