#pragma once

#include <cstddef>
#include <string_view>

namespace zelk20 {

// How much of `text` is whole UTF-8 characters: all of it, or all but an
// unfinished character at its end whose remaining bytes are still to come
// (output written out in pieces must not cut a character in two).
std::size_t whole_utf8_prefix(std::string_view text);

}  // namespace zelk20
