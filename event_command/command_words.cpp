/*
 * Splits a command text into words in one pass, without a shell: a blank ends the current word, a
 * quote copies everything up to the next matching quote into the current word, and any other
 * character is added as it stands. A fault clears the words and records why.
 */
#include "event_command/command_words.h"

#include <optional>

namespace zelk20 {

CommandWords command_words(std::string_view command) {
    CommandWords result;
    std::optional<std::string> word;  // the word being read, once a character or a quote began it
    auto fault = [&result](CommandWordsFault why) {
        result.words.clear();
        result.fault = why;
        return result;
    };
    for (std::size_t k = 0; k < command.size(); ++k) {
        const char c = command[k];
        if (c == ' ' || c == '\t') {
            if (word) result.words.push_back(std::move(*word));
            word.reset();
            continue;
        }
        if (!word) {
            word.emplace();
            if (c == '#') result.word_begins_with_hash = true;
        }
        if (c == '\'' || c == '"') {
            // A quote starts a word even when it is empty, so "" gives one empty word, and a b"c
            // d" gives the two words a and bc d.
            const std::size_t end = command.find(c, k + 1);
            if (end == std::string_view::npos) return fault(CommandWordsFault::unclosed_quote);
            word->append(command.substr(k + 1, end - k - 1));
            k = end;
        } else {
            word->push_back(c);
        }
    }
    if (word) result.words.push_back(std::move(*word));
    if (result.words.empty()) return fault(CommandWordsFault::empty);
    return result;
}

}  // namespace zelk20
