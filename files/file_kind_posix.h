#pragma once

// The POSIX back ends' one rule for what a file's type allows: a regular
// file is read and written, a folder refused with the system's own words, a
// device, a FIFO or a socket with ours.
#include <system_error>

#include <sys/stat.h>

#include "files/file_refusal.h"

namespace zelk20 {

// Why a file of this type is not read or written as a file; none for a regular file.
inline std::error_code refusal_of(mode_t mode) {
    if (S_ISDIR(mode)) return std::make_error_code(std::errc::is_a_directory);
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileRefusal::device;
    if (S_ISFIFO(mode)) return FileRefusal::fifo;
    if (S_ISSOCK(mode)) return FileRefusal::socket;
    return {};
}

}  // namespace zelk20
