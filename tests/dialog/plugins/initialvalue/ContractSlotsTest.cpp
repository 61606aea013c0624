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
    EXPECT_EQ(SlotOf(&dialog::PageContainer::ReservedFirstAdded), first);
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
