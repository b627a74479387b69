// When the line to the module counts as bad: two refused frames within ten
// seconds of each other, until ten seconds pass without one.
#include "link/line_quality.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zelk20 {
namespace {

using namespace std::chrono_literals;

struct Step {
    std::chrono::milliseconds at;
    char frame;  // 'a' accepted, 'r' refused, ' ' none (only asked)
    // What is said at that moment: nothing, or since the frame at `since`, with its counts.
    std::optional<std::chrono::milliseconds> since;
    std::size_t refused = 0;
    std::size_t frames = 0;
};

// At `at` the frame given, then no bad line said.
Step no_bad_line(std::chrono::milliseconds at, char frame) { return {at, frame, std::nullopt, 0, 0}; }
// At `at` the frame given, then a bad line since `since`, with its counts.
Step bad(std::chrono::milliseconds at, char frame, std::chrono::milliseconds since, std::size_t refused,
         std::size_t frames) {
    return {at, frame, since, refused, frames};
}

struct Case {
    std::string name;
    std::vector<Step> steps;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class LineQualityCases : public testing::TestWithParam<Case> {};

TEST_P(LineQualityCases, SaysTheBadLineAsItComesAndGoes) {
    const LineQuality::Clock::time_point t0{};
    const std::chrono::system_clock::time_point wall0 = std::chrono::sys_days{std::chrono::year{2026} / 12 / 13} + 8h;
    LineQuality quality;
    for (const Step& step : GetParam().steps) {
        if (step.frame != ' ') quality.frame(step.frame == 'a', t0 + step.at, wall0 + step.at);
        const std::optional<BadLine> said = quality.bad_line(t0 + step.at);
        if (!step.since) {
            EXPECT_FALSE(said) << step.at.count() << " ms";
            continue;
        }
        ASSERT_TRUE(said) << step.at.count() << " ms";
        EXPECT_EQ(said->since, wall0 + *step.since) << step.at.count() << " ms";
        EXPECT_EQ(said->refused, step.refused) << step.at.count() << " ms";
        EXPECT_EQ(said->frames, step.frames) << step.at.count() << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, LineQualityCases,
    testing::Values(
        Case{"a good line says nothing", {no_bad_line(0ms, 'a'), no_bad_line(200ms, 'a'), no_bad_line(60000ms, 'a')}},
        // The frame a hand-over or an open cut in two.
        Case{"one refused frame alone is no bad line", {no_bad_line(0ms, 'a'), no_bad_line(200ms, 'r'), no_bad_line(400ms, 'a'), no_bad_line(9000ms, 'a')}},
        Case{"every third frame refused: bad from the first",
             {no_bad_line(0ms, 'a'), no_bad_line(200ms, 'a'), no_bad_line(400ms, 'r'), no_bad_line(600ms, 'a'), no_bad_line(800ms, 'a'),
              bad(1000ms, 'r', 400ms, 2, 4), bad(1200ms, 'a', 400ms, 2, 5), bad(5000ms, ' ', 400ms, 2, 5)}},
        Case{"a refusal every 9.9 s keeps it bad",
             {no_bad_line(0ms, 'r'), bad(9900ms, 'r', 0ms, 2, 2), bad(19800ms, 'r', 0ms, 3, 3), bad(29600ms, ' ', 0ms, 3, 3)}},
        Case{"two refusals 10 s apart are two single ones", {no_bad_line(0ms, 'r'), no_bad_line(10000ms, 'r'), no_bad_line(15000ms, 'a')}},
        Case{"ends 10 s after the last refusal, frames or not",
             {no_bad_line(0ms, 'r'), bad(100ms, 'r', 0ms, 2, 2), bad(5000ms, 'a', 0ms, 2, 3), bad(10099ms, ' ', 0ms, 2, 3),
              no_bad_line(10100ms, ' '), no_bad_line(10300ms, 'a')}},
        Case{"after it ended a new spell starts anew, with a new time",
             {no_bad_line(0ms, 'r'), bad(100ms, 'r', 0ms, 2, 2), no_bad_line(20000ms, 'r'), no_bad_line(20200ms, 'a'), bad(20400ms, 'r', 20000ms, 2, 3)}}));

TEST(LineQuality, ARestartForgetsTheOldLine) {
    const LineQuality::Clock::time_point t0{};
    const std::chrono::system_clock::time_point wall0{};
    LineQuality quality;
    quality.frame(false, t0, wall0);
    quality.frame(false, t0 + 100ms, wall0 + 100ms);
    ASSERT_TRUE(quality.bad_line(t0 + 100ms));
    quality.restart();
    EXPECT_FALSE(quality.bad_line(t0 + 200ms));
    quality.frame(false, t0 + 300ms, wall0 + 300ms);  // the first refusal on the new line
    EXPECT_FALSE(quality.bad_line(t0 + 300ms));
}

}  // namespace
}  // namespace zelk20
