#include "ui/command_line.h"

#include <cstdio>
#include <string_view>

#include "ui/console.h"
#include "ui/program.h"

namespace zelk20::ui {

namespace {

constexpr std::string_view usage =
    "Usage: zelk20 [--help | --version]\n"
    "\n"
    "The service tool for the ZELK20 redundancy module: monitors the module live\n"
    "over a serial line (COM1 to COM11, 9600 baud 8N1) and reads, writes, restores\n"
    "and files its configuration, in German and English. Without options it opens\n"
    "its windows; Qt's own options (-platform, -style, ...) are passed on to Qt.\n"
    "\n"
    "  -h, --help     print this help and end\n"
    "  -v, --version  print the version and end\n"
    "\n"
    "Environment (Linux): ZELK20_COM1 to ZELK20_COM11 pin a port name to a device,\n"
    "for example ZELK20_COM3=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0\n"
    "\n"
    "zelk20ctl does the same on the command line (zelk20ctl --help).\n";

void print(std::string_view text) {
    reach_starting_console();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

std::optional<int> answer_command_line(int argc, const char* const* argv) {
    for (int k = 1; k < argc; ++k) {
        const std::string_view argument = argv[k];
        if (argument == "--help" || argument == "-h") {
            print(usage);
            return 0;
        }
        if (argument == "--version" || argument == "-v") {
            print("zelk20 ");
            print(program_version);
            print("\n");
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace zelk20::ui
