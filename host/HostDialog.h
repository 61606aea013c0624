// The host's variable-properties dialog around one page: a data-type
// selector, a switch for "has an initial value", the page in a tab, and the
// buttons OK, Cancel, Apply and Help.
#pragma once

#include <QDialog>

#include <cstdint>

#include "dialog/plugins/initialvalue/Page.h"
#include "host/HostObjects.h"

class QCheckBox;
class QComboBox;
class QTabWidget;

namespace qv::host {

class HostPageContainer;

class HostDialog : public QDialog {
    Q_OBJECT

  public:
    // Builds the page's tab and loads the variable into it. The page, the
    // variable and the context must outlive the dialog.
    HostDialog(variable::dialog::QtPage& page, HostVariable& variable, HostDialogContext& context,
               QWidget* parent = nullptr);
    ~HostDialog() override;

    // Sets the variable's data type and tells the dialog's listeners (kDataTypeChanged).
    void ChangeDataType(std::int32_t code);
    // Stores the page into the variable; `enabled` false removes the initial value.
    void Store(bool enabled);
    // Stores with the state of the "has an initial value" switch.
    void Apply();
    // Opens the page's help topic, as the Help button and F1 do.
    void Help();

    HostPageContainer* Container() const { return container; }
    QComboBox* DataTypeSelector() const { return typeSelector; }
    QCheckBox* EnabledSwitch() const { return enabledSwitch; }
    QTabWidget* Tabs() const { return tabs; }

  signals:
    // After each store into the variable: the host's own, and the page's when
    // it re-encodes the value on a change of the data type.
    void Stored();

  private:
    void SelectCode(std::int32_t code);
    // Ticked, the variable has an initial value at once and the page's
    // editors are enabled; unticked, they are disabled until it is ticked.
    void SetHasInitialValue(bool enabled);
    // Puts the focus on the page's shown editor as the dialog opens, or on the
    // switch while the editors are disabled.
    void FocusPage();

    variable::dialog::QtPage& page;
    HostVariable& variable;
    HostDialogContext& context;
    HostPageContainer* container = nullptr;
    QComboBox* typeSelector = nullptr;
    QCheckBox* enabledSwitch = nullptr;
    QTabWidget* tabs = nullptr;
};

// The host's names for its data-type codes; an empty text for a code it does not know.
QString DataTypeName(std::int32_t code);

}  // namespace qv::host
