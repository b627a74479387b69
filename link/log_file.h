#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

// A log file held open for writing through the system's own handle: every
// row goes out in one write, so that a full disk cannot leave half a row
// unnoticed, and an advisory lock keeps a second writer (another instance of
// the program, or zelk20ctl monitor --csv) from interleaving its rows.
namespace zelk20 {

class LogFile {
public:
    enum class Start : std::uint8_t { replace, append };

    LogFile() = default;
    ~LogFile();
    LogFile(LogFile&& other) noexcept;
    LogFile& operator=(LogFile&& other) noexcept;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Creates `path` if need be and takes the lock before anything is
    // emptied: `start` replace empties it, append writes after what it holds.
    // Another writer holding the lock: `locked_by_another()` and no file.
    std::error_code open(const std::filesystem::path& path, Start start);
    bool is_open() const;
    bool locked_by_another() const { return locked_by_another_; }
    // All of `bytes` in one write; a write that took only part is a failure.
    std::error_code write(std::string_view bytes);
    // Whether `path` still names the file held open: false once it was
    // deleted, moved away or replaced by another.
    bool still_at(const std::filesystem::path& path) const;

private:
    void close();

    std::intptr_t handle_ = -1;  // a descriptor, or a Windows HANDLE
    bool locked_by_another_ = false;
};

}  // namespace zelk20
