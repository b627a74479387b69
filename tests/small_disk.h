#pragma once

// A disk that fills up: a small tmpfs of the test's own, mounted where the
// tests run as root (CI does), so that a full disk is the system's own
// ENOSPC and not a stand-in. Elsewhere it is not mounted and the test says
// why it skips.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zelk20::test {

class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& folder, std::size_t bytes) : folder_(folder) {
        std::filesystem::create_directories(folder_);
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
            mounted_ = true;
        } else {
            why_not_ = "cannot mount a small tmpfs for a full disk here (" + std::string(std::strerror(errno)) +
                       "); the tests run as root in CI";
        }
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why_not() const { return why_not_; }
    const std::filesystem::path& path() const { return folder_; }

    // Fills the disk with a file of its own until `room` bytes are left.
    void leave_room(std::size_t room) const {
        struct statvfs disk {};
        if (::statvfs(folder_.c_str(), &disk) != 0) return;
        const std::size_t free = disk.f_bavail * disk.f_frsize;
        if (free <= room) return;
        std::ofstream(folder_ / "filler", std::ios::binary | std::ios::app) << std::string(free - room, 'f');
    }
    // Gives the room back.
    void free_room() const { std::filesystem::remove(folder_ / "filler"); }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string why_not_;
};

}  // namespace zelk20::test
