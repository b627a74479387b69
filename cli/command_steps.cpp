#include "cli/command_steps.h"

#include <filesystem>
#include <ostream>

#include "cli/cli_texts.h"
#include "cli/printed_lines.h"
#include "files/file_refusal.h"
#include "link/port_list.h"
#include "link/port_names.h"
#include "parameter/config_file.h"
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

std::optional<ParameterSet> configuration_file(const std::string& file, Language language, std::ostream& err) {
    std::error_code unreadable;
    const ConfigFileRead read = read_config_file(read_file_start(file, unreadable));
    if (read.malformed_field) {
        err << file << ": " << conversion_error_text(*read.malformed_field, language) << '\n';
        return std::nullopt;
    }
    if (read.code != FileCheck::correct) {
        // A file that cannot be read at all reads as empty (code 7); the system says why.
        // What the code means follows it; for a file that could not be read, the system's reason.
        const std::size_t code = static_cast<std::size_t>(code_number(read.code));
        err << file << ": " << messages::file_faulty.in(language) << code << ": "
            << (unreadable ? std::string(messages::file_not_read.in(language)) + " (" +
                                 file_error_text(unreadable, language) + ")"
                           : std::string(messages::file_check_words.at(code).in(language)))
            << '\n';
        return std::nullopt;
    }
    // A correct file gives all ten bytes.
    ParameterSet set{};
    for (const ConfigField& field : read.fields) set[field.byte] = field.value;
    err << messages::file_read_ok.in(language) << '\n';
    return set;
}

}  // namespace zelk20::cli
