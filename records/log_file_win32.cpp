#include "records/log_file.h"

#include "files/file_refusal.h"


#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace zelk20 {

namespace {

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::error_code last_error() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

// The file's identity: its volume and index.
bool identity(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
    return ::GetFileInformationByHandle(file, &info) != 0;
}

// Others may read along (and the file may be renamed or deleted, which
// still_at notices); writing is for the lock's holder.
HANDLE open_file(const std::filesystem::path& path, DWORD disposition) {
    return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

void LogFile::close() {
    if (handle_ != -1) ::CloseHandle(native(handle_));  // the lock goes with it
    handle_ = -1;
}

bool LogFile::is_open() const { return handle_ != -1; }

std::error_code LogFile::open(const std::filesystem::path& path) {
    close();
    locked_by_another_ = false;
    created_ = false;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    HANDLE file = INVALID_HANDLE_VALUE;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Not there: created where nothing stands (a device name such as NUL is refused below).
        file = open_file(path, CREATE_NEW);
        created_ = file != INVALID_HANDLE_VALUE;
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS) file = open_file(path, OPEN_EXISTING);
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::make_error_code(std::errc::is_a_directory);
    } else {
        // An existing file, through a link too; a link to nothing is not followed to create one.
        file = open_file(path, OPEN_EXISTING);
        if (file == INVALID_HANDLE_VALUE && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
            (::GetLastError() == ERROR_FILE_NOT_FOUND || ::GetLastError() == ERROR_PATH_NOT_FOUND)) {
            return FileRefusal::dangling_link;
        }
    }
    if (file == INVALID_HANDLE_VALUE) return last_error();
    if (const DWORD type = ::GetFileType(file); type != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        return type == FILE_TYPE_PIPE ? FileRefusal::fifo : FileRefusal::device;
    }
    OVERLAPPED whole{};
    if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole) == 0) {
        const std::error_code error = last_error();
        locked_by_another_ = error.value() == ERROR_LOCK_VIOLATION;
        ::CloseHandle(file);
        return error;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return {};
}

std::uint64_t LogFile::size() const {
    LARGE_INTEGER size{};
    if (handle_ == -1 || ::GetFileSizeEx(native(handle_), &size) == 0) return 0;
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::string LogFile::read(std::uint64_t offset, std::size_t limit) const {
    if (handle_ == -1) return {};
    std::string bytes(limit, '\0');
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (::ReadFile(native(handle_), bytes.data(), static_cast<DWORD>(limit), &got, &at) == 0) got = 0;
    bytes.resize(got);
    return bytes;
}

std::error_code LogFile::cut_to(std::uint64_t size) {
    if (handle_ == -1) return std::make_error_code(std::errc::bad_file_descriptor);
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    if (::SetFilePointerEx(native(handle_), at, nullptr, FILE_BEGIN) == 0 || ::SetEndOfFile(native(handle_)) == 0) {
        return last_error();
    }
    return {};
}

std::error_code LogFile::write(std::string_view bytes) {
    if (handle_ == -1) return std::make_error_code(std::errc::bad_file_descriptor);
    HANDLE file = native(handle_);
    LARGE_INTEGER none{};
    LARGE_INTEGER end{};
    if (::SetFilePointerEx(file, none, &end, FILE_END) == 0) return last_error();
    DWORD written = 0;
    if (::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
        written == bytes.size()) {
        return {};
    }
    const std::error_code error =
        written != bytes.size() && ::GetLastError() == ERROR_SUCCESS ? std::make_error_code(std::errc::no_space_on_device)
                                                                      : last_error();
    // What a full disk took of the row is taken back.
    if (::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) != 0) ::SetEndOfFile(file);
    return error;
}

bool LogFile::still_at(const std::filesystem::path& path) const {
    BY_HANDLE_FILE_INFORMATION held{};
    if (handle_ == -1 || !identity(native(handle_), held) || held.nNumberOfLinks == 0) return false;
    HANDLE named = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = identity(named, info);
    ::CloseHandle(named);
    return known && info.dwVolumeSerialNumber == held.dwVolumeSerialNumber &&
           info.nFileIndexHigh == held.nFileIndexHigh && info.nFileIndexLow == held.nFileIndexLow;
}

bool LogFile::deleted() const {
    FILE_STANDARD_INFO info{};
    if (handle_ == -1 ||
        ::GetFileInformationByHandleEx(native(handle_), FileStandardInfo, &info, sizeof info) == 0) {
        return false;
    }
    return info.DeletePending != 0 || info.NumberOfLinks == 0;
}

}  // namespace zelk20
