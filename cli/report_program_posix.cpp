#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <ostream>

#include <unistd.h>

#include "cli/cli_texts.h"
#include "cli/commands.h"

namespace zelk20::cli {

namespace {

constexpr char report_program[] = "zelk20";

// Beside this program's own file, wherever it was started from (installed or in the build folder).
std::filesystem::path beside_this_program(const char* name) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path(name) : self.parent_path() / name;
}

}  // namespace

int hand_report_over(const std::vector<std::string>& arguments, Language language, std::ostream& err) {
    const std::string program = beside_this_program(report_program).string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    argv.push_back(const_cast<char*>(report_hand_over_argument));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // What was written so far goes out before the other program takes over the streams.
    std::cout.flush();
    err.flush();
    ::execv(program.c_str(), argv.data());
    err << "zelk20ctl: " << fill(texts::report_program_missing.in(language), {program, std::strerror(errno)}) << '\n';
    return exit_bad_input;
}

}  // namespace zelk20::cli
