#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "files/file_refusal.h"
#include "parameter/config_file.h"

namespace zelk20 {

std::string read_file_start(const std::filesystem::path& path, std::error_code& error, std::size_t limit) {
    error.clear();
    // Backup semantics: a folder opens too, to be refused below with its own reason.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = {static_cast<int>(::GetLastError()), std::system_category()};
        return {};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const DWORD type = ::GetFileType(file);
    if (type == FILE_TYPE_PIPE) {
        error = FileRefusal::fifo;
    } else if (type != FILE_TYPE_DISK) {
        error = FileRefusal::device;
    } else if (::GetFileInformationByHandle(file, &info) != 0 && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = std::make_error_code(std::errc::is_a_directory);
    }
    if (error) {
        ::CloseHandle(file);
        return {};
    }
    std::string bytes(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        DWORD n = 0;
        if (::ReadFile(file, bytes.data() + got, static_cast<DWORD>(limit - got), &n, nullptr) == 0) {
            error = {static_cast<int>(::GetLastError()), std::system_category()};
            break;
        }
        if (n == 0) break;
        got += n;
    }
    ::CloseHandle(file);
    bytes.resize(error ? 0 : got);
    return bytes;
}

}  // namespace zelk20
