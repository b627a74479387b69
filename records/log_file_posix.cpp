#include "records/log_file.h"

#include "files/file_kind_posix.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelk20 {

namespace {

std::error_code last_error() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

constexpr int open_flags = O_RDWR | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

}  // namespace

void LogFile::close() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));  // the lock goes with it
    handle_ = -1;
}

bool LogFile::is_open() const { return handle_ >= 0; }

std::error_code LogFile::open(const std::filesystem::path& path) {
    close();
    locked_by_another_ = false;
    created_ = false;
    errno = 0;
    // A device is not even opened: opening a serial port alone changes its lines.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0) {
        if (const std::error_code refused = refusal_of(named.st_mode)) return refused;
    }
    // Appending at every write: after a cut, and after a second writer that
    // ignored the lock, rows still land after one another. Non-blocking, so
    // that opening a FIFO returns at once (to be refused below).
    int fd = ::open(path.c_str(), open_flags);
    if (fd < 0 && errno == ENOENT) {
        // Not there, or a symbolic link to nothing: create it, but only where
        // nothing at all stands, so that a link is never followed to create.
        fd = ::open(path.c_str(), open_flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
        created_ = fd >= 0;
        if (fd < 0 && errno == EEXIST && ::lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode)) {
            return FileRefusal::dangling_link;
        }
    }
    if (fd < 0) return last_error();
    struct stat held {};
    const std::error_code refused = ::fstat(fd, &held) != 0 ? last_error() : refusal_of(held.st_mode);
    if (refused) {
        ::close(fd);
        return refused;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const std::error_code error = last_error();
        locked_by_another_ = errno == EWOULDBLOCK;
        ::close(fd);
        return error;
    }
    ::fcntl(fd, F_SETFL, O_APPEND);  // a regular file: blocking writes, as any file's
    handle_ = fd;
    return {};
}

std::uint64_t LogFile::size() const {
    struct stat held {};
    if (handle_ < 0 || ::fstat(static_cast<int>(handle_), &held) != 0) return 0;
    return static_cast<std::uint64_t>(held.st_size);
}

std::string LogFile::read(std::uint64_t offset, std::size_t limit) const {
    if (handle_ < 0) return {};
    std::string bytes(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::pread(static_cast<int>(handle_), bytes.data() + got, limit - got,
                                  static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

std::error_code LogFile::cut_to(std::uint64_t size) {
    if (handle_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    errno = 0;
    if (::ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) != 0) return last_error();
    return {};
}

std::error_code LogFile::write(std::string_view bytes) {
    if (handle_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    const int fd = static_cast<int>(handle_);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    errno = 0;
    ssize_t written = 0;
    do {
        written = ::write(fd, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    if (written >= 0 && static_cast<std::size_t>(written) == bytes.size()) return {};
    // A full disk takes part of a row, then nothing: the part is taken back.
    const std::error_code error = written < 0 ? last_error() : std::make_error_code(std::errc::no_space_on_device);
    if (end >= 0) {
        [[maybe_unused]] const int ignored = ::ftruncate(fd, end);
    }
    return error;
}

bool LogFile::still_at(const std::filesystem::path& path) const {
    struct stat held {};
    struct stat named {};
    if (handle_ < 0 || ::fstat(static_cast<int>(handle_), &held) != 0 || held.st_nlink == 0) return false;
    if (::stat(path.c_str(), &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool LogFile::deleted() const {
    struct stat held {};
    return handle_ >= 0 && ::fstat(static_cast<int>(handle_), &held) == 0 && held.st_nlink == 0;
}

}  // namespace zelk20
