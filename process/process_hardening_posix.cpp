#include "process/process_hardening.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include <sys/prctl.h>

extern char** environ;

namespace zelk20 {

void keep_memory_private() {
    // It cannot fail with these arguments.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void wipe_environment_variable(const char* name) {
    const std::string_view wanted(name);
    // Every entry of the name: a program can be started with one twice.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (text.size() > wanted.size() && text.starts_with(wanted) && text[wanted.size()] == '=') {
            char* value = *entry + wanted.size() + 1;
            ::explicit_bzero(value, std::strlen(value));
        }
    }
    ::unsetenv(name);
}

void drop_ambient_capabilities() {
    // Fails only where the kernel has no ambient capabilities (before Linux
    // 4.3), and then there are none to pass on. The inheritable set, which
    // gives nothing to a program without file capabilities, would need
    // capset, which the service's system call filter refuses.
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
}

}  // namespace zelk20
