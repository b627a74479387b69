#include "cli/cli_texts.h"

namespace zelk20::cli {

// Windows has no such service, no signals to end a command politely and no
// cron: the help says what holds there.
const std::array<Message, 4> help_on_this_system = {{
    {" (sofort)", " (at once)"},
    {".", "."},
    {"für die Aufgabenplanung", "for the Task Scheduler say"},
    {"  130  Laden oder Schreiben durch Strg-C abgebrochen (149 bei Strg-Pause); der Port wird freigegeben",
     "  130  a load or write stopped by Ctrl-C (149 by Ctrl-Break); the port is released"},
}};

}  // namespace zelk20::cli
