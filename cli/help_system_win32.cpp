#include "cli/cli_texts.h"

namespace zelk20::cli {

// Windows has no such service, no signals to end a command politely and no
// cron: the help says what holds there. An adapter Windows numbered above
// COM11 is out of reach of the ports and gets a line with the way out.
const std::array<Message, 5> help_on_this_system = {{
    {" (sofort)", " (at once)"},
    {".", "."},
    {"\n      Ein USB-Adapter, den Windows COM12 oder höher genannt hat, steht in"
     "\n      einer eigenen Zeile, mit dem Rat, ihm im Geräte-Manager"
     "\n      („Anschlüsse (COM & LPT)“, Eigenschaften > Anschlusseinstellungen >"
     "\n      Erweitert) eine COM-Anschlussnummer bis COM11 zu geben.",
     "\n      A USB adapter that Windows numbered COM12 or above gets a line of its"
     "\n      own, with the advice to give it a COM port number up to COM11 in the"
     "\n      Device Manager (\"Ports (COM & LPT)\", Properties > Port Settings >"
     "\n      Advanced)."},
    {"für die Aufgabenplanung", "for the Task Scheduler say"},
    {"  130  Laden oder Schreiben durch Strg-C abgebrochen (149 bei Strg-Pause); der Port wird freigegeben",
     "  130  a load or write stopped by Ctrl-C (149 by Ctrl-Break); the port is released"},
}};

}  // namespace zelk20::cli
