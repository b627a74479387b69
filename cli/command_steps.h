#pragma once

#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "link/serial_port.h"
#include "parameter/parameter_set.h"
#include "parameter/transfer.h"

// What the commands share: how a port that failed is said, whether a stop
// was asked, where a file went, and how a load or write that failed ends.
namespace zelk20::cli {

using Clock = std::chrono::steady_clock;

std::string port_failure(const Options& options, OpenFailure failure, std::string_view system_text);
// The device --port reaches, as the messages name it (device_shown()).
std::string port_device(const Options& options);
bool stop_asked();
// Where a file named on the command line lies, for a message that says
// where it went whatever the folder the command ran in.
std::string full_path(const std::string& file);
// The end of a load or write that did not succeed, reported; its exit code.
int failed_transfer(const Options& options, const TransferResult& result, std::ostream& err);
// The ten bytes of a configuration file, said read as the window says it;
// or nothing, with the refusal told as the window tells it (the check code
// and what it means, the system's reason for a file that cannot be read,
// the conversion error of a field that is no hexadecimal number).
std::optional<ParameterSet> configuration_file(const std::string& file, Language language, std::ostream& err);

}  // namespace zelk20::cli
