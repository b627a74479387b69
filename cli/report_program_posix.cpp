#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>

#include <unistd.h>

#include "cli/cli_texts.h"
#include "cli/commands.h"

namespace zelk20::cli {

namespace {

constexpr char report_program[] = "zelk20";
// The link the kernel keeps to this program's file.
constexpr char own_file[] = "/proc/self/exe";

// Beside this program's own file, wherever it was started from (installed
// or in the build folder); none, with the system's reason, when that file
// cannot be told. Never a program found from the working directory, which
// may be anyone's.
std::optional<std::filesystem::path> beside_this_program(const char* name, std::string& failure) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink(own_file, error);
    if (error || !self.is_absolute()) {
        failure = std::string(own_file) + ": " + (error ? error.message() : std::strerror(ENOENT));
        return std::nullopt;
    }
    return self.parent_path() / name;
}

}  // namespace

int hand_report_over(const std::vector<std::string>& arguments, Language language, std::ostream& err) {
    std::string failure;
    const std::optional<std::filesystem::path> found = beside_this_program(report_program, failure);
    if (!found) {
        err << "zelk20ctl: " << fill(texts::report_program_unplaced.in(language), {report_program, failure}) << '\n';
        return exit_bad_input;
    }
    const std::string program = found->string();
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
