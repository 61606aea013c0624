// Failure paths reached through the emulated allocator's hook (Linux only).
#include <gtest/gtest.h>

#include <string>

#include "platform/Com.h"
#include "platform/emulated/Hooks.h"
#include "qv/zel/DllString.h"
#include "qv/zel/RefCounted.h"
#include "support/AllocationGuard.h"
#include "support/StringText.h"

using qv::platform::emulated::AllocationRequests;
using qv::platform::emulated::GetAllocatorStats;
using qv::platform::emulated::ScopedAllocationFailure;
using qv::zel::DllString;
using qv::zel::DllWString;

namespace {

class AllocationFailureTest : public qv::test::AllocationGuardTest {};

using qv::test::Text;

TEST_F(AllocationFailureTest, FailedConstructionRaisesAndLeaksNothing) {
    // The number counts requests from here on, so 1 refuses the next one. The object has to exist
    // before the string is built.
    ScopedAllocationFailure fail(1);
    try {
        DllWString s(u"never");
        FAIL() << "constructed";
    } catch (const std::bad_alloc& e) {
        EXPECT_STREQ(e.what(), "bad allocation");
    }
}

// The new storage must be obtained before the old is given up. The unchanged pointer and the
// capacity of 5 show that the old block was never replaced.
TEST_F(AllocationFailureTest, FailedAssignmentLeavesTheString) {
    DllString s("short");
    const char* storage = s.Text();
    {
        ScopedAllocationFailure fail(1);
        EXPECT_THROW(s.Assign("a text longer than the capacity"), std::bad_alloc);
    }
    EXPECT_EQ(std::string(s.Text()), "short");
    EXPECT_EQ(s.Text(), storage);
    EXPECT_EQ(s.Capacity(), 5U);
}

// The string is full at 3 units and needs 5, so it first asks for 10. That request is refused and
// the retry asks for just 5, which the capacity confirms.
TEST_F(AllocationFailureTest, AppendFallsBackToExactGrowthWhenDoublingIsRefused) {
    DllWString s(u"abc");
    const auto failuresBefore = GetAllocatorStats().failures;
    ScopedAllocationFailure fail(1);  // the doubled attempt
    s.Append(u"de");
    EXPECT_EQ(Text(s), u"abcde");
    EXPECT_EQ(s.Capacity(), 5U);
    EXPECT_EQ(GetAllocatorStats().failures - failuresBefore, 1U);
}

TEST_F(AllocationFailureTest, FailedExactGrowthLeavesTheString) {
    DllWString s(u"abc");
    const auto before = AllocationRequests();
    {
        // Sticky keeps refusing after the first failure. Without it the second request, for
        // exactly 8 units, would succeed.
        ScopedAllocationFailure fail(1, /*sticky=*/true);
        EXPECT_THROW(s.Append(u"defgh"), std::bad_alloc);
    }
    EXPECT_EQ(AllocationRequests() - before, 2U);  // doubled, then exact
    EXPECT_EQ(Text(s), u"abc");
    EXPECT_EQ(s.Capacity(), 3U);
}

TEST_F(AllocationFailureTest, SelfAppendSurvivesTheFallback) {
    // The string is full, so its text, which is also the source, moves to new storage during the
    // append. The retry for 4 characters after the refused 8 must still read valid text.
    DllString s("xy");
    ScopedAllocationFailure fail(1);
    s.Append(s);
    EXPECT_EQ(std::string(s.Text()), "xyxy");
}

TEST_F(AllocationFailureTest, EveryAllocationOfAStringRoundTripCanFail) {
    // Fail the first, second, ... request until the whole sequence succeeds.
    for (std::uint64_t n = 1;; ++n) {
        ScopedAllocationFailure fail(n);
        const auto before = GetAllocatorStats().failures;
        try {
            DllWString a(u"alpha");
            DllWString b(a, 1, 3);
            a.Append(b);
            a.Append(40, u'!');
            DllWString c(a, b);
            // c holds 51 units by now, 48 from a and 3 from b. Four is less than half of that, so
            // this step takes the trimming path.
            c.Assign(u"tiny", 4);
            EXPECT_EQ(Text(c), u"tiny");
        } catch (const std::bad_alloc&) {
            continue;
        }
        // Reaching this point does not prove that nothing failed, because Append swallows a
        // refused doubling and retries. Only an unchanged failure count shows that n has passed
        // the last request.
        if (GetAllocatorStats().failures == before) {
            break;  // nothing left to fail
        }
    }
}

// The protected destructor bars deleting through a Counted pointer, so outside code has to go
// through Release.
class Counted : public qv::zel::RefCountedInterface<Counted> {
  protected:
    ~Counted() = default;
};
class CountedImpl
    : public qv::zel::RefCountedImplementation<Counted, qv::zel::RefCountedThreadSafePolicy> {};

TEST_F(AllocationFailureTest, RefCountedObjectsLiveOnTheTaskAllocator) {
    const auto before = GetAllocatorStats();
    Counted* c = new CountedImpl;
    EXPECT_EQ(GetAllocatorStats().allocations, before.allocations + 1);
    // One AddRef and one Release are enough to free the object, so it starts with a count of 0 and
    // its first holder must add a reference.
    c->AddRef();
    c->Release();
    EXPECT_EQ(GetAllocatorStats().frees, before.frees + 1);

    ScopedAllocationFailure fail(1);
    EXPECT_THROW(new CountedImpl, std::bad_alloc);
}

TEST(TaskAllocatorTest, ModuleReferenceIsTakenAtLoad) {
    // The process's own reference plus the one the module-wide object holds.
    EXPECT_EQ(qv::platform::emulated::TaskAllocatorReferences(), 2U);
    qv::platform::IMalloc* m = nullptr;
    ASSERT_EQ(qv::platform::CoGetMalloc(qv::platform::MEMCTX_TASK, &m), qv::platform::S_OK);
    EXPECT_EQ(qv::platform::emulated::TaskAllocatorReferences(), 3U);
    // CoGetMalloc hands the caller a reference of its own, which has to be given back or the count
    // would stay at 3.
    m->Release();
    EXPECT_EQ(qv::platform::CoGetMalloc(0, &m), qv::platform::E_INVALIDARG);
}

}  // namespace
