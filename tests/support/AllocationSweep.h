// Linux only: runs an operation again and again with the first, second,
// third... task-allocator request refused, once alone and once with every
// request after it refused too, until a run gets through without a refusal.
// Every run must end in success or in the allocator's error (std::bad_alloc,
// "bad allocation") and leave as many blocks as it found; what the operation
// promises about its state after a failure, the caller checks after Attempt.
//
//   SweepAllocationFailures([](AllocationTrial& trial) {
//       DllString s("short");
//       if (!trial.Attempt([&] { s.Append(DllString(" and more")); })) {
//           EXPECT_STREQ(s.Text(), "short");
//       }
//   });
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "platform/emulated/Hooks.h"

namespace qv::test {

class AllocationTrial {
  public:
    AllocationTrial(std::uint64_t n, bool sticky) : n(n), sticky(sticky) {}

    // Runs the operation under the planned refusal. True when it completed,
    // false when it ended in the allocator's error; any other exception
    // leaves the trial as it is.
    template <class Operation>
    bool Attempt(Operation&& operation) {
        EXPECT_FALSE(attempted) << "one attempt per trial";
        attempted = true;
        const std::uint64_t failures = platform::emulated::GetAllocatorStats().failures;
        bool completed = false;
        {
            platform::emulated::ScopedAllocationFailure fail(n, sticky);
            try {
                operation();
                completed = true;
            } catch (const std::bad_alloc& e) {
                EXPECT_STREQ(e.what(), "bad allocation");
            }
        }
        refused = platform::emulated::GetAllocatorStats().failures != failures;
        EXPECT_TRUE(completed || refused) << "the allocator's error without a refused request";
        return completed;
    }

    bool Attempted() const { return attempted; }
    // Whether a request was refused during the attempt.
    bool Refused() const { return refused; }

  private:
    std::uint64_t n;
    bool sticky;
    bool attempted = false;
    bool refused = false;
};

// Calls trial(AllocationTrial&) for n = 1, 2, ... until a run refuses nothing;
// returns the number of runs.
template <class Trial>
std::uint64_t SweepAllocationFailures(Trial&& trial) {
    constexpr std::uint64_t kMostRequests = 100000;  // a run that never ends is a fault too
    std::uint64_t runs = 0;
    for (const bool sticky : {false, true}) {
        for (std::uint64_t n = 1;; ++n) {
            SCOPED_TRACE(::testing::Message() << "refusing request " << n
                                              << (sticky ? " and every later one" : " alone"));
            const std::int64_t live = platform::emulated::LiveBlocks();
            AllocationTrial t(n, sticky);
            trial(t);
            ++runs;
            EXPECT_EQ(platform::emulated::LiveBlocks(), live) << "task-allocator blocks leaked";
            EXPECT_TRUE(t.Attempted()) << "the trial attempted nothing";
            if (!t.Attempted() || !t.Refused() || ::testing::Test::HasFailure()) {
                break;
            }
            if (n == kMostRequests) {
                ADD_FAILURE() << "still refusing after " << n << " requests";
                break;
            }
        }
    }
    return runs;
}

}  // namespace qv::test
