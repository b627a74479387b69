#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 as the texts, the broker and Qt's file names take it: well-formed
// sequences only.
namespace zelk20 {

// The well-formed UTF-8 sequence at the start of `text`: its code point and
// length in bytes; length 0 when the bytes there are none (nothing left, a
// lone continuation byte, an overlong form, a surrogate, a sequence cut
// short, anything above U+10FFFF).
struct Utf8Character {
    char32_t code = 0;
    std::size_t length = 0;
};
Utf8Character first_utf8_character(std::string_view text);

// `text` to be shown: its well-formed characters as they are, every other
// byte as \xNN.
std::string utf8_shown(std::string_view text);

}  // namespace zelk20
