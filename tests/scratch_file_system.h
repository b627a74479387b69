#pragma once

// A small tmpfs of the test's own, unmounted when done. Root writes into a
// folder whatever its mode, so only a read-only or a full file system makes
// a save fail; mounting one needs CAP_SYS_ADMIN.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace zelk20::test {

class ScratchFileSystem {
public:
    explicit ScratchFileSystem(const std::filesystem::path& at) : path_(at) {
        std::error_code ignored;
        std::filesystem::create_directories(at, ignored);
        if (::mount("zelk20-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") == 0) {
            mounted_ = true;
        } else {
            failure_ = std::string("cannot mount a tmpfs (") + std::strerror(errno) +
                       "); this needs root with CAP_SYS_ADMIN";
        }
    }
    ~ScratchFileSystem() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    ScratchFileSystem(const ScratchFileSystem&) = delete;
    ScratchFileSystem& operator=(const ScratchFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& failure() const { return failure_; }
    const std::filesystem::path& path() const { return path_; }

    bool make_read_only() {
        return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }
    // Fills it with one file, "filler", until no byte more fits.
    bool fill() {
        const int fd = ::open((path_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string failure_;
};

}  // namespace zelk20::test
