#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "process/command_line.h"

namespace zelk20::cli {

namespace {

constexpr wchar_t report_program[] = L"zelk20.exe";

using Handle = std::unique_ptr<void, decltype(&::CloseHandle)>;

// A copy of one of this program's standard handles that the child inherits;
// none where this program has none.
class InheritedHandle {
public:
    explicit InheritedHandle(DWORD which) {
        const HANDLE own = ::GetStdHandle(which);
        if (own == nullptr || own == INVALID_HANDLE_VALUE) return;
        if (!::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy_, 0, TRUE,
                               DUPLICATE_SAME_ACCESS)) {
            copy_ = nullptr;
        }
    }
    ~InheritedHandle() {
        if (copy_ != nullptr) ::CloseHandle(copy_);
    }
    InheritedHandle(const InheritedHandle&) = delete;
    InheritedHandle& operator=(const InheritedHandle&) = delete;
    HANDLE get() const { return copy_; }

private:
    HANDLE copy_ = nullptr;
};

// The arguments come in the system's code page, as the C runtime gave them to main.
std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

// The system's words for its last error.
std::string last_error_text() {
    wchar_t* words = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     ::GetLastError(), 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
    std::wstring text = words != nullptr ? words : L"";
    ::LocalFree(words);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.')) text.pop_back();
    return narrow(text);
}

// This program's own file, however long its path; none (GetLastError says
// why) when it cannot be had: the drawing program is then not looked for
// in the working directory, which may be anyone's.
std::optional<std::wstring> this_program_file() {
    for (std::size_t room = MAX_PATH; room <= 32768; room *= 2) {
        std::wstring self(room, L'\0');
        const DWORD length = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (length == 0) return std::nullopt;
        if (length < room) {
            self.resize(length);
            return self;
        }
    }
    ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return std::nullopt;
}

}  // namespace

// Windows cannot replace a running program: zelk20.exe runs as a child and
// this one waits and ends with its code. zelk20.exe is a windowed program,
// which gets no console of its own: it is given this one's standard handles,
// and joins this one's console, so that Ctrl-C reaches both (this one then
// waits for the report written from what came). A job ends it with this one
// when this one is ended otherwise (its console closed, the task ended).
int hand_report_over(const std::vector<std::string>& arguments, Language language, std::ostream& err) {
    const std::optional<std::wstring> self = this_program_file();
    if (!self) {
        err << "zelk20ctl: "
            << fill(texts::report_program_unplaced.in(language), {narrow(report_program), last_error_text()}) << '\n';
        return exit_bad_input;
    }
    const std::wstring program = self->substr(0, self->find_last_of(L"\\/") + 1) + report_program;
    std::wstring command_line;
    append_argument(command_line, program);
    append_argument(command_line, wide(report_hand_over_argument));
    for (const std::string& argument : arguments) append_argument(command_line, wide(argument));

    // What was written so far goes out before the other program writes to the same place.
    std::cout.flush();
    err.flush();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // No busy mouse pointer waiting for a window that never comes.
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_FORCEOFFFEEDBACK;
    const InheritedHandle input(STD_INPUT_HANDLE);
    const InheritedHandle output(STD_OUTPUT_HANDLE);
    const InheritedHandle errors(STD_ERROR_HANDLE);
    startup.hStdInput = input.get();
    startup.hStdOutput = output.get();
    startup.hStdError = errors.get();
    const Handle job(::CreateJobObjectW(nullptr, nullptr), &::CloseHandle);
    if (job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        ::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    // This program holds no other inheritable handle yet: the port is not open.
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                          nullptr, &startup, &process)) {
        err << "zelk20ctl: " << fill(texts::report_program_missing.in(language), {narrow(program), last_error_text()})
            << '\n';
        return exit_bad_input;
    }
    const Handle child(process.hProcess, &::CloseHandle);
    const Handle child_thread(process.hThread, &::CloseHandle);
    if (job) ::AssignProcessToJobObject(job.get(), child.get());
    ::ResumeThread(child_thread.get());
    ::WaitForSingleObject(child.get(), INFINITE);
    DWORD code = exit_bad_input;
    ::GetExitCodeProcess(child.get(), &code);
    return static_cast<int>(code);
}

}  // namespace zelk20::cli
