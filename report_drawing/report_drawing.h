#pragma once

namespace zelk20::report_drawing {

// zelk20ctl report, handed over to this program: `argc` and `argv` as main
// got them, zelk20ctl's arguments after the hand-over argument. Gathers
// into a history window that is never shown, draws its service report and
// returns zelk20ctl's exit code. Shows no window; on Linux it needs no
// display either (a cabinet computer's cron job has none).
int draw_handed_over_report(int argc, char** argv);

}  // namespace zelk20::report_drawing
