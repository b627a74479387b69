#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How --on-event's CMD becomes a program and its arguments, without a shell:
// words are separated by spaces or tabs; '...' and "..." keep everything
// between their quotes as it stands (a ' inside "...", a " inside '...').
// A backslash is an ordinary character, so that Windows paths
// (C:\Tools\notify.exe, \\server\share) are written as they are. Quoted and
// unquoted parts next to each other make one word, "" an empty one. Nothing
// else has a meaning: no variables, no ~, no wildcards, no pipes or redirections.
namespace zelk20 {

enum class CommandWordsFault : std::uint8_t {
    none,
    empty,             // no word at all: no program
    unclosed_quote,    // a ' or " without its end
};

struct CommandWords {
    std::vector<std::string> words;  // the program first; empty on a fault
    CommandWordsFault fault = CommandWordsFault::none;
    // A word begins with a '#' outside quotes: it reads like a comment,
    // which a settings file refuses (cli/settings_file.h).
    bool word_begins_with_hash = false;
};

CommandWords command_words(std::string_view command);

}  // namespace zelk20
