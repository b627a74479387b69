#pragma once

// A small tmpfs of the test's own, unmounted when done. Root writes into a
// folder whatever its mode, so only a read-only or a full file system makes
// a save fail, with the system's own error; mounting one needs CAP_SYS_ADMIN
// (the tests run as root in CI), and a test without it says why it skips.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zelk20::test {

class ScratchFileSystem {
public:
    explicit ScratchFileSystem(const std::filesystem::path& at, std::size_t bytes = 64 * 1024) : path_(at) {
        std::error_code ignored;
        std::filesystem::create_directories(at, ignored);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("zelk20-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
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
    // Fills it with "filler" until about `room` bytes are left (tmpfs counts
    // whole pages of 4096 bytes); free_room() gives them back.
    void leave_room(std::size_t room) const {
        struct statvfs disk {};
        if (::statvfs(path_.c_str(), &disk) != 0) return;
        const std::size_t free = disk.f_bavail * disk.f_frsize;
        if (free <= room) return;
        std::ofstream(path_ / "filler", std::ios::binary | std::ios::app) << std::string(free - room, 'f');
    }
    void free_room() const { std::filesystem::remove(path_ / "filler"); }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string failure_;
};

}  // namespace zelk20::test
