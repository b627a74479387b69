#include <ostream>

#include "cli/cli_texts.h"
#include "cli/commands.h"

namespace zelk20::cli {

// The report's drawing program is not part of the Windows build yet.
int hand_report_over(const std::vector<std::string>&, Language language, std::ostream& err) {
    err << "zelk20ctl: " << texts::report_not_here.in(language) << '\n';
    return exit_bad_input;
}

}  // namespace zelk20::cli
