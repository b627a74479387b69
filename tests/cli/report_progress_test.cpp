// What zelk20ctl report shows while it watches: a line redrawn on a
// terminal, a whole line a minute into a file or pipe.
#include <gtest/gtest.h>

#include "cli/report_progress.h"

namespace zelk20::cli {
namespace {

using namespace std::chrono_literals;

struct Tick {
    std::chrono::seconds elapsed;
    long frames;
    std::optional<std::string> written;
};

TEST(ReportProgress, RedrawsOneLineOnATerminal) {
    ReportProgress progress(3600s, true, Language::english);
    const Tick ticks[] = {
        {1s, 5, "\rreport: 59:59 left, 5 frames taken"},
        {3000s, 15000, "\rreport: 10:00 left, 15000 frames taken"},
        // A shorter line covers the longer one before it.
        {3599s, 17995, "\rreport: 0:01 left, 17995 frames taken "},
        {3600s, 18000, "\rreport: 0:00 left, 18000 frames taken"},
    };
    for (const Tick& tick : ticks) EXPECT_EQ(progress.tick(tick.elapsed, tick.frames), tick.written) << tick.elapsed.count();
    EXPECT_EQ(progress.end(), "\r" + std::string(37, ' ') + "\r");
}

TEST(ReportProgress, WritesAWholeLineEachMinuteIntoAFileOrPipe) {
    ReportProgress progress(7200s, false, Language::german);
    const Tick ticks[] = {
        {1s, 5, std::nullopt},
        {59s, 295, std::nullopt},
        {60s, 300, "Bericht: noch 1:59:00, 300 Rahmen aufgenommen\n"},
        {61s, 305, std::nullopt},  // once a minute, not once a tick
        {125s, 625, "Bericht: noch 1:57:55, 625 Rahmen aufgenommen\n"},
        {7200s, 36000, std::nullopt},  // the end says itself
    };
    for (const Tick& tick : ticks) EXPECT_EQ(progress.tick(tick.elapsed, tick.frames), tick.written) << tick.elapsed.count();
    EXPECT_EQ(progress.end(), "");  // nothing to wipe
}

TEST(ReportProgress, ShortRunIntoAPipeSaysNothingBeforeItsEnd) {
    ReportProgress progress(3s, false, Language::english);
    for (auto elapsed : {1s, 2s, 3s}) EXPECT_EQ(progress.tick(elapsed, 5), std::nullopt);
    EXPECT_EQ(progress.end(), "");
}

}  // namespace
}  // namespace zelk20::cli
