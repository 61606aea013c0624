#include "dialog/plugins/initialvalue/HexSpinBox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLatin1Char>
#include <QLatin1String>
#include <QLineEdit>

#include <cstdint>
#include <limits>

namespace qv::variable::dialog::plugins {

namespace {
const QLatin1String kPrefix("0x");
}  // namespace

// What assistive tools read of the field: a spin box whose value is the
// pattern it shows, in the whole unsigned 32-bit range. The toolkit's own spin
// box interface reads a "value" property, which this field has not.
class HexSpinBoxAccessible : public QAccessibleWidget,
                             public QAccessibleValueInterface,
                             public QAccessibleTextInterface {
  public:
    explicit HexSpinBoxAccessible(HexSpinBox* box) : QAccessibleWidget(box, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        switch (type) {
            case QAccessible::ValueInterface:
                return static_cast<QAccessibleValueInterface*>(this);
            case QAccessible::TextInterface:
                return static_cast<QAccessibleTextInterface*>(this);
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

    // ---- text, as the field shows it; the toolkit gives the spin box's line
    // edit no interface of its own ----
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && Edit()->hasSelectedText()) {
            *start = Edit()->selectionStart();
            *end = *start + static_cast<int>(Edit()->selectedText().size());
        }
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0) {
            Edit()->deselect();
        }
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0) {
            Edit()->setSelection(start, end - start);
        }
    }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    QString text(int start, int end) const override {
        return Edit()->text().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(Edit()->text().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint& point) const override {
        return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return QString();
    }

  private:
    HexSpinBox* Box() const { return static_cast<HexSpinBox*>(widget()); }
    QLineEdit* Edit() const { return Box()->lineEdit(); }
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

void HexSpinBox::keyPressEvent(QKeyEvent* event) {
    QLineEdit* edit = lineEdit();
    const int prefix = static_cast<int>(kPrefix.size());
    bool replaces = false;
    if (event->matches(QKeySequence::Paste)) {
        // A whole pattern, prefix and all, replaces the whole text.
        replaces = !QGuiApplication::clipboard()->text().startsWith(kPrefix, Qt::CaseSensitive);
    } else {
        replaces = (!event->text().isEmpty() && event->text().at(0).isPrint()) ||
                   event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    }
    if (replaces && edit->hasSelectedText() && edit->selectionStart() < prefix &&
        edit->text().startsWith(kPrefix)) {
        const int end = edit->selectionStart() + static_cast<int>(edit->selectedText().size());
        if (end > prefix) {
            edit->setSelection(prefix, end - prefix);
        } else {
            edit->setCursorPosition(prefix);  // the prefix alone: nothing replaced
        }
    }
    QAbstractSpinBox::keyPressEvent(event);
}

}  // namespace qv::variable::dialog::plugins
