#include "dialog/plugins/initialvalue/InitialValuePage.h"

#include <QByteArray>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QString>
#include <QVariant>

#include "dialog/plugins/initialvalue/Panes.h"
#include "dialog/plugins/initialvalue/ValueCodec.h"
#include "qv/zel/DllString.h"
#include "qv/zel/DllWStringList.h"
#include "qv/zel/Exceptions.h"
#include "qv/zel/osdep/BooleanToString.h"
#include "qv/zel/osdep/ReleaseAssert.h"
#include "qv/zel/osdep/StringToBoolean.h"
#include "qv/zel/osdep/StringToFloat.h"

namespace qv::variable::dialog::plugins {

using zel::DllString;
using zel::DllWString;
using zel::DllWStringList;

namespace {

constexpr char kValueKey[] = "Initial Value:Value";
constexpr char kGroupName[] = "Initial Value";
constexpr char16_t kWideGroupName[] = u"Initial Value";

enum PaneIndex : std::int32_t {
    kNoPane = -1,
    kAnalogPane = 0,
    kBitArrayPane = 1,
    kBooleanPane = 2,
    kStringPane = 3,
};

_Pane* PaneOf(QWidget* widget) {
    return dynamic_cast<_Pane*>(widget);
}

// The zero value of the pane's kind, shown for an empty text and for a text
// that cannot be read.
QVariant DefaultValueFor(std::int32_t index) {
    switch (index) {
        case kAnalogPane:
            return QVariant(0.0);
        case kBitArrayPane:
            return QVariant(0U);
        case kBooleanPane:
            return QVariant(false);
        default:
            return QVariant(QString());
    }
}

// An empty text never reaches a converter.
QVariant TextToValue(std::int32_t index, const DllString& text) {
    if (text.IsEmpty()) {
        return DefaultValueFor(index);
    }
    switch (index) {
        case kAnalogPane:
            return QVariant(zel::osdep::StringToFloat(text, "C"));
        case kBitArrayPane:
            return QVariant(static_cast<unsigned int>(StringToUnsigned(text)));
        case kBooleanPane:
            return QVariant(zel::osdep::StringToBoolean(text, "True", "False"));
        default:
            return QVariant(QString::fromLatin1(text.Text()));
    }
}

void ValueToText(std::int32_t index, const QVariant& value, DllString& text) {
    switch (index) {
        case kAnalogPane:
            text = AnalogToString(value.toDouble());
            break;
        case kBitArrayPane:
            text = UnsignedToString(value.toUInt());
            break;
        case kBooleanPane:
            text =
                zel::osdep::BooleanToString(value.toBool(), DllString("True"), DllString("False"));
            break;
        case kStringPane:
            // Up to the first zero character, as the host keeps terminated text.
            text.Assign(value.toString().toLatin1().constData());
            break;
        default:
            break;
    }
}

}  // namespace

const DllWString& InitialValuePage::GetName() {
    static const DllWString name(u"Initial Value");
    return name;
}

namespace {

struct PageNames {
    PageNames() {
        const DllWString name(u"Initial Value");
        list.Add(name);
    }
    DllWStringList list;
};

}  // namespace

const DllWStringList& InitialValuePage::GetNames() {
    static const PageNames names;
    return names.list;
}

const DllWStringList& InitialValuePage::GetAltNames() {
    Page& self = *this;
    return self.GetNames();
}

bool InitialValuePage::FirstQuery(Variable&) {
    return true;
}

bool InitialValuePage::SecondQuery(Variable&) {
    return true;
}

void InitialValuePage::SetupWidget(PageContainer& container) {
    dialogContext = container.GetDialogContext();
    dialogContext->GetEventSource()->AddListener(this);

    stack = new QStackedWidget;
    stack->addWidget(new _AnalogPane);
    stack->addWidget(new _BitArrayPane);
    stack->addWidget(new _BooleanPane);
    stack->addWidget(new _StringPane);

    // Keeps the pane at the top left of the container.
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack, 0, Qt::AlignTop);
    layout->addStretch(1);
    container.setLayout(layout);
}

bool InitialValuePage::ShowHelp() {
    const char* helpFile =
        dialogContext->GetServices()->UsesAlternativeHelp() ? "varmon.chm" : "tkzel.chm";
    return dialogContext->OpenHelpTopic("initial_value_page.html", helpFile) == 0;
}

std::int32_t InitialValuePage::TypeCodeOf(TypeHandle type) {
    // A host that writes no code gets no pane.
    std::int32_t code = -1;
    dialogContext->GetServices()->GetTypeCode(type, &code, nullptr, nullptr);
    return code;
}

std::int32_t InitialValuePage::PaneIndexForType(TypeHandle type) {
    const std::int32_t code = TypeCodeOf(type);
    if (code >= 0 && code <= 9) {
        return kAnalogPane;
    }
    switch (code) {
        case 10:
            return kBooleanPane;
        case 11:
            return kStringPane;
        case 13:
            return kBitArrayPane;
        default:
            break;
    }
    zel::osdep::ReleaseAssert("false", "Initial value page does not support current data type.",
                              "dialog/plugins/initialvalue/InitialValuePage", 103);
    return kNoPane;
}

void InitialValuePage::LoadVariable(Variable& variable) {
    DllString text;
    variable.GetProperty(DllString(kValueKey), text);

    const std::int32_t code = TypeCodeOf(variable.GetDataType());
    const std::int32_t index = PaneIndexForType(variable.GetDataType());
    if (index == kNoPane) {
        return;
    }
    if (index == kAnalogPane) {
        dynamic_cast<_AnalogPane*>(stack->widget(kAnalogPane))->ConfigureForType(code);
    }
    stack->setCurrentIndex(index);

    QVariant value;
    try {
        value = TextToValue(index, text);
    } catch (const zel::exception::UnableToConvert&) {
        value = DefaultValueFor(index);
    }
    PaneOf(stack->currentWidget())->SetValue(value);
}

void InitialValuePage::StoreVariable(Variable& variable, bool enabled) {
    const GroupHandle group = dialogContext->GetPropertyGroupCatalog()->FindGroup(kWideGroupName);
    if (!enabled) {
        variable.RemovePropertyGroup(group);
        return;
    }
    variable.AddPropertyGroup(group);

    const QVariant value = PaneOf(stack->currentWidget())->GetValue();
    DllString text;
    ValueToText(stack->currentIndex(), value, text);
    variable.SetProperty(DllString(kValueKey), text);
}

void InitialValuePage::OnEvent(DialogEvent& event) {
    if (event.GetKind() != 1) {
        return;
    }
    Variable& variable = *event.GetVariable().variable;
    if (!variable.HasPropertyGroup(DllString(kGroupName))) {
        return;
    }
    const std::int32_t index = PaneIndexForType(variable.GetDataType());
    if (index == kNoPane || index == stack->currentIndex()) {
        return;
    }
    // Re-read under the new data type and write back in its text form.
    Page& self = *this;
    self.LoadVariable(variable);
    self.StoreVariable(variable, true);
}

}  // namespace qv::variable::dialog::plugins
