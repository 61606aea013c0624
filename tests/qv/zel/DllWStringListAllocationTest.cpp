// Failures while a list of module strings grows (Linux only: allocator hook).
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "platform/emulated/Hooks.h"
#include "qv/zel/DllWStringList.h"
#include "support/AllocationGuard.h"

using qv::platform::emulated::LiveBlocks;
using qv::platform::emulated::ScopedAllocationFailure;
using qv::zel::DllWString;
using qv::zel::DllWStringList;

namespace {

class DllWStringListAllocationTest : public qv::test::AllocationGuardTest {};

std::vector<std::u16string> Texts(const DllWStringList& list) {
    std::vector<std::u16string> texts;
    for (std::uint32_t i = 0; i < list.Size(); ++i) {
        texts.emplace_back(list[i].Text(), list[i].Size());
    }
    return texts;
}

TEST_F(DllWStringListAllocationTest, OneBlockForTheStorageAndOnePerElement) {
    const std::int64_t live = LiveBlocks();
    {
        DllWStringList list;
        const DllWString text(u"x");
        for (int i = 0; i < 4; ++i) {
            list.Add(text);  // grows at 1 and 3: the old storage goes each time
        }
        EXPECT_EQ(LiveBlocks(), live + 1 + 1 + 4);
    }
    EXPECT_EQ(LiveBlocks(), live);
}

// Growing from 3 elements makes 5 requests: the storage, three copies of the
// elements and the copy of the added text. Each failure leaves the list as it
// was; the guard checks that nothing is left behind.
TEST_F(DllWStringListAllocationTest, AFailureWhileGrowingKeepsTheOldContents) {
    for (std::uint64_t n = 1; n <= 5; ++n) {
        DllWStringList list;
        for (const char16_t* text : {u"one", u"two", u"three"}) {
            list.Add(DllWString(text));
        }
        const DllWString added(u"four");
        const DllWString* storage = list.Data();
        const std::int64_t live = LiveBlocks();
        {
            ScopedAllocationFailure fail(n);
            EXPECT_THROW(list.Add(added), std::bad_alloc) << n;
        }
        EXPECT_EQ(LiveBlocks(), live) << n;
        EXPECT_EQ(list.Data(), storage) << n;
        EXPECT_EQ(list.Capacity(), 3U) << n;
        EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"one", u"two", u"three"})) << n;
    }
}

TEST_F(DllWStringListAllocationTest, AFailedCopyIntoFreeRoomAddsNothing) {
    DllWStringList list;
    list.Add(DllWString(u"one"));
    list.Add(DllWString(u"two"));
    ASSERT_EQ(list.Capacity(), 3U);
    const DllWString added(u"three");
    {
        ScopedAllocationFailure fail(1);
        EXPECT_THROW(list.Add(added), std::bad_alloc);
    }
    EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"one", u"two"}));
    list.Add(added);
    EXPECT_EQ(list.Size(), 3U);
}

}  // namespace
