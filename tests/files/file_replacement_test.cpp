// Replacing a file as careful tools do: a regular file whole, with its mode
// and owner; through links to the file at their end, the links kept; never
// a device, a FIFO, a socket, a directory or where a link to nothing points;
// and no temporary file left behind, whatever happened.
#include "files/file_replacement.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/support/scratch_file_system.h"
#include "tests/support/temp_folder.h"

namespace zelk20 {
namespace {

namespace fs = std::filesystem;

const std::string old_contents = "KORVA_ZELK20\r\nC8,C8,C8,0A,0A,0A;\r\n00,00,00,00;\r\nAE0DFDD12F249\r\n";
const std::string new_contents = "KORVA_ZELK20\r\nCC,CC,CC,C8,C8,C8;\r\n03,03,18,02;\r\nAE0DFDD12F249\r\n";

std::string contents_of(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& text, fs::perms mode = fs::perms(0644)) {
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, mode);
}

// Everything under `folder`, by its path from there: a temporary file left
// anywhere in it shows.
std::set<std::string> names_under(const fs::path& folder, const fs::path& from = {}) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / from)) {
        const fs::path name = from / entry.path().filename();
        names.insert(name.string());
        // Into folders, not along links: two links to each other lead nowhere.
        if (!entry.is_symlink() && entry.is_directory()) names.merge(names_under(folder, name));
    }
    return names;
}

// The type of what `path` names itself (a link as a link), or 0 where nothing is.
mode_t kind_of(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

void make_socket(const fs::path& path) {
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    EXPECT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ::close(socket);
}

using Replacement = test::TempFolderTest;

// What is replaced, and what stays: the file that gets the new contents
// keeps its mode; the links that led there still say what they said.
TEST_F(Replacement, RegularFileOrTheFileAtTheEndOfItsLinks) {
    struct Link {
        fs::path at;
        fs::path says;
    };
    struct Case {
        const char* name;
        std::vector<fs::path> folders;  // made first
        std::optional<fs::perms> old_mode;  // the file written, if it exists before
        std::vector<Link> links;
        fs::path given;
        fs::path written;
    };
    const Case cases[] = {
        {"a new file", {}, std::nullopt, {}, "new.txt", "new.txt"},
        {"a file of mode 0640", {}, fs::perms(0640), {}, "zelk20.txt", "zelk20.txt"},
        {"a file of mode 0600", {}, fs::perms(0600), {}, "zelk20.txt", "zelk20.txt"},
        {"a link to a file in another folder", {"real"}, fs::perms(0600), {{"link.txt", "real/target.txt"}},
         "link.txt", "real/target.txt"},
        {"a chain of two links, the second relative to its own folder",
         {"one", "two"},
         fs::perms(0640),
         {{"first.txt", "one/second.txt"}, {"one/second.txt", "../two/target.txt"}},
         "first.txt",
         "two/target.txt"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path place = folder / std::to_string(++number);
        fs::create_directories(place);
        for (const fs::path& made : c.folders) fs::create_directories(place / made);
        if (c.old_mode) write_file(place / c.written, old_contents, *c.old_mode);
        for (const Link& link : c.links) fs::create_symlink(link.says, place / link.at);
        const mode_t old_kind = kind_of(place / c.given);
        std::set<std::string> expected_names = names_under(place);
        expected_names.insert(c.written.string());

        std::error_code error;
        EXPECT_TRUE(save_file_safely(place / c.given, new_contents, error)) << error.message();
        EXPECT_EQ(contents_of(place / c.written), new_contents);
        EXPECT_EQ(kind_of(place / c.written), S_IFREG);
        if (c.old_mode) {
            EXPECT_EQ(fs::status(place / c.written).permissions(), *c.old_mode);
        }
        EXPECT_EQ(kind_of(place / c.given), old_kind ? old_kind : S_IFREG);  // a link stays a link
        for (const Link& link : c.links) EXPECT_EQ(fs::read_symlink(place / link.at), link.says) << link.at;
        EXPECT_EQ(names_under(place), expected_names);
    }
}

// Refused before anything is made: the place as it was, no temporary file
// beside it, and the reason in words. A claim refused does nothing but say why.
TEST_F(Replacement, RefusesWhatIsNoRegularFile) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& place)> make;  // gives the path to replace
        std::error_code reason;
        std::string said;  // in English
    };
    const std::string system_words_missing = std::strerror(ENOENT);
    const Case cases[] = {
        {"/dev/null", [](const fs::path&) { return fs::path("/dev/null"); }, FileRefusal::device,
         "not a regular file but a device"},
        {"a link to /dev/null",
         [](const fs::path& place) {
             fs::create_symlink("/dev/null", place / "null.txt");
             return place / "null.txt";
         },
         FileRefusal::device, "not a regular file but a device"},
        {"a FIFO, without waiting for a reader",
         [](const fs::path& place) {
             EXPECT_EQ(::mkfifo((place / "fifo").c_str(), 0644), 0);
             return place / "fifo";
         },
         FileRefusal::fifo, "not a regular file but a named pipe (FIFO)"},
        {"a socket",
         [](const fs::path& place) {
             make_socket(place / "socket");
             return place / "socket";
         },
         FileRefusal::socket, "not a regular file but a socket"},
        {"a directory",
         [](const fs::path& place) {
             fs::create_directory(place / "folder.txt");
             return place / "folder.txt";
         },
         std::make_error_code(std::errc::is_a_directory), std::strerror(EISDIR)},
        {"a link to nothing, whose target is not made",
         [](const fs::path& place) {
             fs::create_directory(place / "elsewhere");
             fs::create_symlink("elsewhere/target.txt", place / "dangling.txt");
             return place / "dangling.txt";
         },
         FileRefusal::dangling_link, "a symbolic link to a file that does not exist"},
        {"a file in a folder that does not exist",
         [](const fs::path& place) { return place / "no-such-folder" / "zelk20.txt"; },
         std::make_error_code(std::errc::no_such_file_or_directory), system_words_missing},
        {"two links to each other",
         [](const fs::path& place) {
             fs::create_symlink("b.txt", place / "a.txt");
             fs::create_symlink("a.txt", place / "b.txt");
             return place / "a.txt";
         },
         std::make_error_code(std::errc::too_many_symbolic_link_levels), std::strerror(ELOOP)},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path place = folder / std::to_string(++number);
        fs::create_directories(place);
        const fs::path given = c.make(place);
        const mode_t kind = kind_of(given);
        const std::set<std::string> names = names_under(place);

        FileReplacement replacement(given);
        EXPECT_EQ(replacement.error(), c.reason) << replacement.error().message();
        EXPECT_EQ(file_error_text(replacement.error(), Language::english), c.said);
        EXPECT_EQ(replacement.write(new_contents), c.reason);
        EXPECT_EQ(replacement.commit(), c.reason);
        EXPECT_TRUE(replacement.temporary().empty());
        EXPECT_EQ(kind_of(given), kind);
        EXPECT_EQ(names_under(place), names);
    }
    EXPECT_EQ(file_error_text(FileRefusal::device, Language::german), "keine gewöhnliche Datei, sondern ein Gerät");
}

