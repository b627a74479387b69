/*
 * Finds the file Windows would start for a program word and says what stands in its way. A word
 * holding a backslash, slash or colon is taken as it stands, and ".exe" is added when its last
 * part has no dot. search_folders() collects the executable's folder, the current folder, the
 * system folder, the Windows folder's "System" folder and the Windows folder, leaving out any that
 * could not be read, then each non-empty PATH entry. checked() asks for the file's attributes,
 * then opens it for execute access, and maps the Windows errors to ProgramFault.
 */
#include "event_command/program_path_system.h"
#include "event_command/windows_words.h"

#include <windows.h>

// As CreateProcess finds a program named without its folder: the folder of
// zelk20ctl.exe, the current folder, the system folder, the 16-bit system
// folder, the Windows folder, then the folders of PATH; ".exe" is added to
// a name without an extension, with a folder or without.
namespace zelk20::program_system {

using windows_words::utf8;
using windows_words::wide;

namespace {

// A colon counts as well, so "C:run" is a word with a folder (a drive) and is not searched for.
constexpr std::string_view folder_marks = "\\/:";

std::string module_folder() {
    std::wstring file(32768, L'\0');
    const DWORD got = ::GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
    // A result equal to the buffer's size means the name was cut, so it is treated like a failure:
    // no folder.
    if (got == 0 || got >= file.size()) return {};
    file.resize(got);
    // The folder is all before the last separator; a name without one gives no folder at all.
    const std::size_t slash = file.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::string() : utf8(file.substr(0, slash));
}

std::string current_folder() {
    // Asked with size 0, the call gives the size needed, NUL included; the second call gives the
    // length without it, so a result that is not below the size means the folder changed and grew
    // in between.
    std::wstring folder(::GetCurrentDirectoryW(0, nullptr), L'\0');
    const DWORD got = folder.empty() ? 0 : ::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    if (got == 0 || got >= folder.size()) return {};
    folder.resize(got);
    return utf8(folder);
}

// The system folder or the Windows folder, as `call` (GetSystemDirectoryW, GetWindowsDirectoryW) gives it.
template <typename Call>
std::string windows_folder(Call call) {
    wchar_t folder[MAX_PATH + 1];
    const UINT got = call(folder, MAX_PATH + 1);
    // A result above MAX_PATH is the size the folder would need, so such a folder is left out
    // rather than cut.
    if (got == 0 || got > MAX_PATH) return {};
    return utf8(std::wstring_view(folder, got));
}

std::string path_variable() {
    // With PATH not set the first call gives 0, so no PATH folders are searched.
    std::wstring path(::GetEnvironmentVariableW(L"PATH", nullptr, 0), L'\0');
    const DWORD got = path.empty() ? 0 : ::GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size()));
    if (got == 0 || got >= path.size()) return {};
    path.resize(got);
    return utf8(path);
}

}  // namespace

bool has_folder(std::string_view program) { return program.find_first_of(folder_marks) != std::string_view::npos; }

// For example "tools\\run" gives "tools\\run.exe", "run.cmd" stays, and "v1.2\\run" gets ".exe"
// because only "run" is looked at.
std::string file_name(std::string_view program) {
    const std::size_t last_mark = program.find_last_of(folder_marks);
    const std::string_view name = last_mark == std::string_view::npos ? program : program.substr(last_mark + 1);
    std::string file(program);
    if (name.find('.') == std::string_view::npos) file += ".exe";
    return file;
}

SearchFolders search_folders() {
    SearchFolders search;
    const std::string windows = windows_folder([](wchar_t* buffer, UINT size) { return ::GetWindowsDirectoryW(buffer, size); });
    // The order counts: program_path() takes the first folder whose file can run. Empty entries
    // are dropped below.
    std::vector<std::string> own = {
        module_folder(), current_folder(),
        windows_folder([](wchar_t* buffer, UINT size) { return ::GetSystemDirectoryW(buffer, size); }),
        windows.empty() ? std::string() : windows + "\\System", windows};
    for (std::string& folder : own) {
        if (!folder.empty()) search.folders.push_back(std::move(folder));
    }
    const std::string path = path_variable();
    for (std::size_t begin = 0; begin < path.size();) {
        std::size_t end = path.find(';', begin);
        if (end == std::string::npos) end = path.size();
        std::string folder = path.substr(begin, end - begin);
        // For example "C:\\a;;\"C:\\b c\"" gives C:\a and C:\b c. An empty entry is skipped here,
        // where POSIX would read it as the current folder.
        if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') folder = folder.substr(1, folder.size() - 2);
        if (!folder.empty()) search.folders.push_back(std::move(folder));
        begin = end + 1;
    }
    // The text lists the folders actually searched, the system's own ones included, for "not found
    // in".
    for (const std::string& folder : search.folders) search.text += (search.text.empty() ? "" : ";") + folder;
    return search;
}

std::string in_folder(const std::string& folder, const std::string& name) {
    // "C:\\" and "x.exe" give "C:\\x.exe"; "C:\\bin" gives "C:\\bin\\x.exe".
    const bool ends_with_mark = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    return folder + (ends_with_mark ? "" : "\\") + name;
}

// Opened as a start opens it, asking for the right to execute it.
ProgramPath checked(std::string path) {
    ProgramPath found;
    found.path = std::move(path);
    auto fault = [&found](ProgramFault why, DWORD error) {
        found.fault = why;
        if (why == ProgramFault::system) found.reason = windows_words::system_words(error);
        return found;
    };
    const std::wstring name = wide(found.path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    // File-not-found and path-not-found mean nothing is there, so program_path() goes on to the
    // next folder; any other error is a system fault with its words.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return fault(missing ? ProgramFault::missing : ProgramFault::system, error);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return fault(ProgramFault::folder, 0);
    // Opening for execute access is what turns a missing right into ERROR_ACCESS_DENIED.
    const HANDLE file = ::CreateFileW(name.c_str(), FILE_EXECUTE | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                      nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return fault(error == ERROR_ACCESS_DENIED ? ProgramFault::not_executable : ProgramFault::system, error);
    }
    const DWORD type = ::GetFileType(file);
    ::CloseHandle(file);
    // A device such as NUL or a pipe opens, but its type is not a disk file.
    if (type != FILE_TYPE_DISK) return fault(ProgramFault::not_regular, 0);
    return found;
}

}  // namespace zelk20::program_system
