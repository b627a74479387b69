#include "link/log_file.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelk20 {

namespace {

std::error_code last_error() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

}  // namespace

LogFile::~LogFile() { close(); }

LogFile::LogFile(LogFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), locked_by_another_(other.locked_by_another_) {}

LogFile& LogFile::operator=(LogFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
        locked_by_another_ = other.locked_by_another_;
    }
    return *this;
}

void LogFile::close() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));  // the lock goes with it
    handle_ = -1;
}

bool LogFile::is_open() const { return handle_ >= 0; }

std::error_code LogFile::open(const std::filesystem::path& path, Start start) {
    close();
    locked_by_another_ = false;
    errno = 0;
    // Appending at every write: after emptying, and after a second writer
    // that ignored the lock, rows still land after one another.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return last_error();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const std::error_code error = last_error();
        locked_by_another_ = errno == EWOULDBLOCK;
        ::close(fd);
        return error;
    }
    // Only a regular file is emptied: a device or a pipe (/dev/stdout) is written to as it is.
    struct stat held {};
    const bool regular = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode);
    if (start == Start::replace && regular && ::ftruncate(fd, 0) != 0) {
        const std::error_code error = last_error();
        ::close(fd);
        return error;
    }
    handle_ = fd;
    return {};
}

std::error_code LogFile::write(std::string_view bytes) {
    if (handle_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    errno = 0;
    ssize_t written = 0;
    do {
        written = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0) return last_error();
    if (static_cast<std::size_t>(written) != bytes.size()) return std::make_error_code(std::errc::no_space_on_device);
    return {};
}

bool LogFile::still_at(const std::filesystem::path& path) const {
    struct stat held {};
    struct stat named {};
    if (handle_ < 0 || ::fstat(static_cast<int>(handle_), &held) != 0 || held.st_nlink == 0) return false;
    if (::stat(path.c_str(), &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace zelk20
