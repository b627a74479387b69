#include <iostream>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "process/terminal.h"

int main(int argc, char** argv) {
    // The error output flushes the standard output only where a command
    // asks: a failed write is then seen where it is checked, with its reason.
    std::cerr.tie(nullptr);
    zelk20::use_utf8_console();
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return zelk20::cli::run(arguments, std::cout, std::cerr);
}
