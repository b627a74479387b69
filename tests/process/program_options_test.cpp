// zelk20 --help and --version: answered on standard output before any window
// or display is needed, and the program ends.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_program.h"
#include "tests/support/temp_folder.h"

namespace zelk20::test {
namespace {

// No display at all: the answer must not need one.
class WithoutDisplay {
public:
    // Saves each display variable's value before unsetting it, so the destructor can put back what
    // the test's own environment held.
    WithoutDisplay() {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            const char* value = std::getenv(name);
            // An absent variable is recorded as nullopt, so it stays unset afterwards instead of
            // coming back empty.
            saved_.push_back({name, value != nullptr ? std::optional<std::string>(value) : std::nullopt});
            ::unsetenv(name);
        }
    }
    ~WithoutDisplay() {
        for (const auto& [name, value] : saved_) {
            // Only variables that had a value are set again; the others were already unset by the
            // constructor.
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
        }
    }
    // Not copyable, so only one object restores the saved values.
    WithoutDisplay(const WithoutDisplay&) = delete;
    WithoutDisplay& operator=(const WithoutDisplay&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(TempFolderTest, HelpAndVersionAnswerAndEnd) {
    const WithoutDisplay no_display;
    struct Case {
        std::vector<std::string> arguments;
        std::string first_line;
    };
    const Case cases[] = {
        {{"--version"}, "zelk20 " ZELK20_PROJECT_VERSION},
        {{"-v"}, "zelk20 " ZELK20_PROJECT_VERSION},
        {{"--help"}, "Usage: zelk20 [--help | --version]"},
        {{"-platform", "offscreen", "--help"}, "Usage: zelk20 [--help | --version]"},
    };
    for (const Case& c : cases) {
        // The last argument names the case; both help cases trace as "--help".
        SCOPED_TRACE(c.arguments.back());
        const ProgramRun run = run_program(ZELK20_PATH, c.arguments, folder, std::chrono::milliseconds(10000));
        EXPECT_EQ(run.exit_code, 0) << run.err;
        const std::vector<std::string> lines = lines_of(run.out);
        // Asserted, so front() is never read from empty output.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), c.first_line);
        // Both answers must go to standard output only, with nothing on standard error.
        EXPECT_EQ(run.err, "");
    }
}

}  // namespace
}  // namespace zelk20::test
