// The page against a failing system, through the emulated platform's hooks:
// one task-allocator block a page, freed once; every refused allocation and
// failed conversion reaching the host with nothing left behind.
#include <gtest/gtest.h>

#include <QString>
#include <QVariant>

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/emulated/Hooks.h"
#include "qv/zel/osdep/OSException.h"
#include "support/PageFixture.h"

using qv::host::HostDialogEvent;
using qv::platform::emulated::AllocationRequests;
using qv::platform::emulated::GetAllocatorStats;
using qv::platform::emulated::LiveBlocks;
using qv::platform::emulated::ScopedAllocationFailure;
using qv::test::NewPage;
using qv::test::PageModuleEnvironment;
using qv::test::PageTest;
using qv::test::Type;
using qv::variable::dialog::PaneForTypeCode;
using qv::variable::dialog::QtPage;
namespace dialog = qv::variable::dialog;

namespace {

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
    page->Release();
    EXPECT_EQ(LiveBlocks(), live + 1) << "destroyed while referenced";
    const std::uint64_t frees = GetAllocatorStats().frees;
    page->Release();
    EXPECT_EQ(GetAllocatorStats().frees, frees + 1);
    EXPECT_EQ(LiveBlocks(), live);
}

TEST(GetInterfaceTest, ExhaustedStorageReachesTheHostAndMakesNoPage) {
    const std::int64_t live = LiveBlocks();
    ScopedAllocationFailure fail(1);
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
    EXPECT_NE(static_cast<void*>(listener), static_cast<void*>(other));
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
    Give(dialog::kTypeBoolean, "True");
    Load();
    Give(dialog::kTypeString, "text");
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
        EXPECT_EQ(LiveBlocks(), live) << n;
        if (!failed) {
            EXPECT_EQ(Shown(), QVariant(QStringLiteral("text")));
            EXPECT_GT(n, 1U);
            break;
        }
        EXPECT_TRUE(StringEdit() == nullptr || StringEdit()->text() != QStringLiteral("text")) << n;
    }
}

TEST_F(PageTest, AllocationFailuresWhileStoringLeaveThePropertyUnwritten) {
    for (std::int32_t type :
         {dialog::kTypeFloat64, dialog::kTypeBoolean, dialog::kTypeString, dialog::kTypeBitArray}) {
        variable.SetTypeCode(type);
        Load();
        for (std::uint64_t n = 1;; ++n) {
            variable.SetText("Initial Value:Value", "old");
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
            EXPECT_EQ(variable.log.Count("AddPropertyGroup"), 1) << n;
            EXPECT_EQ(variable.log.Count("SetProperty"), 0) << n;
            EXPECT_EQ(variable.Text("Initial Value:Value"), "old") << type << " " << n;
        }
    }
}

// Cancels a pending conversion failure when it goes out of scope.
struct ScopedConversionFailure {
    explicit ScopedConversionFailure(std::uint32_t n) {
        qv::platform::emulated::FailConversion(n, qv::platform::ERROR_INVALID_PARAMETER);
    }
    ~ScopedConversionFailure() { qv::platform::emulated::FailConversion(0, 0); }
    ScopedConversionFailure(const ScopedConversionFailure&) = delete;
    ScopedConversionFailure& operator=(const ScopedConversionFailure&) = delete;
};

// The edit asks the system for each change beyond ASCII; when it cannot
// answer, the change is refused and nothing leaves the toolkit's event
// handling.
TEST_F(PageTest, AFailedCheckRefusesTheTypedCharacter) {
    const QString typed = QString::fromUtf16(u"\u00E9");
    Give(dialog::kTypeString, "x");
    Load();
    for (int failure = 0; failure < 2; ++failure) {
        const std::int64_t live = LiveBlocks();
        {
            std::optional<ScopedAllocationFailure> allocation;
            std::optional<ScopedConversionFailure> conversion;
            if (failure == 0) {
                allocation.emplace(1, true);
            } else {
                conversion.emplace(1);
            }
            Type(StringEdit(), typed);
        }
        EXPECT_EQ(StringEdit()->text(), QStringLiteral("x")) << failure;
        EXPECT_EQ(LiveBlocks(), live) << failure;
    }
    Type(StringEdit(), typed);
    EXPECT_EQ(Store(), "x\xE9");
}

