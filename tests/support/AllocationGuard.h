// Linux only: a fixture that fails a test which leaves task-allocator blocks
// behind, and helpers to fail chosen allocations.
#pragma once

#include <gtest/gtest.h>

#include "platform/emulated/Hooks.h"

namespace qv::test {

class AllocationGuardTest : public ::testing::Test {
  protected:
    void SetUp() override { liveAtStart = platform::emulated::LiveBlocks(); }
    void TearDown() override {
        platform::emulated::FailAllocation(0);
        EXPECT_EQ(platform::emulated::LiveBlocks(), liveAtStart) << "task allocator blocks leaked";
    }

  private:
    std::int64_t liveAtStart = 0;
};

}  // namespace qv::test
