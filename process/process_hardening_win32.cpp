#include "process/process_hardening.h"

#include <cstdlib>
#include <cstring>

namespace zelk20 {

// Windows has no dumpable flag: a process's memory is open to its user's
// other programs through OpenProcess, as its default security allows. --mqtt,
// which brings the one secret, is not on Windows yet, so nothing is held
// here that a tighter security descriptor would protect.
void keep_memory_private() {}

void wipe_environment_variable(const char* name) {
    // The C runtime keeps its own copy of the environment: its bytes are
    // overwritten, then _putenv_s with an empty value removes the variable
    // from that copy and from the process's environment block.
    if (char* value = std::getenv(name)) {
        volatile char* byte = value;
        for (std::size_t left = std::strlen(value); left > 0; --left) *byte++ = '\0';
    }
    ::_putenv_s(name, "");
}

// Windows has no capabilities a program started would inherit: it gets the
// monitor's own token, which holds nothing beyond the user's rights.
void drop_ambient_capabilities() {}

}  // namespace zelk20
