#include "cli/command_steps.h"

#include <filesystem>
#include <ostream>

#include "cli/cli_texts.h"
#include "cli/printed_lines.h"
#include "link/port_list.h"
#include "link/port_names.h"
#include "process/stop_signals.h"

namespace zelk20::cli {

std::string port_failure(const Options& options, OpenFailure failure, std::string_view system_text) {
    return port_failure_text(options.port, port_device(options), failure, system_text, options.language);
}

std::string port_device(const Options& options) { return device_shown(options.port, device_path(options.port)); }

bool stop_asked() { return StopSignals::received() != 0; }

std::string full_path(const std::string& file) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(file, error);
    return error ? file : path.lexically_normal().string();
}

int failed_transfer(const Options& options, const TransferResult& result, std::ostream& err) {
    if (result.end == TransferEnd::stopped) {
        const int signal = StopSignals::received();
        err << fill(texts::stopped_by_signal.in(options.language), {std::to_string(signal)}) << '\n';
        return exit_stopped + signal;
    }
    if (result.end == TransferEnd::port_unavailable) {
        err << port_failure(options, result.open_failure, result.failure_text) << '\n';
        return exit_port_unavailable;
    }
    err << messages::communication_failed.in(options.language) << " ("
        << fill(texts::attempts.in(options.language), {std::to_string(result.attempts)}) << ")\n";
    return exit_no_answer;
}

}  // namespace zelk20::cli
