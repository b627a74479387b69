#pragma once

// The test process may write no file beyond `bytes` while one of these
// lives: a write that would begin there fails with EFBIG, one that would
// cross it takes only part, as on a full disk, but for one file at a time
// and without root. SIGXFSZ, which would end the process, is ignored
// meanwhile; both are put back as they were.
#include <csignal>
#include <cstdint>

#include <sys/resource.h>

namespace zelk20::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        signal_before_ = std::signal(SIGXFSZ, SIG_IGN);
        set(bytes);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_before_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Another limit, lower or higher (up to the one the process had).
    void set(std::uint64_t bytes) {
        rlimit limit = before_;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    bool ok() const { return ok_; }

private:
    rlimit before_{};
    void (*signal_before_)(int) = SIG_DFL;
    bool ok_ = false;
};

}  // namespace zelk20::test
