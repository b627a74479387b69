#include "cli/cli_texts.h"

namespace zelk20::cli {

const std::array<Message, 5> help_on_this_system = {{
    {" (SIGTERM,\n      SIGKILL 2 s später)", " (SIGTERM, SIGKILL 2 s later)"},
    {", wie der Dienst\n      zelk20-monitor@PORT mit /etc/zelk20/monitor-PORT.conf.",
     ", as the service\n      zelk20-monitor@PORT does with /etc/zelk20/monitor-PORT.conf."},
    {"", ""},  // every device is reached by a port name here
    {"für einen Cron-Job", "for a cron job say"},
    {"  128+N  Laden oder Schreiben durch Signal N abgebrochen (130 bei Strg-C); der Port wird freigegeben",
     "  128+N  a load or write stopped by signal N (130 for Ctrl-C); the port is released"},
}};

}  // namespace zelk20::cli
