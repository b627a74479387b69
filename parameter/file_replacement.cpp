#include "parameter/file_replacement.h"

namespace zelk20 {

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
