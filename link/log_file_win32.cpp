#include "link/log_file.h"

#include <utility>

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
    if (handle_ != -1) ::CloseHandle(native(handle_));  // the lock goes with it
    handle_ = -1;
}

bool LogFile::is_open() const { return handle_ != -1; }

std::error_code LogFile::open(const std::filesystem::path& path, Start start) {
    close();
    locked_by_another_ = false;
    // Others may read along (and the file may be renamed or deleted, which
    // still_at notices); writing is for the lock's holder.
    HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return last_error();
    OVERLAPPED whole{};
    if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole) == 0) {
        const std::error_code error = last_error();
        locked_by_another_ = error.value() == ERROR_LOCK_VIOLATION;
        ::CloseHandle(file);
        return error;
    }
    if (start == Start::replace && ::SetEndOfFile(file) == 0) {
        const std::error_code error = last_error();
        ::CloseHandle(file);
        return error;
    }
    LARGE_INTEGER end{};
    if (::SetFilePointerEx(file, end, nullptr, FILE_END) == 0) {
        const std::error_code error = last_error();
        ::CloseHandle(file);
        return error;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return {};
}

std::error_code LogFile::write(std::string_view bytes) {
    if (handle_ == -1) return std::make_error_code(std::errc::bad_file_descriptor);
    DWORD written = 0;
    if (::WriteFile(native(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) == 0) {
        return last_error();
    }
    if (written != bytes.size()) return std::make_error_code(std::errc::no_space_on_device);
    return {};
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

}  // namespace zelk20
