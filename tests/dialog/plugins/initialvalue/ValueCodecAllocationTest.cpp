// The codec's result strings come from the task allocator; a refused request
// is the allocator's error (the emulated platform's hooks refuse it).
#include <gtest/gtest.h>

#include <new>

#include "dialog/plugins/initialvalue/ValueCodec.h"
#include "platform/emulated/Hooks.h"
#include "support/AllocationGuard.h"

using qv::platform::emulated::ScopedAllocationFailure;
using qv::variable::dialog::plugins::AnalogToString;
using qv::variable::dialog::plugins::UnsignedToString;

namespace {

class ValueCodecAllocationTest : public qv::test::AllocationGuardTest {};

TEST_F(ValueCodecAllocationTest, AFailedResultStringIsTheAllocatorsError) {
    ScopedAllocationFailure fail(1);
    EXPECT_THROW(UnsignedToString(42), std::bad_alloc);
    ScopedAllocationFailure again(1);
    EXPECT_THROW(AnalogToString(1.5), std::bad_alloc);
}

}  // namespace
