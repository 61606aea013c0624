// The "Initial Value" page: one editor pane, chosen by the variable's data
// type, that shows and edits the text kept in "Initial Value:Value".
#pragma once

#include <cstdint>

#include "dialog/plugins/initialvalue/HostInterfaces.h"
#include "dialog/plugins/initialvalue/Page.h"
#include "qv/zel/RefCounted.h"

class QStackedWidget;

namespace qv::variable::dialog::plugins {

class InitialValuePage
    : public zel::RefCountedImplementation<QtPage, zel::RefCountedThreadSafePolicy>,
      public EventListener {
  public:
    InitialValuePage() = default;
    // Ends the object only: the widgets belong to the host's container, the
    // dialog context is borrowed and the listener stays registered.
    ~InitialValuePage() override = default;

    const zel::DllWString& GetName() override;
    const zel::DllWStringList& GetNames() override;
    const zel::DllWStringList& GetAltNames() override;
    void LoadVariable(Variable& variable) override;
    void StoreVariable(Variable& variable, bool enabled) override;
    bool FirstQuery(Variable& variable) override;
    bool ShowHelp() override;
    bool SecondQuery(Variable& variable) override;
    void SetupWidget(PageContainer& container) override;

    void OnEvent(DialogEvent& event) override;

  private:
    // 0 analog, 1 bit array, 2 Boolean, 3 string; -1 for a type without a pane.
    std::int32_t PaneIndexForType(TypeHandle type);
    std::int32_t TypeCodeOf(TypeHandle type);

    DialogContext* dialogContext = nullptr;
    QStackedWidget* stack = nullptr;
};

}  // namespace qv::variable::dialog::plugins
