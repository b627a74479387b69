#include "process/utf8_text.h"

#include <string_view>

#include <gtest/gtest.h>

namespace zelk20 {
namespace {

// A console's output is written out in pieces; a piece must end after a
// whole character, or the console shows two marks for one "ü".
TEST(WholeUtf8Prefix, KeepsBackOnlyAnUnfinishedLastCharacter) {
    struct Case {
        std::string_view text;
        std::size_t whole;
    };
    const Case cases[] = {
        {"", 0},
        {"Port", 4},
        {"Ger\xC3\xA4t", 6},             // ä whole
        {"Ger\xC3", 3},                  // ä's first byte alone waits
        {"R\xC3\xBC", 3},                // ü whole at the end
        {"\xE2\x82\xAC", 3},             // € whole
        {"x\xE2\x82", 1},                // € cut after two of its three bytes
        {"x\xE2", 1},                    // € cut after its first byte
        {"\xF0\x9F\x94\x8C", 4},         // a four-byte character whole
        {"ab\xF0\x9F\x94", 2},           // and cut after three bytes
        {"\xBC\xBC\xBC\xBC\xBC", 5},     // no first byte at all: handed on as it is
        {"Strg-C\n", 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(whole_utf8_prefix(c.text), c.whole) << testing::PrintToString(std::string(c.text));
    }
}

}  // namespace
}  // namespace zelk20
