#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Where --on-event's program is, found once at the start as the system
// would find it to start it, so that a program that is missing or cannot
// run is bad input said before the port is taken, not news at the first
// alarm; each event then runs the file found. A word that names its folder
// is taken as it stands; a bare name is looked for in the folders the
// system looks in, and the first that holds a regular file of that name we
// may execute wins (program_path_system.h: on POSIX the folders of PATH, as
// posix_spawnp looks; on Windows those CreateProcess looks in, with ".exe"
// added to a name without an extension).
namespace zelk20 {

enum class ProgramFault : std::uint8_t {
    none,
    empty,           // the program's word is empty ('' or "")
    not_found,       // a name without a folder, in none of the folders looked in
    missing,         // a path, with nothing there
    folder,
    not_regular,     // a device, a FIFO, a socket
    not_executable,  // no right to execute it (or on a file system that allows none)
    system,          // `reason` holds the system's words
};

struct ProgramPath {
    // The file each event runs; on a fault, the file it is about (none for
    // empty and not_found).
    std::string path;
    ProgramFault fault = ProgramFault::none;
    // For not_found, the folders looked in, as PATH writes them; for
    // system, the system's words.
    std::string reason;
};

ProgramPath program_path(std::string_view program);

}  // namespace zelk20
