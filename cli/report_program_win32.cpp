#include <iostream>
#include <memory>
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

constexpr wchar_t report_program[] = L"zelk20-report.exe";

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

}  // namespace

// Windows cannot replace a running program: zelk20-report runs as a child in
// the same console, which Ctrl-C reaches too; this one waits and ends with its code.
int hand_report_over(const std::vector<std::string>& arguments, Language language, std::ostream& err) {
    std::wstring self(MAX_PATH, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    self.resize(length);
    const std::wstring program = self.substr(0, self.find_last_of(L"\\/") + 1) + report_program;
    std::wstring command_line;
    append_argument(command_line, program);
    for (const std::string& argument : arguments) append_argument(command_line, wide(argument));

    // What was written so far goes out before the other program writes to the same console.
    std::cout.flush();
    err.flush();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &process)) {
        err << "zelk20ctl: " << fill(texts::report_program_missing.in(language), {narrow(program), last_error_text()})
            << '\n';
        return exit_bad_input;
    }
    using Handle = std::unique_ptr<void, decltype(&::CloseHandle)>;
    const Handle child(process.hProcess, &::CloseHandle);
    const Handle child_thread(process.hThread, &::CloseHandle);
    ::WaitForSingleObject(child.get(), INFINITE);
    DWORD code = exit_bad_input;
    ::GetExitCodeProcess(child.get(), &code);
    return static_cast<int>(code);
}

}  // namespace zelk20::cli
