#include "cli/commands.h"

#include <ostream>

#include "cli/cli_texts.h"
#include "cli/command_steps.h"
#include "cli/printed_lines.h"
#include "files/file_replacement.h"
#include "parameter/config_file.h"
#include "parameter/transfer.h"

namespace zelk20::cli {

int read(const Options& options, std::ostream& out, std::ostream& err) {
    TransferSession session(options.port, stop_asked);
    const TransferResult result = session.load();
    if (result.end != TransferEnd::done) return failed_transfer(options, result, err);
    out << configuration_text(*result.answer, options.language);
    err << messages::transfer_ok.in(options.language) << '\n';
    if (!options.save_file) return exit_done;
    std::error_code error;
    if (!save_file_safely(*options.save_file, write_config_file(result.answer->set), error)) {
        err << messages::file_not_saved.in(options.language) << ": " << *options.save_file << ": "
            << file_error_text(error, options.language) << '\n';
        return exit_bad_input;
    }
    err << fill(texts::saved_to.in(options.language), {full_path(*options.save_file)}) << '\n';
    return exit_done;
}

}  // namespace zelk20::cli
