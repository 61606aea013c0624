/*
 * Checks the allocator that the module's strings and objects rely on, through its static functions
 * and without a fixture. Allocate and Reallocate raise std::bad_alloc on failure, whereas
 * TryReallocate returns null; in both cases the old block stays valid and still has to be freed.
 * Sizes of zero are tested apart, since a null result is then not always an error.
 */
#include "qv/zel/DLLAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <new>

using qv::zel::DLLAllocator;

namespace {

// More than any task allocator hands out, on every platform.
constexpr std::size_t kHuge = std::numeric_limits<std::size_t>::max() / 2;

TEST(DLLAllocatorTest, AllocateReallocateAndFree) {
    char* p = static_cast<char*>(DLLAllocator::Allocate(16));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "0123456789abcdef", 16);
    p = static_cast<char*>(DLLAllocator::Reallocate(p, 4096));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "0123456789abcdef", 16), 0);  // contents survive the move
    DLLAllocator::Free(p);
    DLLAllocator::Free(nullptr);  // ignored
}

TEST(DLLAllocatorTest, FailuresRaiseBadAllocationWithTheSameTextEverywhere) {
    try {
        DLLAllocator::Allocate(kHuge);
        FAIL() << "no failure";
    } catch (const std::bad_alloc& e) {
        EXPECT_STREQ(e.what(), "bad allocation");
    }
    void* p = DLLAllocator::Allocate(8);
    try {
        // When the call throws, the assignment does not take place, so p still names the old block
        // and can be freed below.
        p = DLLAllocator::Reallocate(p, kHuge);
        FAIL() << "no failure";
    } catch (const std::bad_alloc& e) {
        EXPECT_STREQ(e.what(), "bad allocation");
    }
    DLLAllocator::Free(p);  // the old block is still ours
}

TEST(DLLAllocatorTest, TryReallocateReportsFailureAndKeepsTheBlock) {
    char* p = static_cast<char*>(DLLAllocator::Allocate(4));
    // Four bytes include the terminator, so the block can be compared as a string later.
    std::memcpy(p, "abc", 4);
    EXPECT_EQ(DLLAllocator::TryReallocate(p, kHuge), nullptr);
    EXPECT_STREQ(p, "abc");
    DLLAllocator::Free(p);
}

TEST(DLLAllocatorTest, ReallocateToZeroMayGiveNullWithoutRaising) {
    void* p = DLLAllocator::Allocate(8);
    void* q = nullptr;
    // The call gives up p whatever it returns, so only q is freed afterwards. Null is fine there,
    // as Free ignores it.
    EXPECT_NO_THROW(q = DLLAllocator::Reallocate(p, 0));
    DLLAllocator::Free(q);
}

TEST(DLLAllocatorTest, EmptyBlocksAreRealBlocks) {
    // The task allocator hands out a valid block for 0 bytes, also when asked
    // to reallocate nothing.
    void* p = DLLAllocator::Allocate(0);
    EXPECT_NE(p, nullptr);
    DLLAllocator::Free(p);
    void* q = DLLAllocator::Reallocate(nullptr, 0);
    EXPECT_NE(q, nullptr);
    DLLAllocator::Free(q);
}

TEST(DLLAllocatorTest, ModuleHoldsTheTaskAllocator) {
    EXPECT_TRUE(qv::zel::g_taskAllocator.IsHeld());
}

}  // namespace
