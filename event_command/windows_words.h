#pragma once

#include <string>
#include <string_view>

// Text between our UTF-8 and Windows' UTF-16, and the system's words for an
// error, for the Windows files of this folder alone (windows_words_win32.cpp).
namespace zelk20::windows_words {

std::wstring wide(std::string_view text);
std::string utf8(std::wstring_view text);
// FormatMessage's words for GetLastError's `error`, without the closing period.
std::string system_words(unsigned long error);

}  // namespace zelk20::windows_words
