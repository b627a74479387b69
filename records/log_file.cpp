#include "records/log_file.h"

#include <utility>

// What holds on every system: the handle closes with the object and moves
// with it; close() is each system's own.
namespace zelk20 {

LogFile::~LogFile() { close(); }

LogFile::LogFile(LogFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      locked_by_another_(other.locked_by_another_),
      created_(other.created_) {}

LogFile& LogFile::operator=(LogFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
        locked_by_another_ = other.locked_by_another_;
        created_ = other.created_;
    }
    return *this;
}

}  // namespace zelk20
