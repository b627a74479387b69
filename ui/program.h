#pragma once

#include "parameter/line_messages.h"
#include "process/version.h"

class TForm1;
class Tpara;
class TInfo;
class TVerlauf;

using zelk20::program_version;
// The version line the info window shows.
inline constexpr char program_version_line[] = "Version " ZELK20_VERSION;

struct ProgramWindows {
    TForm1* main;
    Tpara* para;
    TInfo* info;
    TVerlauf* verlauf;
};

// The program start, once a QApplication exists: creates the main window, the
// parameter window, the info window and the history window (all three
// hidden) in that order, wires what each says to the windows that act on it,
// and applies the German text set. Shows nothing; the caller shows the main
// window, runs the event loop and deletes the four windows afterwards.
ProgramWindows start_program();

// The program as a user starts it: --help and --version answered, or the
// windows opened and the event loop run until the main window closes.
// Returns the program's exit code.
int open_windows(int argc, char** argv);

// A configuration the parameter window read, for the history: its event
// with the module's version and Fa number, and the service report's set.
void history_takes_configuration(TVerlauf* verlauf, const zelk20::ReadAnswer& answer);

// The main window's monitor feeding the history window: accepted frames,
// watchdog ticks, the hand-over and the port's return. Part of the start;
// stop_feeding_history undoes it (to measure the program without it).
void feed_history(TForm1* main, TVerlauf* verlauf);
void stop_feeding_history(TForm1* main, TVerlauf* verlauf);
