#include "files/file_replacement.h"

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace zelk20 {

namespace {

// Names tried for the temporary file before giving up: each is taken only if no one has it.
constexpr int name_tries = 100;

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::error_code system_error(DWORD code) { return {static_cast<int>(code), std::system_category()}; }
std::error_code last_error() { return system_error(::GetLastError()); }

// Whether the system takes `path` for a device (NUL, COM1, \\.\pipe\name):
// its full form then lies in the device namespace.
bool names_a_device(const std::filesystem::path& path) {
    constexpr std::wstring_view device_namespace = L"\\\\.\\";
    std::vector<wchar_t> full(::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr) + 1, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    return length < full.size() && std::wstring_view(full.data(), length).starts_with(device_namespace);
}

// The file at the end of the link `path` (a chain too), as the system finds
// it; a link to nothing is refused, so that no file is made where it points.
std::error_code follow_link(const std::filesystem::path& path, std::filesystem::path& file) {
    HANDLE end = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (end == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return FileRefusal::dangling_link;
        return system_error(code);
    }
    std::error_code error;
    BY_HANDLE_FILE_INFORMATION information{};
    std::wstring name(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(end, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    if (length >= name.size()) {
        name.resize(length + 1);
        length = ::GetFinalPathNameByHandleW(end, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    }
    if (length == 0 || length >= name.size() || ::GetFileInformationByHandle(end, &information) == 0) {
        error = last_error();
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = std::make_error_code(std::errc::is_a_directory);
    } else if (::GetFileType(end) != FILE_TYPE_DISK) {
        error = FileRefusal::device;
    }
    ::CloseHandle(end);
    name.resize(length);
    file = name;
    return error;
}

// The file `path` names, its links followed, or why it is not replaced. A
// new file is made only where the path given names nothing.
std::error_code resolve(const std::filesystem::path& path, std::filesystem::path& file) {
    if (path.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
    if (names_a_device(path)) return FileRefusal::device;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = ::GetLastError();
        if (code != ERROR_FILE_NOT_FOUND) return system_error(code);
        file = path;
        return {};
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return follow_link(path, file);
    file = path;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::make_error_code(std::errc::is_a_directory);
    return {};
}

}  // namespace

FileReplacement::FileReplacement(const std::filesystem::path& path) {
    error_ = resolve(path, target_);
    if (error_) return;
    std::random_device random;
    for (int tries = 0; tries < name_tries; ++tries) {
        std::filesystem::path temporary = target_;
        temporary += ".tmp" + std::to_string(random() % 1000000);
        // Others may open it by its name to fill it (a PDF or picture
        // writer), as long as this handle holds it.
        HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(file);
            temporary_ = std::move(temporary);
            return;
        }
        const DWORD code = ::GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            error_ = system_error(code);
            return;
        }
    }
    error_ = std::make_error_code(std::errc::file_exists);
}

std::error_code FileReplacement::write(std::string_view bytes) {
    if (handle_ == -1) return error_ ? error_ : std::make_error_code(std::errc::bad_file_descriptor);
    while (!bytes.empty()) {
        constexpr std::size_t most_at_once = 1 << 30;
        const auto size = static_cast<DWORD>(std::min(bytes.size(), most_at_once));
        DWORD written = 0;
        const bool wrote = ::WriteFile(native(handle_), bytes.data(), size, &written, nullptr) != 0;
        if (!wrote || written == 0) {
            error_ = wrote ? std::make_error_code(std::errc::io_error) : last_error();
            drop();
            return error_;
        }
        bytes.remove_prefix(written);
    }
    return {};
}

std::error_code FileReplacement::commit() {
    if (handle_ == -1) return error_ ? error_ : std::make_error_code(std::errc::bad_file_descriptor);
    HANDLE file = native(std::exchange(handle_, -1));
    std::error_code error;
    if (::FlushFileBuffers(file) == 0) error = last_error();
    if (::CloseHandle(file) == 0 && !error) error = last_error();
    if (!error && ::MoveFileExW(temporary_.c_str(), target_.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        error = last_error();
    }
    if (error) {
        error_ = error;
        drop();
        return error;
    }
    temporary_.clear();
    return {};
}

void FileReplacement::drop() {
    if (handle_ != -1) ::CloseHandle(native(std::exchange(handle_, -1)));
    if (!temporary_.empty()) ::DeleteFileW(temporary_.c_str());
    temporary_.clear();
}

}  // namespace zelk20
