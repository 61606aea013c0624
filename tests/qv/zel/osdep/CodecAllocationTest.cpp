// The conversions' result strings come from the task allocator; a refused
// allocation is the allocator's error and leaves nothing behind (Linux only).
#include <gtest/gtest.h>

#include <new>

#include "platform/emulated/Hooks.h"
#include "qv/zel/DllString.h"
#include "qv/zel/osdep/BooleanToString.h"
#include "qv/zel/osdep/FloatToString.h"
#include "support/AllocationGuard.h"

using qv::platform::emulated::ScopedAllocationFailure;
using qv::zel::DllString;

namespace {

class CodecAllocationTest : public qv::test::AllocationGuardTest {};

TEST_F(CodecAllocationTest, BooleanToStringRaisesTheAllocatorsError) {
    const DllString yes("True");
    const DllString no("False");
    ScopedAllocationFailure fail(1);
    try {
        qv::zel::osdep::BooleanToString(true, yes, no);
        FAIL() << "no error";
    } catch (const std::bad_alloc& e) {
        EXPECT_STREQ(e.what(), "bad allocation");
    }
}

TEST_F(CodecAllocationTest, FloatToStringRaisesTheAllocatorsError) {
    ScopedAllocationFailure fail(1);
    try {
        qv::zel::osdep::FloatToString(1.5, "C", qv::zel::osdep::FloatNotation::Fixed, 6);
        FAIL() << "no error";
    } catch (const std::bad_alloc& e) {
        EXPECT_STREQ(e.what(), "bad allocation");
    }
}

}  // namespace
