#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_kind_posix.h"
#include "parameter/config_file.h"

namespace zelk20 {

std::string read_file_start(const std::filesystem::path& path, std::error_code& error, std::size_t limit) {
    error.clear();
    // Non-blocking, so that a FIFO with no one at its other end is no wait.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = {errno, std::generic_category()};
        return {};
    }
    struct stat held {};
    error = ::fstat(fd, &held) != 0 ? std::error_code(errno, std::generic_category()) : refusal_of(held.st_mode);
    if (error) {
        ::close(fd);
        return {};
    }
    std::string bytes(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, bytes.data() + got, limit - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = {errno, std::generic_category()};
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(error ? 0 : got);
    return bytes;
}

}  // namespace zelk20
