#include "dialog/plugins/initialvalue/HexSpinBox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QLatin1Char>
#include <QLatin1String>
#include <QLineEdit>

#include <limits>

namespace qv::variable::dialog::plugins {

namespace {
const QLatin1String kPrefix("0x");
}  // namespace

// What assistive tools read of the field: a spin box whose value is the
// pattern it shows, in the whole unsigned 32-bit range. The toolkit's own spin
// box interface reads a "value" property, which this field has not. The text
// operations are the line edit's.
class HexSpinBoxAccessible : public QAccessibleWidget,
                             public QAccessibleValueInterface,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface {
  public:
    explicit HexSpinBoxAccessible(HexSpinBox* box)
        : QAccessibleWidget(box, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        switch (type) {
            case QAccessible::ValueInterface:
                return static_cast<QAccessibleValueInterface*>(this);
            case QAccessible::TextInterface:
                return Edit() != nullptr ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
            case QAccessible::EditableTextInterface:
                return Edit() != nullptr ? static_cast<QAccessibleEditableTextInterface*>(this)
                                         : nullptr;
            default:
                return QAccessibleWidget::interface_cast(type);
        }
    }

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Value ? Box()->text() : QAccessibleWidget::text(kind);
    }

    // ---- value ----
    QVariant currentValue() const override { return QVariant(static_cast<uint>(Box()->value())); }
    void setCurrentValue(const QVariant& value) override {
        bool ok = false;
        const qulonglong number = value.toULongLong(&ok);
        if (ok && number <= std::numeric_limits<std::uint32_t>::max()) {
            Box()->setValue(static_cast<std::uint32_t>(number));
        }
    }
    QVariant maximumValue() const override {
        return QVariant(static_cast<uint>(std::numeric_limits<std::uint32_t>::max()));
    }
    QVariant minimumValue() const override { return QVariant(0U); }
    QVariant minimumStepSize() const override { return QVariant(1U); }

    // ---- text, as the line edit has it ----
    void selection(int index, int* start, int* end) const override {
        Edit()->selection(index, start, end);
    }
    int selectionCount() const override { return Edit()->selectionCount(); }
    void addSelection(int start, int end) override { Edit()->addSelection(start, end); }
    void removeSelection(int index) override { Edit()->removeSelection(index); }
    void setSelection(int index, int start, int end) override {
        Edit()->setSelection(index, start, end);
    }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    QString text(int start, int end) const override { return Edit()->text(start, end); }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                             int* end) const override {
        return Edit()->textBeforeOffset(offset, boundary, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                            int* end) const override {
        return Edit()->textAfterOffset(offset, boundary, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                         int* end) const override {
        return Edit()->textAtOffset(offset, boundary, start, end);
    }
    int characterCount() const override { return Edit()->characterCount(); }
    QRect characterRect(int offset) const override { return Edit()->characterRect(offset); }
    int offsetAtPoint(const QPoint& point) const override { return Edit()->offsetAtPoint(point); }
    void scrollToSubstring(int start, int end) override { Edit()->scrollToSubstring(start, end); }
    QString attributes(int offset, int* start, int* end) const override {
        return Edit()->attributes(offset, start, end);
    }
    void deleteText(int start, int end) override { EditableEdit()->deleteText(start, end); }
    void insertText(int offset, const QString& text) override {
        EditableEdit()->insertText(offset, text);
    }
    void replaceText(int start, int end, const QString& text) override {
        EditableEdit()->replaceText(start, end, text);
    }

  private:
    HexSpinBox* Box() const { return static_cast<HexSpinBox*>(widget()); }
    QAccessibleInterface* EditInterface() const {
        return QAccessible::queryAccessibleInterface(Box()->lineEdit());
    }
    QAccessibleTextInterface* Edit() const {
        QAccessibleInterface* edit = EditInterface();
        return edit != nullptr ? edit->textInterface() : nullptr;
    }
    QAccessibleEditableTextInterface* EditableEdit() const {
        QAccessibleInterface* edit = EditInterface();
        return edit != nullptr ? edit->editableTextInterface() : nullptr;
    }
};

namespace {

QAccessibleInterface* HexSpinBoxAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(HexSpinBox::staticMetaObject.className()) &&
        object->isWidgetType()) {
        return new HexSpinBoxAccessible(static_cast<HexSpinBox*>(object));
    }
    return nullptr;
}

// The factory is installed while a field exists: the module that holds it may
// be unloaded once its widgets are gone, and the toolkit would call it after.
int g_boxes = 0;

}  // namespace

HexSpinBox::HexSpinBox(QWidget* parent) : QAbstractSpinBox(parent) {
    if (g_boxes++ == 0) {
        QAccessible::installFactory(HexSpinBoxAccessibleFactory);
    }
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Assistive tools hear of a change of the value, not of each edit.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this, announced = value()]() mutable {
        const std::uint32_t shown = value();
        if (shown != announced) {
            announced = shown;
            QAccessibleValueChangeEvent event(this, QVariant(static_cast<uint>(shown)));
            QAccessible::updateAccessibility(&event);
        }
    });
}

HexSpinBox::~HexSpinBox() {
    if (--g_boxes == 0) {
        QAccessible::removeFactory(HexSpinBoxAccessibleFactory);
    }
}

std::uint32_t HexSpinBox::value() const {
    const QString shown = text();
    if (shown.size() == 2) {
        return 0;
    }
    return shown.toUInt(nullptr, 16);
}

void HexSpinBox::setValue(std::uint32_t value) {
    lineEdit()->setText(QString::fromLatin1("0x%1").arg(value, 8, 16, QLatin1Char('0')));
}

QValidator::State HexSpinBox::validate(QString& input, int& /*pos*/) const {
    // Ten characters are the prefix and eight digits: every Acceptable text fits 32 bits.
    if (input.size() < 2 || input.size() > 10) {
        return QValidator::Invalid;
    }
    if (!input.startsWith(kPrefix, Qt::CaseSensitive)) {
        return QValidator::Invalid;
    }
    if (input.size() == 2) {
        return QValidator::Intermediate;
    }
    bool ok = false;
    input.toUInt(&ok, 16);
    return ok ? QValidator::Acceptable : QValidator::Invalid;
}

void HexSpinBox::fixup(QString& input) const {
    if (input == kPrefix) {
        input = QString::fromLatin1("0x00000000");
    }
}

void HexSpinBox::stepBy(int /*steps*/) {}

QAbstractSpinBox::StepEnabled HexSpinBox::stepEnabled() const {
    return StepNone;
}

void HexSpinBox::focusInEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusInEvent(event);
    // The toolkit selects the whole text, and the validator refuses any key
    // typed over a selection that holds the prefix.
    QLineEdit* edit = lineEdit();
    const int size = static_cast<int>(edit->text().size());
    if (edit->hasSelectedText() && edit->selectionStart() < kPrefix.size() &&
        edit->text().startsWith(kPrefix)) {
        edit->setSelection(size, -(size - static_cast<int>(kPrefix.size())));
    }
}

}  // namespace qv::variable::dialog::plugins
