// The host calls the page, and the page calls the host, by slot position.
// Slots are read from member-function pointers on the ABI of the build; the
// maker's compiler gives a virtual destructor one slot where the Itanium ABI
// gives two.
#include <gtest/gtest.h>

#include <QWidget>

#include <cstddef>
#include <type_traits>

#include "dialog/plugins/initialvalue/HostInterfaces.h"
#include "dialog/plugins/initialvalue/Page.h"
#include "qv/zel/DllString.h"
#include "qv/zel/DllWStringList.h"
#include "support/VirtualSlot.h"

namespace dialog = qv::variable::dialog;
using qv::test::kDestructorSlots;
using qv::test::SlotOf;

namespace {

// The reading of the slot itself, on both ABIs' encodings whatever the build.
TEST(VirtualSlotTest, MicrosoftsVcallThunks) {
    const struct {
        unsigned char code[16];
        std::ptrdiff_t slot;
    } cases[] = {
        {{0x48, 0x8B, 0x01, 0xFF, 0x20}, 0},
        {{0x48, 0x8B, 0x01, 0xFF, 0x60, 0x08}, 1},
        {{0x48, 0x8B, 0x01, 0x48, 0xFF, 0x60, 0x50}, 10},  // with a REX prefix
        {{0x48, 0x8B, 0x01, 0xFF, 0xA0, 0x90, 0x01, 0x00, 0x00}, 50},
        {{0x48, 0x8B, 0x01, 0x48, 0x8B, 0x40, 0x18, 0x48, 0xFF, 0xE0}, 3},  // clang's
        {{0x48, 0x8B, 0x01, 0x48, 0x8B, 0x80, 0x00, 0x02, 0x00, 0x00}, 64},
        // Through an incremental-linking jump three bytes on.
        {{0xE9, 0x03, 0x00, 0x00, 0x00, 0xCC, 0xCC, 0xCC, 0x48, 0x8B, 0x01, 0xFF, 0x60, 0x10}, 2},
        // Not a thunk: a function's own code, a table entry out of step, an
        // operand of another register, a call, a negative displacement.
        {{0x55, 0x48, 0x89, 0xE5}, -1},
        {{0x48, 0x8B, 0x01, 0xFF, 0x60, 0x0C}, -1},
        {{0x48, 0x8B, 0x01, 0xFF, 0x61, 0x08}, -1},
        {{0x48, 0x8B, 0x01, 0xFF, 0x50, 0x08}, -1},
        {{0x48, 0x8B, 0x01, 0xFF, 0x60, 0xF8}, -1},
        {{0x48, 0x8B, 0x02, 0xFF, 0x60, 0x08}, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qv::test::SlotFromVcallThunk(c.code), c.slot) << &c - cases;
    }
}

TEST(VirtualSlotTest, ItaniumPointers) {
    EXPECT_EQ(qv::test::SlotFromItaniumPointer(1), 0);
    EXPECT_EQ(qv::test::SlotFromItaniumPointer(1 + 7 * sizeof(void*)), 7);
    EXPECT_EQ(qv::test::SlotFromItaniumPointer(0x401000), -1);  // a function's address
}

struct DestructorFirst {
    virtual ~DestructorFirst() = default;
    virtual void After() {}
};

TEST(VirtualSlotTest, ADestructorTakesTheSlotsOfTheBuildsABI) {
    EXPECT_EQ(SlotOf(&DestructorFirst::After), kDestructorSlots);
}

TEST(ContractSlotsTest, PageOperationsFollowReferenceCounting) {
    EXPECT_EQ(SlotOf(&dialog::Page::AddRef), 0);
    EXPECT_EQ(SlotOf(&dialog::Page::Release), 1);
    EXPECT_EQ(SlotOf(&dialog::Page::GetName), 2);
    EXPECT_EQ(SlotOf(&dialog::Page::GetNames), 3);
    EXPECT_EQ(SlotOf(&dialog::Page::GetAltNames), 4);
    EXPECT_EQ(SlotOf(&dialog::Page::LoadVariable), 5);
    EXPECT_EQ(SlotOf(&dialog::Page::StoreVariable), 6);
    EXPECT_EQ(SlotOf(&dialog::Page::FirstQuery), 7);
    EXPECT_EQ(SlotOf(&dialog::Page::ShowHelp), 8);
    EXPECT_EQ(SlotOf(&dialog::Page::SecondQuery), 9);
    EXPECT_EQ(SlotOf(&dialog::QtPage::SetupWidget), 10);
    static_assert(!std::has_virtual_destructor_v<dialog::QtPage>);
}

TEST(ContractSlotsTest, TheListenersDestructorComesFirst) {
    static_assert(std::has_virtual_destructor_v<dialog::EventListener>);
    EXPECT_EQ(SlotOf(&dialog::EventListener::OnEvent), kDestructorSlots);
}

TEST(ContractSlotsTest, HostObjectOperations) {
    EXPECT_EQ(SlotOf(&dialog::DialogContext::GetPropertyGroupCatalog), 1);
    EXPECT_EQ(SlotOf(&dialog::DialogContext::GetServices), 2);
    EXPECT_EQ(SlotOf(&dialog::DialogContext::GetEventSource), 4);
    EXPECT_EQ(SlotOf(&dialog::DialogContext::OpenHelpTopic), 5);

    EXPECT_EQ(SlotOf(&dialog::HostServices::UsesAlternativeHelp), 9);
    EXPECT_EQ(SlotOf(&dialog::HostServices::GetTypeCode), 11);

    EXPECT_EQ(SlotOf(&dialog::PropertyGroupCatalog::FindGroup), 8);

    EXPECT_EQ(SlotOf(&dialog::EventSource::AddListener), 1);

    EXPECT_EQ(SlotOf(&dialog::Variable::GetDataType), 6);
    EXPECT_EQ(SlotOf(&dialog::Variable::GetProperty), 9);
    EXPECT_EQ(SlotOf(&dialog::Variable::HasPropertyGroup), 14);
    EXPECT_EQ(SlotOf(&dialog::Variable::AddPropertyGroup), 23);
    EXPECT_EQ(SlotOf(&dialog::Variable::RemovePropertyGroup), 24);
    EXPECT_EQ(SlotOf(&dialog::Variable::SetProperty), 27);

    EXPECT_EQ(SlotOf(&dialog::DialogEvent::GetKind), 1);
    EXPECT_EQ(SlotOf(&dialog::DialogEvent::GetVariable), 2);
}

// The page never deletes a host object: no virtual destructor, and no public one.
static_assert(!std::has_virtual_destructor_v<dialog::DialogContext>);
static_assert(!std::has_virtual_destructor_v<dialog::HostServices>);
static_assert(!std::has_virtual_destructor_v<dialog::PropertyGroupCatalog>);
static_assert(!std::has_virtual_destructor_v<dialog::EventSource>);
static_assert(!std::has_virtual_destructor_v<dialog::Variable>);
static_assert(!std::has_virtual_destructor_v<dialog::DialogEvent>);
static_assert(!std::is_destructible_v<dialog::DialogContext>);
static_assert(!std::is_destructible_v<dialog::Variable>);
static_assert(!std::is_destructible_v<dialog::PageContainer>);

// QWidget's own slots come first; GetDialogContext is the container's second
// added operation, whatever the toolkit version makes QWidget's count.
struct FirstSlotAfterQWidget : QWidget {
    virtual void Added() {}
};

TEST(ContractSlotsTest, TheContainersDialogContextIsItsSecondAddedSlot) {
    const std::ptrdiff_t first = SlotOf(&FirstSlotAfterQWidget::Added);
    EXPECT_GT(first, 40);
    EXPECT_EQ(SlotOf(&dialog::PageContainer::Reserved50), first);
    EXPECT_EQ(SlotOf(&dialog::PageContainer::GetDialogContext), first + 1);
}

// The event's variable handle and the module strings are read by layout on
// both sides of the boundary.
static_assert(std::is_standard_layout_v<dialog::VariableHandle>);
static_assert(offsetof(dialog::VariableHandle, variable) == 0);
static_assert(sizeof(qv::zel::DllString) == 3 * sizeof(void*));
static_assert(sizeof(qv::zel::DllWString) == 3 * sizeof(void*));
static_assert(sizeof(qv::zel::DllWStringList) == 3 * sizeof(void*));

}  // namespace
