// A Windows command line from arguments: each comes back whole through the
// C runtime's rules (what CommandLineToArgvW and the program's main read).
#include <gtest/gtest.h>

#include "process/command_line.h"

namespace zelk20 {
namespace {

TEST(CommandLine, QuotesAsTheRuntimeSplitsBack) {
    struct Case {
        std::vector<std::wstring> arguments;
        std::wstring line;
    };
    const Case cases[] = {
        {{L"zelk20.exe", L"--zelk20ctl-report", L"report", L"--minutes", L"0.5"}, L"zelk20.exe --zelk20ctl-report report --minutes 0.5"},
        {{LR"(C:\Program Files\ZELK20 service tool\zelk20.exe)"},
         LR"("C:\Program Files\ZELK20 service tool\zelk20.exe")"},
        // A folder's trailing backslash before the closing quote is doubled; others stay single.
        {{LR"(C:\Berichte Ü3\)", L"x"}, LR"("C:\Berichte Ü3\\" x)"},
        {{LR"(a"b)", LR"(c\"d)"}, LR"("a\"b" "c\\\"d")"},
        {{L"", L"tab\there"}, LR"("" "tab	here")"},
        {{LR"(\\server\share\x.txt)"}, LR"(\\server\share\x.txt)"},
    };
    for (const Case& c : cases) {
        std::wstring line;
        for (const std::wstring& argument : c.arguments) append_argument(line, argument);
        EXPECT_EQ(line, c.line);
    }
}

}  // namespace
}  // namespace zelk20
