// zelk20: the windows, or a report zelk20ctl hands over. One program, so that
// the report's drawing needs no second copy of Qt beside zelk20ctl.
#include <string_view>

#include "cli/commands.h"
#include "report_drawing/report_drawing.h"
#include "ui/program.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == zelk20::cli::report_hand_over_argument) {
        return zelk20::report_drawing::draw_handed_over_report(argc, argv);
    }
    return open_windows(argc, argv);
}
