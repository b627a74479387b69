#pragma once

namespace zelk20::report_drawing {

// Makes a report handed over by zelk20ctl print where zelk20ctl prints, and
// stop when zelk20ctl is stopped. On Windows zelk20.exe is a windowed
// program, which starts without a console: it joins zelk20ctl's, so that
// Ctrl-C reaches it too (the report is then written from what came), and
// prints through the handles zelk20ctl gave it. Elsewhere zelk20 took
// zelk20ctl's place and has its terminal already.
void reach_handing_console();

}  // namespace zelk20::report_drawing
