// --on-event's program found as posix_spawnp would find it: the first folder
// of PATH with a regular file of that name we may execute; one that is there
// but cannot run says why, rather than "not found".
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "event_command/program_path.h"
#include "tests/support/temp_folder.h"

namespace zelk20::test {
namespace {

namespace fs = std::filesystem;

// Sets PATH for the test's span, and puts it back.
class SearchPath {
public:
    explicit SearchPath(const std::optional<std::string>& path) {
        if (const char* before = std::getenv("PATH")) before_ = before;
        if (path) {
            ::setenv("PATH", path->c_str(), 1);
        } else {
            ::unsetenv("PATH");
        }
    }
    ~SearchPath() {
        if (before_) ::setenv("PATH", before_->c_str(), 1);
    }
    SearchPath(const SearchPath&) = delete;
    SearchPath& operator=(const SearchPath&) = delete;

private:
    std::optional<std::string> before_;
};

TEST(ProgramPath, TheFirstFolderOfPathThatCanRunItWinsAndOneThatCannotSaysWhy) {
    TempFolder temp;
    const fs::path plain = temp.path() / "plain";      // tool without the execute right
    const fs::path runnable = temp.path() / "runnable";  // tool that may run
    const fs::path folders = temp.path() / "folders";    // tool is a folder
    for (const fs::path& folder : {plain, runnable, folders}) fs::create_directories(folder);
    std::ofstream(plain / "tool") << "#!/bin/sh\n";
    fs::permissions(plain / "tool", fs::perms::owner_read | fs::perms::owner_write);
    std::ofstream(runnable / "tool") << "#!/bin/sh\n";
    fs::permissions(runnable / "tool", fs::perms::owner_all);
    fs::create_directories(folders / "tool");
    struct Case {
        const char* name;
        std::string path_variable;
        std::string program;
        ProgramFault fault;
        std::string path;
        std::string reason;
    };
    const std::string both = plain.string() + ":" + runnable.string();
    const Case cases[] = {
        {"not runnable first, then runnable", both, "tool", ProgramFault::none, (runnable / "tool").string(), ""},
        {"a folder first, then runnable", folders.string() + ":" + runnable.string(), "tool", ProgramFault::none,
         (runnable / "tool").string(), ""},
        {"none runnable: the first there says why", folders.string() + ":" + plain.string(), "tool",
         ProgramFault::folder, (folders / "tool").string(), ""},
        {"in no folder", both, "zelk20-no-such-program", ProgramFault::not_found, "", both},
        {"a path is taken as it stands", runnable.string(), (plain / "tool").string(), ProgramFault::not_executable,
         (plain / "tool").string(), ""},
        {"an empty word", both, "", ProgramFault::empty, "", ""},
    };
    for (const Case& c : cases) {
        const SearchPath search(c.path_variable);
        const ProgramPath found = program_path(c.program);
        EXPECT_EQ(found.fault, c.fault) << c.name;
        EXPECT_EQ(found.path, c.path) << c.name;
        EXPECT_EQ(found.reason, c.reason) << c.name;
    }
}

// Without PATH, the system's own default, as posix_spawnp takes it.
TEST(ProgramPath, WithoutPathTheSystemsDefaultFoldersAreLookedIn) {
    const SearchPath search(std::nullopt);
    const ProgramPath found = program_path("sh");
    EXPECT_EQ(found.fault, ProgramFault::none);
    EXPECT_TRUE(found.path == "/bin/sh" || found.path == "/usr/bin/sh") << found.path;
}

}  // namespace
}  // namespace zelk20::test
