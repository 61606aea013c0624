// The "Initial Value" page: one editor pane, chosen by the variable's data
// type, that shows and edits the text kept in "Initial Value:Value".
#pragma once

#include "dialog/plugins/initialvalue/HostInterfaces.h"
#include "dialog/plugins/initialvalue/Page.h"
#include "qv/zel/RefCounted.h"

class QStackedWidget;
class QWidget;

namespace qv::zel {
class DllString;
}

namespace qv::variable::dialog::plugins {

class _AnalogPane;
class _StringPane;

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
    // The entry of the variable's data type in kDataTypes, or null for a type
    // without an editor: the one place that asks the host for the type.
    const DataType* DataTypeOf(Variable& variable);
    // The pane at the index, built on first use.
    QWidget* Pane(std::int32_t index) const;
    _AnalogPane* AnalogPane() const;
    _StringPane* StringPane() const;
    // Makes the type's pane, set up for the type, current and shows the text
    // in it; a text the pane cannot read shows the pane's zero value.
    void ShowValue(const DataType& type, const zel::DllString& text);
    // A type without an editor: reported, and the stored text shown
    // read-only, so that nothing is shown or typed that no store would keep.
    void ShowNoEditor(const zel::DllString& text);

    DialogContext* dialogContext = nullptr;
    QStackedWidget* stack = nullptr;
    // False until a value is shown, and while the variable's type has no
    // editor: the shown pane then holds nothing of the variable's.
    bool editorShown = false;
};

}  // namespace qv::variable::dialog::plugins
