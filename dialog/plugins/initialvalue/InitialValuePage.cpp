#include "dialog/plugins/initialvalue/InitialValuePage.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QStringList>
#include <QSize>
#include <QStyle>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "dialog/plugins/initialvalue/AnsiText.h"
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

_Pane* PaneOf(QWidget* widget) {
    return dynamic_cast<_Pane*>(widget);
}

QWidget* MakePane(std::int32_t index) {
    switch (index) {
        case kAnalogPane:
            return new _AnalogPane;
        case kBitArrayPane:
            return new _BitArrayPane;
        case kBooleanPane:
            return new _BooleanPane;
        default:
            return new _StringPane;
    }
}

// Holds a pane's place in the stack until the pane is built, with the pane's
// size hints, so that the stack is as large as with every pane built. The
// hints are taken once from a pane built for them, and again only when what
// they depend on changes: the font, the style, the screen's resolution, the
// locale, the translations.
class PaneStandIn : public QWidget {
  public:
    explicit PaneStandIn(std::int32_t paneIndex) : index(paneIndex) {}

    QSize sizeHint() const override { return Hints().hint; }
    QSize minimumSizeHint() const override { return Hints().minimum; }

  protected:
    void changeEvent(QEvent* event) override {
        switch (event->type()) {
            case QEvent::FontChange:
            case QEvent::StyleChange:
            case QEvent::LocaleChange:
            case QEvent::LanguageChange:
                known.reset();
                updateGeometry();
                break;
            default:
                break;
        }
        QWidget::changeEvent(event);
    }

  private:
    // What the hints were taken under, and the hints.
    struct SizeHints {
        QString font;  // its key
        const QStyle* style = nullptr;
        int dpi = 0;
        QString locale;
        QStringList texts;
        QSize hint;
        QSize minimum;
    };

    // The pane's translated texts.
    QStringList Texts() const {
        if (index == kBooleanPane) {
            const char* context = "qv::variable::dialog::plugins::_BooleanPane";
            return {QCoreApplication::translate(context, "Initial Value"),
                    QCoreApplication::translate(context, "True"),
                    QCoreApplication::translate(context, "False")};
        }
        return {QObject::tr("Initial Value")};
    }

    const SizeHints& Hints() const {
        if (known) {
            return *known;
        }
        static SizeHints taken[4];
        SizeHints& hints = taken[index];
        const QString fontKey = font().key();
        const QString localeName = locale().name();
        const QStringList texts = Texts();
        if (hints.style != style() || hints.font != fontKey || hints.dpi != logicalDpiY() ||
            hints.locale != localeName || hints.texts != texts) {
            std::unique_ptr<QWidget> pane(MakePane(index));
            pane->setParent(const_cast<PaneStandIn*>(this));
            pane->ensurePolished();
            hints = {fontKey, style(),          logicalDpiY(),          localeName,
                     texts,   pane->sizeHint(), pane->minimumSizeHint()};
        }
        known = hints;
        return *known;
    }

    std::int32_t index;
    mutable std::optional<SizeHints> known;  // while nothing they depend on changes
};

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
            return QVariant(AnsiToText(text));
    }
}

