#include "texts/utf8.h"

namespace zelk20 {

Utf8Character first_utf8_character(std::string_view text) {
    if (text.empty()) return {};
    auto byte = [text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    Utf8Character character;
    char32_t least = 0;  // below it the form is overlong
    if (lead >= 0xC2 && lead <= 0xDF) {
        character = {static_cast<char32_t>(lead & 0x1F), 2};
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        character = {static_cast<char32_t>(lead & 0x0F), 3};
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        character = {static_cast<char32_t>(lead & 0x07), 4};
        least = 0x10000;
    } else {
        return {};
    }
    if (text.size() < character.length) return {};
    for (std::size_t k = 1; k < character.length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return {};
        character.code = (character.code << 6) | (byte(k) & 0x3F);
    }
    const bool surrogate = character.code >= 0xD800 && character.code <= 0xDFFF;
    if (character.code < least || character.code > 0x10FFFF || surrogate) return {};
    return character;
}

std::string utf8_shown(std::string_view text) {
    constexpr char digits[] = "0123456789ABCDEF";
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = first_utf8_character(text.substr(at)).length;
        if (length > 0) {
            shown.append(text.substr(at, length));
            at += length;
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[at++]);
        shown.append("\\x").push_back(digits[byte >> 4]);
        shown.push_back(digits[byte & 0x0F]);
    }
    return shown;
}

}  // namespace zelk20
