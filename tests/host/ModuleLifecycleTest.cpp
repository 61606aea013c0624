// Loading and unloading the module: it takes one reference on the process's
// task allocator and gives it back, and unloading destroys the page's names.
// A process of its own, so that nothing else holds the module.
#include <gtest/gtest.h>

#include <QString>

#include <memory>

#include "host/PageModule.h"
#include "platform/emulated/Hooks.h"

using qv::platform::emulated::LiveBlocks;
using qv::platform::emulated::TaskAllocatorReferences;

namespace {

TEST(ModuleLifecycleTest, UnloadReturnsTheAllocatorReferenceAndTheNames) {
    const std::uint32_t references = TaskAllocatorReferences();
    const std::int64_t live = LiveBlocks();
    auto module = std::make_unique<qv::host::PageModule>(QStringLiteral(QV_PAGE_MODULE_PATH));
    EXPECT_EQ(TaskAllocatorReferences(), references + 1);
    {
        qv::host::PageReference page(module->GetInterface(qv::variable::dialog::PageInterfaceId));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->GetNames().Size(), 1U);
        EXPECT_EQ(page->GetName().Size(), 13U);
    }
    // The name, the list with its one element, and the event log's critical
    // section live until unload.
    EXPECT_EQ(LiveBlocks(), live + 4);
    module.reset();
    EXPECT_EQ(TaskAllocatorReferences(), references);
    EXPECT_EQ(LiveBlocks(), live);
}

}  // namespace
