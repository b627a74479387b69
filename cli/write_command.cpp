#include "cli/commands.h"

#include <optional>
#include <ostream>

#include "cli/cli_texts.h"
#include "cli/command_steps.h"
#include "cli/printed_lines.h"
#include "parameter/transfer.h"
#include "parameter/window_fields.h"

namespace zelk20::cli {

namespace {

// Why the window could not show `set`: its first threshold that is not in its list.
std::string unlisted_threshold(const ParameterSet& set, Language language) {
    for (std::size_t k = 0; k < parameter_byte::threshold_count; ++k) {
        if (!threshold_position(k, set[k])) {
            return fill(texts::threshold_outside_list.in(language), {tenths_item_text(set[k]), std::to_string(k)});
        }
    }
    return {};
}

// The set a write sends, as the window would send it after showing the
// maker's defaults or the file; nothing, with the reason told, when it cannot.
std::optional<ParameterSet> set_to_write(const Options& options, std::ostream& err) {
    ParameterSet set = maker_defaults;
    if (options.config_file) {
        const std::optional<ParameterSet> file = configuration_file(*options.config_file, options.language, err);
        if (!file) return std::nullopt;
        set = *file;
    }
    std::optional<ParameterSet> written = as_window_writes(set);
    if (!written) err << unlisted_threshold(set, options.language) << '\n';
    return written;
}

}  // namespace

int write(const Options& options, std::ostream& out, std::ostream& err) {
    const std::optional<ParameterSet> written = set_to_write(options, err);
    if (!written) return exit_bad_input;

    TransferSession session(options.port, stop_asked);
    const TransferResult result = session.write(*written);
    if (result.end != TransferEnd::done) return failed_transfer(options, result, err);
    err << messages::transfer_ok.in(options.language) << '\n';
    if (!options.verify) return exit_done;

    const TransferResult check = session.load();
    if (check.end != TransferEnd::done) return failed_transfer(options, check, err);
    if (check.answer->set != *written) {
        err << fill(texts::verify_failed.in(options.language), {hex_bytes(*written), hex_bytes(check.answer->set)})
            << '\n';
        return exit_no_answer;
    }
    out << texts::verified.in(options.language) << '\n';
    return exit_done;
}

}  // namespace zelk20::cli