// Only root may give a file to another owner: the new file is then the old one's.
TEST_F(Replacement, KeepsTheOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner, so this runs as root only";
    const fs::path path = folder / "zelk20.txt";
    write_file(path, old_contents, fs::perms(0604));
    ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0) << std::strerror(errno);
    ASSERT_TRUE(save_file_safely(path, new_contents));
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 8765u);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
    EXPECT_EQ(contents_of(path), new_contents);
}

TEST_F(Replacement, FullDiskFailsWithTheSystemsReasonAndKeepsTheOldFileWhole) {
    test::ScratchFileSystem scratch(folder / "mnt");
    if (!scratch.mounted()) GTEST_SKIP() << scratch.failure();
    const fs::path path = scratch.path() / "zelk20.txt";
    write_file(path, old_contents);
    const std::set<std::string> names = names_under(scratch.path());
    std::error_code error;
    EXPECT_FALSE(save_file_safely(path, std::string(100 * 1024, 'x'), error));  // more than the 64 KiB there are
    EXPECT_EQ(error, std::errc::no_space_on_device);
    EXPECT_EQ(file_error_text(error, Language::german), std::strerror(ENOSPC));
    EXPECT_EQ(contents_of(path), old_contents);
    EXPECT_EQ(names_under(scratch.path()), names);
}

// A writer that opens a file by its name (a PDF or picture writer) fills the
// temporary file: the file changes only at the commit, and a claim given up
// leaves nothing behind.
TEST_F(Replacement, WriterByNameFillsTheTemporaryFileWhichTakesThePlaceAtTheCommit) {
    const fs::path path = folder / "report.pdf";
    write_file(path, "old report");
    {
        FileReplacement given_up(path);
        ASSERT_FALSE(given_up.error()) << given_up.error().message();
        EXPECT_EQ(given_up.temporary().parent_path(), folder);
        std::ofstream(given_up.temporary(), std::ios::binary) << "half a report";
    }
    EXPECT_EQ(names_under(folder), std::set<std::string>{"report.pdf"});
    EXPECT_EQ(contents_of(path), "old report");

    FileReplacement claimed(path);
    std::ofstream(claimed.temporary(), std::ios::binary) << "new report";
    EXPECT_EQ(contents_of(path), "old report");
    // The claim goes with a move: the object moved from has nothing left to remove.
    FileReplacement moved(std::move(claimed));
    claimed.drop();
    EXPECT_FALSE(moved.commit());
    EXPECT_EQ(contents_of(path), "new report");
    EXPECT_EQ(names_under(folder), std::set<std::string>{"report.pdf"});
}

}  // namespace
}  // namespace zelk20
