#pragma once

// A module that only talks: a fixed cycle of frames into a pseudo-terminal,
// one every 40 ms, until it is destroyed.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "sim/pseudo_terminal.h"
#include "tests/support/test_frames.h"

namespace zelk20::test {

class FrameStream {
public:
    FrameStream(sim::PseudoTerminal& line, std::vector<Bytes> cycle)
        : thread_([this, &line, cycle = std::move(cycle)] {
              for (std::size_t n = 0; !stop_; ++n) {
                  line.write(cycle[n % cycle.size()]);
                  std::this_thread::sleep_for(std::chrono::milliseconds(40));
              }
          }) {}
    ~FrameStream() {
        stop_ = true;
        thread_.join();
    }
    FrameStream(const FrameStream&) = delete;
    FrameStream& operator=(const FrameStream&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace zelk20::test
