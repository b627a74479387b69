#include "files/file_replacement.h"

#include <system_error>
#include <utility>

// The parts of FileReplacement that do not touch the platform; the claim, the
// writing and the commit live in the platform files.
namespace zelk20 {

FileReplacement::~FileReplacement() { drop(); }

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      handle_(std::exchange(other.handle_, -1)),
      error_(other.error_) {}

FileReplacement& FileReplacement::operator=(FileReplacement&& other) noexcept {
    if (this != &other) {
        drop();
        target_ = std::move(other.target_);
        temporary_ = std::exchange(other.temporary_, {});
        handle_ = std::exchange(other.handle_, -1);
        error_ = other.error_;
    }
    return *this;
}

bool has_unicode_name(const std::filesystem::path& path) {
    // The conversion such a writer's name goes through; it fails where it would.
    try {
        static_cast<void>(path.u16string());
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

bool save_file_safely(const std::filesystem::path& path, std::string_view contents, std::error_code& error) {
    FileReplacement file(path);
    error = file.error();
    if (!error) error = file.write(contents);
    if (!error) error = file.commit();
    return !error;
}

bool save_file_safely(const std::filesystem::path& path, std::string_view contents) {
    std::error_code ignored;
    return save_file_safely(path, contents, ignored);
}

}  // namespace zelk20
