#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "sim/pseudo_terminal.h"
#include "tests/support/test_frames.h"

namespace zelk20::test {

// The values and thresholds a SwitchedModule sends in every frame, as the
// module encodes them: every channel's values told apart (In1 2412, 235, ...;
// In2 and Out others).
inline constexpr std::array<std::uint16_t, 12> sent_values = {2412, 2398, 2380, 235, 185, 420,
                                                              2390, 2375, 2360, 250, 199, 447};
inline constexpr std::array<std::uint8_t, 6> sent_thresholds = {204, 203, 202, 200, 150, 35};

// A module whose alarm byte the test sets and which it can silence: a frame
// every 40 ms while it talks; `silent` at first or not.
class SwitchedModule {
public:
    SwitchedModule(sim::PseudoTerminal& line, bool silent)
        : silent_(silent), thread_([this, &line] {
              while (!stop_) {
                  if (!silent_) line.write(status_frame(alarm_, sent_values, sent_thresholds));
                  std::this_thread::sleep_for(std::chrono::milliseconds(40));
              }
          }) {}
    ~SwitchedModule() {
        stop_ = true;
        thread_.join();
    }
    SwitchedModule(const SwitchedModule&) = delete;
    SwitchedModule& operator=(const SwitchedModule&) = delete;

    void set_alarm(std::uint8_t alarm) { alarm_ = alarm; }
    void set_silent(bool silent) { silent_ = silent; }

private:
    std::atomic<std::uint8_t> alarm_{0};
    std::atomic<bool> silent_;
    std::atomic<bool> stop_{false};
    std::thread thread_;  // last: it runs on the members above
};

}  // namespace zelk20::test
