#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "ui/shared_dialog_state.h"

namespace zelk20::ui {

namespace {

constexpr wchar_t shared_key[] = L"Software\\QtProject";

}  // namespace

bool shared_dialog_state_exists() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, shared_key, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

void remove_shared_dialog_state() { ::RegDeleteTreeW(HKEY_CURRENT_USER, shared_key); }

}  // namespace zelk20::ui
