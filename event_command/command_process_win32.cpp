#include "event_command/command_process.h"
#include "event_command/first_line.h"
#include "event_command/windows_words.h"
#include "process/command_line.h"

#include <algorithm>
#include <optional>
#include <cwchar>
#include <string_view>
#include <vector>

#include <windows.h>

namespace zelk20 {

namespace {

using windows_words::system_words;
using windows_words::wide;

// How often a running command is looked at when it says nothing.
constexpr DWORD look_interval_ms = 50;
// What a command writes waits here until read: a flood of error output
// fills it and holds the command back.
constexpr DWORD pipe_size = 64 * 1024;

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    void close() {
        if (handle_) ::CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

// The monitor's environment with `setting`'s on top, its hidden names taken
// out; sorted by name without case, as Windows wants the block.
std::wstring environment_block(const CommandSetting& setting) {
    std::vector<std::wstring> entries;
    auto same_name = [](std::wstring_view a, std::wstring_view b) {
        return a.size() == b.size() && ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
    };
    wchar_t* own = ::GetEnvironmentStringsW();
    for (const wchar_t* entry = own; entry && *entry; entry += std::wcslen(entry) + 1) {
        const std::wstring_view text(entry);
        const std::wstring_view name = text.substr(0, text.find(L'=', 1));  // "=C:=C:\..." entries begin with '='
        const bool replaced = std::any_of(setting.environment.begin(), setting.environment.end(),
                                          [&](const auto& pair) { return same_name(wide(pair.first), name); });
        const bool hidden = std::any_of(setting.hidden.begin(), setting.hidden.end(),
                                        [&](const std::string& hidden_name) { return same_name(wide(hidden_name), name); });
        if (!replaced && !hidden) entries.emplace_back(text);
    }
    if (own) ::FreeEnvironmentStringsW(own);
    for (const auto& [name, value] : setting.environment) entries.push_back(wide(name) + L"=" + wide(value));
    std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
               CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const std::wstring& entry : entries) block += entry + L'\0';
    block += L'\0';
    return block;
}

// Reads what is there without waiting, until the first line is in.
void read_available(HANDLE pipe, FirstLine& line) {
    while (!line.done()) {
        DWORD waiting = 0;
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0) return;
        char buffer[4096];
        DWORD got = 0;
        if (!::ReadFile(pipe, buffer, std::min<DWORD>(waiting, sizeof buffer), &got, nullptr) || got == 0) return;
        line.take(std::string_view(buffer, got));
    }
}

// Throws away at most one look's share of what is there, without waiting.
void discard_some(HANDLE pipe) {
    DWORD waiting = 0;
    if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0) return;
    std::vector<char> buffer(std::min<std::size_t>(waiting, error_output_discard_per_look));
    DWORD got = 0;
    ::ReadFile(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr);
}

}  // namespace

CommandEnd run_command(const CommandSetting& setting, const std::function<CommandClock::time_point()>& deadline,
                       std::chrono::milliseconds grace) {
    CommandEnd end;
    auto not_started = [&end](DWORD error) {
        end.how = CommandEnd::How::not_started;
        end.reason = system_words(error);
        return end;
    };
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE raw_read = nullptr;
    HANDLE raw_write = nullptr;
    if (!::CreatePipe(&raw_read, &raw_write, &inherited, pipe_size)) return not_started(::GetLastError());
    Handle input_read(raw_read);
    Handle input_write(raw_write);
    if (!::CreatePipe(&raw_read, &raw_write, &inherited, pipe_size)) return not_started(::GetLastError());
    Handle errors_read(raw_read);
    Handle errors_write(raw_write);
    ::SetHandleInformation(input_write.get(), HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errors_read.get(), HANDLE_FLAG_INHERIT, 0);
    Handle null_output(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                     OPEN_EXISTING, 0, nullptr));

    // Only these three are inherited, whatever else the monitor holds.
    // Without the null device the output goes where the error output goes.
    const HANDLE output = null_output.get() ? null_output.get() : errors_write.get();
    HANDLE handed[3] = {input_read.get(), errors_write.get(), output};
    const SIZE_T handed_size = (output == errors_write.get() ? 2 : 3) * sizeof(HANDLE);
    SIZE_T list_size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<unsigned char> list_memory(list_size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &list_size)) return not_started(::GetLastError());
    ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handed, handed_size, nullptr, nullptr);

    STARTUPINFOEXW start{};
    start.StartupInfo.cb = sizeof start;
    start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    start.StartupInfo.hStdInput = input_read.get();
    start.StartupInfo.hStdOutput = output;
    start.StartupInfo.hStdError = errors_write.get();
    start.lpAttributeList = list;

    std::wstring line;
    for (const std::string& word : setting.words) append_argument(line, wide(word));
    std::wstring environment = environment_block(setting);
    // Ended with what it started when its deadline comes, or when it ends.
    Handle job(::CreateJobObjectW(nullptr, nullptr));

    PROCESS_INFORMATION process{};
    const std::wstring program = wide(setting.program);
    const BOOL started = ::CreateProcessW(
        program.c_str(), line.data(), nullptr, nullptr, TRUE,
        CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, environment.data(),
        nullptr, &start.StartupInfo, &process);
    const DWORD start_error = ::GetLastError();
    ::DeleteProcThreadAttributeList(list);
    input_read.close();
    errors_write.close();
    null_output.close();
    if (!started) return not_started(start_error);
    Handle process_handle(process.hProcess);
    Handle thread_handle(process.hThread);
    if (job.get()) ::AssignProcessToJobObject(job.get(), process_handle.get());
    ::ResumeThread(thread_handle.get());

    DWORD written = 0;
    if (!setting.input.empty()) {
        ::WriteFile(input_write.get(), setting.input.data(), static_cast<DWORD>(setting.input.size()), &written, nullptr);
    }
    input_write.close();

    FirstLine first;
    std::optional<CommandClock::time_point> asked_to_end;
    for (;;) {
        const DWORD waited = ::WaitForSingleObject(process_handle.get(), look_interval_ms);
        // Once the first line is in, the rest is taken a share per look, so
        // that a flood of it costs next to nothing.
        if (first.done()) {
            discard_some(errors_read.get());
        } else {
            read_available(errors_read.get(), first);
        }
        if (waited == WAIT_OBJECT_0) break;
        const auto now = CommandClock::now();
        if (!asked_to_end && now >= deadline()) {
            // Windows has no polite request to a console program without a
            // console of its own: it is ended at once, with what it started.
            asked_to_end = now;
            if (job.get()) {
                ::TerminateJobObject(job.get(), 1);
            } else {
                ::TerminateProcess(process_handle.get(), 1);
            }
        } else if (asked_to_end && now >= *asked_to_end + grace) {
            ::TerminateProcess(process_handle.get(), 1);
        }
    }
    // What it started and left running goes with it.
    if (job.get()) ::TerminateJobObject(job.get(), 1);
    DWORD code = 0;
    ::GetExitCodeProcess(process_handle.get(), &code);
    end.how = asked_to_end ? CommandEnd::How::ended : CommandEnd::How::exited;
    end.code = static_cast<int>(code);
    end.first_error_line = first.text();
    return end;
}

void keep_signals_from_command_thread() {}

}  // namespace zelk20
