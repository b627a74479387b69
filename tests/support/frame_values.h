#pragma once

#include <gtest/gtest.h>

#include "link/status_frame.h"
#include "tests/support/test_frames.h"

namespace zelk20::test {

// The values of a frame written out by hand, as the decoder accepts them; a
// frame it refuses fails the test.
inline StatusValues values_of(const Bytes& frame) {
    const auto values = accepted_status_values(frame);
    EXPECT_TRUE(values);
    return values.value_or(StatusValues{});
}

}  // namespace zelk20::test
