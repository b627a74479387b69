// --on-event's command split into a program and its arguments, without a shell.
#include <gtest/gtest.h>

#include "event_command/command_words.h"

namespace zelk20 {
namespace {

struct WordsCase {
    const char* name;
    const char* command;
    std::vector<std::string> words;
    CommandWordsFault fault = CommandWordsFault::none;
};

TEST(CommandWords, SplitsAsDocumented) {
    const WordsCase cases[] = {
        {"plain words, runs of blanks", "  curl\t-sS   --data-binary @-  ", {"curl", "-sS", "--data-binary", "@-"}},
        {"single quotes keep all", "a 'b \"c\" \\d $HOME *'", {"a", "b \"c\" \\d $HOME *"}},
        {"double quotes keep all", R"(a "b 'c' \d $HOME")", {"a", R"(b 'c' \d $HOME)"}},
        {"quoted parts join a word", R"(x'y z'"w")", {"xy zw"}},
        {"empty quotes are an empty word", R"(a "" '')", {"a", "", ""}},
        // As Windows writes its paths: a backslash is no escape.
        {"Windows paths as they are", R"(C:\Tools\notify.exe \\srv\share\x.txt "C:\Program Files\a b\")",
         {R"(C:\Tools\notify.exe)", R"(\\srv\share\x.txt)", R"(C:\Program Files\a b\)"}},
        {"no variables, wildcards or pipes", "echo $HOME ~ * | tee >f", {"echo", "$HOME", "~", "*", "|", "tee", ">f"}},
        {"empty", "", {}, CommandWordsFault::empty},
        {"blanks only", " \t ", {}, CommandWordsFault::empty},
        {"single quote unclosed", "a 'b c", {}, CommandWordsFault::unclosed_quote},
        {"double quote unclosed", "a \"b c", {}, CommandWordsFault::unclosed_quote},
        {"a backslash before the quote does not close it", "a \"b\\", {}, CommandWordsFault::unclosed_quote},
    };
    for (const WordsCase& c : cases) {
        const CommandWords split = command_words(c.command);
        EXPECT_EQ(split.words, c.words) << c.name;
        EXPECT_EQ(split.fault, c.fault) << c.name;
    }
}

}  // namespace
}  // namespace zelk20