// `decimals`: what the analog field shows.
void ValueToText(std::int32_t index, const QVariant& value, int decimals, DllString& text) {
    switch (index) {
        case kAnalogPane:
            text = AnalogToString(value.toDouble(), decimals);
            break;
        case kBitArrayPane:
            text = UnsignedToString(value.toUInt());
            break;
        case kBooleanPane:
            text =
                zel::osdep::BooleanToString(value.toBool(), DllString("True"), DllString("False"));
            break;
        case kStringPane:
            text = TextToAnsi(value.toString());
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

    // Each pane is built when its type is first shown; until then a stand-in
    // with its sizes holds its place.
    stack = new QStackedWidget;
    for (const PaneIndex index : {kAnalogPane, kBitArrayPane, kBooleanPane, kStringPane}) {
        stack->addWidget(new PaneStandIn(index));
    }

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

const DataType* InitialValuePage::DataTypeOf(Variable& variable) {
    // The variable before the services: the order hosts see.
    const TypeHandle type = variable.GetDataType();
    // A host that writes no code gets no editor.
    std::int32_t code = -1;
    dialogContext->GetServices()->GetTypeCode(type, &code, nullptr, nullptr);
    return FindDataType(code);
}

QWidget* InitialValuePage::Pane(std::int32_t index) const {
    QWidget* widget = stack->widget(index);
    auto* standIn = dynamic_cast<PaneStandIn*>(widget);
    if (standIn == nullptr) {
        return widget;
    }
    QWidget* pane = MakePane(index);
    const bool current = stack->currentIndex() == index;
    stack->insertWidget(index, pane);
    stack->removeWidget(standIn);
    delete standIn;
    if (current) {
        stack->setCurrentIndex(index);
    }
    return pane;
}

_AnalogPane* InitialValuePage::AnalogPane() const {
    return dynamic_cast<_AnalogPane*>(Pane(kAnalogPane));
}

_StringPane* InitialValuePage::StringPane() const {
    return dynamic_cast<_StringPane*>(Pane(kStringPane));
}

void InitialValuePage::ShowValue(const DataType& type, const DllString& text) {
    const PaneIndex index = type.pane;
    // Built before it is shown, so that a failure below leaves it shown as it was.
    _Pane* pane = PaneOf(Pane(index));
    if (index == kAnalogPane) {
        AnalogPane()->ConfigureForType(&type);
    }
    stack->setCurrentIndex(index);
    editorShown = true;

    QVariant value;
    bool read = false;
    try {
        value = TextToValue(index, text);
        read = !text.IsEmpty();
    } catch (const zel::exception::UnableToConvert&) {
        value = DefaultValueFor(index);
    }
    // A text that does not read back as itself goes back as it came, unless
    // the user edits it: loading and storing alone must not change it.
    std::string kept;
    if (index == kStringPane) {
        kept = BytesChangedByShowing(text, value.toString());
    }
    pane->SetValue(value);
    if (index == kStringPane) {
        StringPane()->KeepStoredBytes(std::move(kept));
    } else if (index == kAnalogPane && read && IsWholeAnalogText(text.Text())) {
        AnalogPane()->KeepStoredText(text.Text(), value.toDouble());
    }
}

void InitialValuePage::ShowNoEditor(const DllString& text) {
    // 103 is the site's fixed identifier, which logs compare; not a line
    // number.
    zel::osdep::ReleaseAssert("false", "Initial value page does not support current data type.",
                              "dialog/plugins/initialvalue/InitialValuePage", 103);
    // Nothing shown that is not the variable's: its own text, which no store
    // changes.
    stack->setCurrentIndex(kStringPane);
    StringPane()->ShowReadOnly(AnsiToText(text));
    editorShown = false;
}

void InitialValuePage::LoadVariable(Variable& variable) {
    DllString text;
    variable.GetProperty(DllString(kValueKey), text);

    const DataType* type = DataTypeOf(variable);
    if (type == nullptr) {
        ShowNoEditor(text);
        return;
    }
    ShowValue(*type, text);
}

void InitialValuePage::StoreVariable(Variable& variable, bool enabled) {
    const GroupHandle group = dialogContext->GetPropertyGroupCatalog()->FindGroup(kWideGroupName);
    if (!enabled) {
        variable.RemovePropertyGroup(group);
        return;
    }
    variable.AddPropertyGroup(group);
    // No pane shows a value of this type, so there is none to write: the
    // stored text stays as it is. Load has reported the type already. Asked
    // anew, not kept from the load: a host sees every store ask for the type.
    if (DataTypeOf(variable) == nullptr) {
        return;
    }

    // The pane first puts right what it shows, so the value is the one shown.
    const std::int32_t index = stack->currentIndex();
    const QVariant value = PaneOf(Pane(index))->GetValue();
    DllString text;
    const std::string* kept = index == kStringPane   ? StringPane()->KeptBytes()
                              : index == kAnalogPane ? AnalogPane()->KeptText()
                                                     : nullptr;
    if (kept != nullptr) {
        // Held in a DllString before, so its size fits.
        text.Assign(kept->data(), static_cast<std::uint32_t>(kept->size()));
    } else {
        ValueToText(index, value, AnalogPane()->spinBox->decimals(), text);
    }
    variable.SetProperty(DllString(kValueKey), text);
}

void InitialValuePage::OnEvent(DialogEvent& event) {
    if (event.GetKind() != kDataTypeChanged) {
        return;
    }
    Variable& variable = *event.GetVariable().variable;
    const bool hasValue = variable.HasPropertyGroup(DllString(kGroupName));
    const DataType* type = DataTypeOf(variable);
    if (type == nullptr) {
        DllString text;
        if (hasValue) {
            variable.GetProperty(DllString(kValueKey), text);
        }
        ShowNoEditor(text);
        return;
    }
    // From a type without an editor the shown pane holds nothing of the
    // variable's, even when it is the new type's: the stored text is read anew.
    if (editorShown && type->pane == stack->currentIndex()) {
        if (type->pane == kAnalogPane) {
            // Another number type: the spin box brings the shown value into
            // the new range and decimals at once, so the next store writes it
            // in range. Nothing is read or written now.
            AnalogPane()->ConfigureForType(type);
        }
        return;
    }
    if (!hasValue) {
        // Nothing stored to re-encode: the new type's editor with its zero value.
        ShowValue(*type, DllString());
        return;
    }
    // Re-read under the new data type and write back in its text form, by
    // the page's operations as the host calls them, through the page
    // interface (a plain call would dispatch alike): each asks for the type
    // itself.
    Page& self = *this;
    self.LoadVariable(variable);
    self.StoreVariable(variable, true);
}

}  // namespace qv::variable::dialog::plugins
