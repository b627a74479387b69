#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "files/file_refusal.h"

// Replacing a file the way careful tools do: whatever is written goes to a
// new file beside it, which takes the old file's place only once it is
// whole and on the disk. A configuration file, a picture or a report is then
// either the old one or the new one, never half of either.
namespace zelk20 {

// A file being replaced. Claiming the place follows symbolic links (a chain
// too) to the file they name, so that the links stay and the file behind
// them gets the new contents, as editors do; it refuses a directory, a
// device, a FIFO, a socket and a link to nothing, and creates a temporary
// file of its own beside the file, which no one else can have made. A writer
// fills the temporary file, by `write` or by opening it by its name (a PDF or
// picture writer); `commit` then puts it in the file's place. Until then the
// file is as it was; a replacement dropped or destroyed uncommitted removes
// its temporary file. A failed claim gives an object whose calls do nothing
// but say why.
class FileReplacement {
public:
    explicit FileReplacement(const std::filesystem::path& path);
    ~FileReplacement();
    FileReplacement(FileReplacement&& other) noexcept;
    FileReplacement& operator=(FileReplacement&& other) noexcept;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Why the place could not be claimed; nothing was created then.
    const std::error_code& error() const { return error_; }
    // The file that is replaced: the path given, or the file its links lead to.
    const std::filesystem::path& target() const { return target_; }
    // The temporary file beside it, for a writer that opens a file by name.
    const std::filesystem::path& temporary() const { return temporary_; }

    // Appends `bytes` to the temporary file.
    std::error_code write(std::string_view bytes);
    // Puts the temporary file in the target's place: its bytes synced to the
    // disk first (a full disk shows here at the latest), with the old file's
    // mode, and its owner and group where the user may give them (else they
    // are the user's own). On failure the temporary file is removed and the
    // target is as it was.
    std::error_code commit();
    // Removes the temporary file; the target stays as it was.
    void drop();

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::intptr_t handle_ = -1;  // the temporary file, held open: a descriptor, or a Windows HANDLE
    std::error_code error_;
};

// Whether a writer that opens a file by a Unicode name (a PDF or picture
// writer) can open `path`: on Windows every name can, elsewhere a name that
// is not UTF-8 cannot.
bool has_unicode_name(const std::filesystem::path& path);

// Replaces `path` with `contents` through a FileReplacement. False when the
// file could not be written; `path` is then as it was, and `error` says why.
bool save_file_safely(const std::filesystem::path& path, std::string_view contents, std::error_code& error);
bool save_file_safely(const std::filesystem::path& path, std::string_view contents);

}  // namespace zelk20

