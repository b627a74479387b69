#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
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

    // Opens `path` for appending and takes its lock; nothing in it is changed
    // yet. An existing regular file is opened, through a symbolic link too, as
    // editors do; a new one is created, never through a symbolic link, so that
    // a link planted in a shared folder cannot make the program create a file
    // elsewhere (FileRefusal::dangling_link). A folder, a device, a FIFO or a
    // socket is refused (file_refusal.h), and nothing opened blocks.
    std::error_code open(const std::filesystem::path& path);
    bool is_open() const;
    // The open made the file: it was not there before.
    bool created() const { return created_; }
    // Another writer held the file's lock when it was to be opened.
    bool locked_by_another() const { return locked_by_another_; }

    // The file's size now, and up to `limit` bytes of it from `offset` on.
    std::uint64_t size() const;
    std::string read(std::uint64_t offset, std::size_t limit) const;
    // Cuts the file back to its first `size` bytes: 0 empties it.
    std::error_code cut_to(std::uint64_t size);

    // All of `bytes` in one write at the end. A write that took only part is
    // a failure, and what it took is cut off again, so that no half row stays.
    std::error_code write(std::string_view bytes);
    // Whether `path` still names the file held open: false once it was
    // deleted, moved away or replaced by another.
    bool still_at(const std::filesystem::path& path) const;
    // The file held has no name left at all: what was written is lost.
    bool deleted() const;

private:
    void close();

    std::intptr_t handle_ = -1;  // a descriptor, or a Windows HANDLE
    bool locked_by_another_ = false;
    bool created_ = false;
};

}  // namespace zelk20
