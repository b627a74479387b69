// Fuzzes the settings file a service's monitor reads, and the option reading
// its lines go through: any text gives options or a line at fault, never a
// crash, and a refusal names an argument that is there.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "cli/settings_file.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelk20::cli;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SettingsFileRead read = settings_file_arguments(text);
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    FUZZ_CHECK(read.arguments.size() == read.lines.size());
    FUZZ_CHECK((read.faulty_line == 0) == (read.fault == SettingsFault::none));
    FUZZ_CHECK(read.faulty_line <= lines);
    for (std::size_t k = 0; k < read.lines.size(); ++k) {
        FUZZ_CHECK(read.lines[k] >= 1 && read.lines[k] <= lines);
        FUZZ_CHECK(k == 0 || read.lines[k] >= read.lines[k - 1]);
        FUZZ_CHECK(read.faulty_line == 0 || read.lines[k] < read.faulty_line);
    }
    for (const std::string& argument : read.arguments) {
        // No value holds a control character: nothing cut short at a NUL, no line end smuggled in.
        FUZZ_CHECK(std::none_of(argument.begin(), argument.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        }));
    }
    std::vector<std::string_view> arguments = {"monitor"};
    arguments.insert(arguments.end(), read.arguments.begin(), read.arguments.end());
    const ParsedOptions parsed = parse_options(arguments);
    FUZZ_CHECK(parsed.options.has_value() == parsed.error.empty());
    if (parsed.refused_argument) FUZZ_CHECK(*parsed.refused_argument < arguments.size());
    if (parsed.options && parsed.options->seconds) FUZZ_CHECK(*parsed.options->seconds <= longest_monitor_seconds);
    return 0;
}