// A failed conversion is the system's error, not an unreadable text: it
// reaches the host, on loading as on storing.
TEST_F(PageTest, AFailedConversionOfTheTextReachesTheHost) {
    Give(dialog::kTypeBoolean, "True");
    Load();
    Give(dialog::kTypeString, "text");
    {
        ScopedConversionFailure fail(1);
        EXPECT_THROW(Load(), qv::zel::osdep::WinError);
    }
    EXPECT_NE(StringEdit()->text(), QStringLiteral("text"));
    EXPECT_EQ(ShownPane(), dialog::kStringPane) << "switched before the conversion";
    Load();
    // An unedited text goes back as its stored bytes; an edited one is
    // converted.
    Type(StringEdit(), QStringLiteral("s"));
    variable.log.Clear();
    {
        ScopedConversionFailure fail(1);
        EXPECT_THROW(page->StoreVariable(variable, true), qv::zel::osdep::WinError);
    }
    EXPECT_EQ(variable.log.Count("SetProperty"), 0);
    EXPECT_EQ(variable.Text("Initial Value:Value"), "text");
}

// Under a double-byte code page the page keeps the stored bytes of a text
// beyond ASCII for the store: each failure on that way reaches the host,
// leaves nothing behind and changes neither the shown text nor the property.
TEST_F(PageTest, FailuresWhileKeepingTheStoredBytesReachTheHost) {
    const qv::platform::emulated::ScopedAnsiCodePage codePage(932);
    const std::string stored = "\x81\x20x";
    for (const bool conversions : {false, true}) {
        for (std::uint32_t n = 1;; ++n) {
            Give(dialog::kTypeString, "before");
            Load();
            Give(dialog::kTypeString, stored);
            const std::int64_t live = LiveBlocks();
            bool failed = false;
            {
                std::optional<ScopedAllocationFailure> allocation;
                std::optional<ScopedConversionFailure> conversion;
                if (conversions) {
                    conversion.emplace(n);
                } else {
                    allocation.emplace(n);
                }
                try {
                    Load();
                } catch (const std::bad_alloc&) {
                    failed = true;
                } catch (const qv::zel::osdep::WinError&) {
                    failed = true;
                }
            }
            EXPECT_EQ(LiveBlocks(), live) << conversions << " " << n;
            if (!failed) {
                // Reading the text converts it once, and keeping its bytes
                // converts nothing; the edit's own check refuses quietly.
                if (conversions) {
                    EXPECT_EQ(n, 2U) << "not one conversion";
                } else {
                    EXPECT_GT(n, 1U) << "the load allocated nothing";
                }
                break;
            }
            EXPECT_EQ(StringEdit()->text(), QStringLiteral("before")) << conversions << " " << n;
        }
    }
    for (std::uint64_t n = 1;; ++n) {
        variable.SetText("Initial Value:Value", "old");
        variable.log.Clear();
        bool failed = false;
        {
            ScopedAllocationFailure fail(n);
            try {
                page->StoreVariable(variable, true);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        if (!failed) {
            EXPECT_EQ(variable.Text("Initial Value:Value"), stored);
            break;
        }
        EXPECT_EQ(variable.log.Count("SetProperty"), 0) << n;
        EXPECT_EQ(variable.Text("Initial Value:Value"), "old") << n;
    }
}

// Fails each task-allocator request of a type change in turn, on each of its
// ways (a new pane without a value, the same pane, re-encoding): the error
// reaches the host and nothing is left behind.
TEST_F(PageTest, AllocationFailuresInATypeChangeReachTheHost) {
    const struct {
        std::int32_t from;
        const char* text;  // null: no initial value
        std::int32_t to;
    } cases[] = {{1, nullptr, 10}, {1, "300.5", 2}, {1, "-5", 11}};
    for (const auto& c : cases) {
        for (std::uint64_t n = 1;; ++n) {
            Give(c.from, c.text != nullptr ? c.text : "");
            if (c.text == nullptr) {
                page->StoreVariable(variable, false);
            }
            Load();
            variable.SetTypeCode(c.to);
            const std::int64_t live = LiveBlocks();
            bool failed = false;
            {
                ScopedAllocationFailure fail(n);
                HostDialogEvent event(dialog::kDataTypeChanged, variable);
                try {
                    context.events.Deliver(event);
                } catch (const std::bad_alloc&) {
                    failed = true;
                }
            }
            EXPECT_EQ(LiveBlocks(), live) << c.to << " " << n;
            if (!failed) {
                EXPECT_EQ(ShownPane(), PaneForTypeCode(c.to));
                break;
            }
        }
    }
}

}  // namespace
