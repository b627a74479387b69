#include "cli/commands.h"

#include <optional>
#include <ostream>

#include "cli/command_steps.h"
#include "parameter/config_compare.h"
#include "parameter/transfer.h"
#include "report/report_words.h"

namespace zelk20::cli {

int diff(const Options& options, std::ostream& out, std::ostream& err) {
    // A refused file is said before the port is touched, and nothing is compared.
    const std::optional<ParameterSet> file = configuration_file(*options.config_file, options.language, err);
    if (!file) return exit_bad_input;

    TransferSession session(options.port, stop_asked);
    const TransferResult result = session.load();
    if (result.end != TransferEnd::done) return failed_transfer(options, result, err);
    err << messages::transfer_ok.in(options.language) << '\n';

    const ParameterSet& module = result.answer->set;
    const std::vector<WindowField> differing = differing_fields(module, *file);
    for (const WindowField& field : differing) {
        const report::DifferenceWords words = report::difference_words(field, module, *file, options.language);
        out << fill(messages::difference_module_file.in(options.language), {words.field, words.ours, words.theirs})
            << '\n';
    }
    out << report::difference_count_text(differing.size(), options.language) << '\n';
    return differing.empty() ? exit_done : exit_different;
}

}  // namespace zelk20::cli
