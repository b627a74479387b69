#include "process/utf8_text.h"

namespace zelk20 {

std::size_t whole_utf8_prefix(std::string_view text) {
    const std::size_t size = text.size();
    // The last character's first byte lies at most three bytes back.
    for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
        const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return back < needed ? size - back : size;
    }
    return size;  // no first byte near the end: not UTF-8, handed on as it is
}

}  // namespace zelk20
