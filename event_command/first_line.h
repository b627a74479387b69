#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "event_command/command_process.h"

namespace zelk20 {

// Keeps the first line of what the command writes to its error output. It
// is done with the first line's end, with first_error_line_limit characters
// (the rest of a longer line is cut anyway), or after first_error_search_limit
// bytes without a line (blank lines only, say): what comes after is not
// looked at, so that a command that floods its error output is no work.
class FirstLine {
public:
    void take(std::string_view bytes) {
        for (char c : bytes) {
            if (done_) return;
            done_ = ++looked_at_ >= first_error_search_limit;
            if (c == '\n') {
                done_ = done_ || !line_.empty();
                continue;
            }
            if (c == '\r' && line_.empty()) continue;
            const auto byte = static_cast<unsigned char>(c);
            line_.push_back(byte < 0x20 || byte == 0x7F ? '?' : c);
            done_ = done_ || line_.size() >= first_error_line_limit;
        }
    }
    bool done() const { return done_; }
    std::string text() const {
        std::string line = line_;
        while (!line.empty() && (line.back() == '?' || line.back() == ' ')) line.pop_back();  // a CR and blanks at its end
        return line;
    }

private:
    std::string line_;
    std::size_t looked_at_ = 0;
    bool done_ = false;
};

}  // namespace zelk20
