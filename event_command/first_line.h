#pragma once

#include <string>
#include <string_view>

#include "event_command/command_process.h"

namespace zelk20 {

// Keeps the first line of what the command writes to its error output.
class FirstLine {
public:
    void take(std::string_view bytes) {
        for (char c : bytes) {
            if (done_) return;
            if (c == '\n') {
                done_ = !line_.empty();
                continue;
            }
            if (c == '\r' && line_.empty()) continue;
            if (line_.size() < first_error_line_limit) {
                const auto byte = static_cast<unsigned char>(c);
                line_.push_back(byte < 0x20 || byte == 0x7F ? '?' : c);
            }
        }
    }
    std::string text() const {
        std::string line = line_;
        while (!line.empty() && (line.back() == '?' || line.back() == ' ')) line.pop_back();  // a CR and blanks at its end
        return line;
    }

private:
    std::string line_;
    bool done_ = false;
};

}  // namespace zelk20
