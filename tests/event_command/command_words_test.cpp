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
        {"double quotes take escapes", R"(a "b \"c\" \\ 'd'")", {"a", R"(b "c" \ 'd')"}},
        {"quoted parts join a word", R"(x'y z'"w")", {"xy zw"}},
        {"empty quotes are an empty word", R"(a "" '')", {"a", "", ""}},
        {"backslash outside quotes", R"(a\ b c\'d)", {"a b", "c'd"}},
        {"no variables, wildcards or pipes", "echo $HOME ~ * | tee >f", {"echo", "$HOME", "~", "*", "|", "tee", ">f"}},
        {"empty", "", {}, CommandWordsFault::empty},
        {"blanks only", " \t ", {}, CommandWordsFault::empty},
        {"single quote unclosed", "a 'b c", {}, CommandWordsFault::unclosed_quote},
        {"double quote unclosed", "a \"b c", {}, CommandWordsFault::unclosed_quote},
        {"escape at the end of a double quote", "a \"b\\", {}, CommandWordsFault::unclosed_quote},
        {"escape at the end", "a b\\", {}, CommandWordsFault::trailing_escape},
    };
    for (const WordsCase& c : cases) {
        const CommandWords split = command_words(c.command);
        EXPECT_EQ(split.words, c.words) << c.name;
        EXPECT_EQ(split.fault, c.fault) << c.name;
    }
}

}  // namespace
}  // namespace zelk20
