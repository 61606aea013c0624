// The page's use of the task allocator, counted and failed through the
// emulated platform's hooks: one block a page, freed once, and every refused
// request reaching the host with nothing left behind.
#include <gtest/gtest.h>

#include <QVariant>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "platform/emulated/Hooks.h"
#include "support/PageFixture.h"

using qv::platform::emulated::AllocationRequests;
using qv::platform::emulated::GetAllocatorStats;
using qv::platform::emulated::LiveBlocks;
using qv::platform::emulated::ScopedAllocationFailure;
using qv::test::NewPage;
using qv::test::PageModuleEnvironment;
using qv::test::PageTest;
using qv::variable::dialog::QtPage;

namespace {

// Compares the number of requests, not of live blocks, so a block taken and given back before the
// null return would still be noticed. Each identifier gets its own starting count.
TEST(GetInterfaceTest, AWrongIdentifierAllocatesNothing) {
    for (const char16_t* id : {u"qv.variable.dialog.page", u"", u"qv.variable.dialog.QtPage"}) {
        const std::uint64_t requests = AllocationRequests();
        EXPECT_EQ(PageModuleEnvironment::Module().GetInterface(id), nullptr);
        EXPECT_EQ(AllocationRequests(), requests) << "allocated for a wrong identifier";
    }
}

TEST(GetInterfaceTest, TheLastReleaseDestroysThePageOnceAndFreesItsStorage) {
    const std::int64_t live = LiveBlocks();
    QtPage* page = NewPage();
    EXPECT_EQ(LiveBlocks(), live + 1) << "the page is one task-allocator block";
    page->AddRef();
    page->AddRef();
    // NewPage hands out a page with no reference counted yet: two AddRefs bring the count to 2,
    // this Release to 1, and the page must still live. The next one reaches 0 and destroys it.
    page->Release();
    EXPECT_EQ(LiveBlocks(), live + 1) << "destroyed while referenced";
    // Read just before the last Release, so the difference of exactly one belongs to that call
    // alone.
    const std::uint64_t frees = GetAllocatorStats().frees;
    page->Release();
    EXPECT_EQ(GetAllocatorStats().frees, frees + 1);
    EXPECT_EQ(LiveBlocks(), live);
}

TEST(GetInterfaceTest, ExhaustedStorageReachesTheHostAndMakesNoPage) {
    const std::int64_t live = LiveBlocks();
    ScopedAllocationFailure fail(1);
    // Caught by hand because the message is compared too, which EXPECT_THROW would not do.
    try {
        NewPage();
        FAIL() << "made a page";
    } catch (const std::bad_alloc& e) {
        EXPECT_STREQ(e.what(), "bad allocation");
    }
    EXPECT_EQ(LiveBlocks(), live);
}

// The address the page hands to the event source destroys the whole page too.
TEST_F(PageTest, TheListenersDestructorDestroysThePage) {
    qv::host::HostDialogContext otherContext;
    qv::host::HostPageContainer otherContainer(otherContext);
    QtPage* other = NewPage();
    other->SetupWidget(otherContainer);
    ASSERT_EQ(otherContext.events.ListenerCount(), 1U);
    qv::variable::dialog::EventListener* listener = otherContext.events.Listener(0);
    // The listener is a part inside the page and not at its start, so the delete below has to find
    // its way back to the start of the block before freeing it.
    EXPECT_NE(static_cast<void*>(listener), static_cast<void*>(other));
    // Comes before the counts are read, so that nothing it does can be charged to the delete.
    otherContext.events.StopDelivering();
    const std::int64_t live = LiveBlocks();
    const std::uint64_t frees = GetAllocatorStats().frees;
    delete listener;
    EXPECT_EQ(GetAllocatorStats().frees, frees + 1);
    EXPECT_EQ(LiveBlocks(), live - 1);
    EXPECT_NE(otherContainer.findChild<QStackedWidget*>(), nullptr) << "the widgets stay";
}

// Fails each task-allocator request of an operation in turn: the error
// reaches the host, nothing is left behind, and the host's data is unchanged.
TEST_F(PageTest, AllocationFailuresWhileLoadingReachTheHost) {
    Give(10, "True");
    Load();
    Give(11, "text");
    // If a load makes k requests, rounds 1 to k each fail one of them and round k + 1 runs through
    // and ends the loop. No count has to be kept up to date here.
    for (std::uint64_t n = 1;; ++n) {
        const std::int64_t live = LiveBlocks();
        bool failed = false;
        {
            ScopedAllocationFailure fail(n);
            try {
                Load();
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        // Holds for the successful round as well: a load keeps no block of the allocator once it
        // returns.
        EXPECT_EQ(LiveBlocks(), live) << n;
        if (!failed) {
            EXPECT_EQ(Shown(), QVariant(QStringLiteral("text")));
            // A pass in the first round would mean that the load made no request and nothing was
            // tested.
            EXPECT_GT(n, 1U);
            break;
        }
        EXPECT_NE(StringEdit()->text(), QStringLiteral("text")) << n;
    }
}

TEST_F(PageTest, AllocationFailuresWhileStoringLeaveThePropertyUnwritten) {
    for (std::int32_t type : {1, 10, 11, 13}) {
        variable.SetTypeCode(type);
        Load();
        for (std::uint64_t n = 1;; ++n) {
            variable.SetText("Initial Value:Value", "old");
            // Cleared after the text is reset, so the log holds only what this one store calls.
            variable.log.Clear();
            const std::int64_t live = LiveBlocks();
            bool failed = false;
            {
                ScopedAllocationFailure fail(n);
                try {
                    page->StoreVariable(variable, true);
                } catch (const std::bad_alloc&) {
                    failed = true;
                }
            }
            EXPECT_EQ(LiveBlocks(), live) << type << " " << n;
            if (!failed) {
                EXPECT_NE(variable.Text("Initial Value:Value"), "old");
                break;
            }
            // Shows where the requests lie: after the group is added and before the property is
            // written. A request outside that stretch would change this list.
            EXPECT_EQ(variable.log.Calls(), std::vector<std::string>{"AddPropertyGroup"}) << n;
            EXPECT_EQ(variable.Text("Initial Value:Value"), "old") << type << " " << n;
        }
    }
}

}  // namespace
