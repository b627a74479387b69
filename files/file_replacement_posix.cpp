#include "files/file_replacement.h"

#include "files/file_kind_posix.h"

#include <cerrno>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelk20 {

namespace {

// Links followed before the chain counts as a loop: the kernel's own limit.
constexpr int most_links = 40;
// Names tried for the temporary file before giving up: each is taken only if no one has it.
constexpr int name_tries = 100;

std::error_code last_error() { return {errno, std::generic_category()}; }

// The file `path` names, its links followed, or why it is not replaced. A
// new file is made only where the path given names nothing, never where a
// link points: in a folder others can write, that could be anywhere.
std::error_code resolve(std::filesystem::path path, std::filesystem::path& file) {
    if (path.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
    for (int links = 0; links <= most_links; ++links) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            if (errno != ENOENT) return last_error();
            if (links > 0) return FileRefusal::dangling_link;
            file = path;
            return {};
        }
        if (!S_ISLNK(status.st_mode)) {
            file = path;
            return refusal_of(status.st_mode);
        }
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(path, error);
        if (error) return error;
        // A relative link is read from its own folder; not normalised, so
        // that ".." goes where the system would take it.
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return std::make_error_code(std::errc::too_many_symbolic_link_levels);
}

// The renaming made durable too; a file system that cannot sync a folder
// has still renamed the file.
void sync_folder_of(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

}  // namespace

FileReplacement::FileReplacement(const std::filesystem::path& path) {
    error_ = resolve(path, target_);
    if (error_) return;
    std::random_device random;
    for (int tries = 0; tries < name_tries; ++tries) {
        std::filesystem::path temporary = target_;
        temporary += ".tmp" + std::to_string(random() % 1000000);
        // Exclusive, and never through a link someone else put there.
        const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            handle_ = descriptor;
            temporary_ = std::move(temporary);
            return;
        }
        if (errno != EEXIST) {
            error_ = last_error();
            return;
        }
    }
    error_ = std::make_error_code(std::errc::file_exists);
}

std::error_code FileReplacement::write(std::string_view bytes) {
    if (handle_ == -1) return error_ ? error_ : std::make_error_code(std::errc::bad_file_descriptor);
    while (!bytes.empty()) {
        const ssize_t written = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error_ = written < 0 ? last_error() : std::make_error_code(std::errc::io_error);
            drop();
            return error_;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::error_code FileReplacement::commit() {
    if (handle_ == -1) return error_ ? error_ : std::make_error_code(std::errc::bad_file_descriptor);
    const int descriptor = static_cast<int>(std::exchange(handle_, -1));
    std::error_code error;
    if (::fsync(descriptor) != 0) error = last_error();
    struct stat old {};
    if (!error && ::lstat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // Only root may give a file away; the group alone a user may give to
        // one of their own groups. Otherwise the file becomes the user's own.
        if (::fchown(descriptor, old.st_uid, old.st_gid) != 0 &&
            ::fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // kept as the user's own
        }
        // After the owner: a change of owner may clear the set-id bits.
        if (::fchmod(descriptor, old.st_mode & 07777) != 0) error = last_error();
    }
    if (::close(descriptor) != 0 && !error) error = last_error();
    if (!error && ::rename(temporary_.c_str(), target_.c_str()) != 0) error = last_error();
    if (error) {
        error_ = error;
        drop();
        return error;
    }
    temporary_.clear();
    sync_folder_of(target_);
    return {};
}

void FileReplacement::drop() {
    if (handle_ != -1) ::close(static_cast<int>(std::exchange(handle_, -1)));
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace zelk20
