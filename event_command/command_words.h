#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How --on-event's CMD becomes a program and its arguments, without a shell:
// words are separated by spaces or tabs; '...' keeps everything between the
// single quotes as it stands; "..." keeps everything but a backslash, which
// takes the next character as it stands (\" and \\); outside quotes a
// backslash does the same (\  is a space within a word). Quoted and unquoted
// parts next to each other make one word, "" an empty one. Nothing else has
// a meaning: no variables, no ~, no wildcards, no pipes or redirections.
namespace zelk20 {

enum class CommandWordsFault : std::uint8_t {
    none,
    empty,             // no word at all: no program
    unclosed_quote,    // a ' or " without its end
    trailing_escape,   // a backslash with nothing after it
};

struct CommandWords {
    std::vector<std::string> words;  // the program first; empty on a fault
    CommandWordsFault fault = CommandWordsFault::none;
};

CommandWords command_words(std::string_view command);

}  // namespace zelk20
