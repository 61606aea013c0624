#include "dialog/plugins/initialvalue/Panes.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPoint>
#include <QRadioButton>
#include <QString>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValidator>

#include <exception>
#include <limits>

#include "dialog/plugins/initialvalue/AnsiText.h"
#include "dialog/plugins/initialvalue/HexSpinBox.h"
#include "dialog/plugins/initialvalue/DataTypes.h"

namespace qv::variable::dialog::plugins {

namespace {

// The layout the analog, bit-array and string panes share: the caption over
// the editor, both held at the top by a stretch below them.
QVBoxLayout* CaptionedEditorLayout(QWidget* editor) {
    auto* outer = new QVBoxLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    const QString caption = QObject::tr("Initial Value");
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    auto* label = new QLabel(caption);
    // The caption names its editor: assistive tools read it as the editor's name.
    label->setBuddy(editor);
    column->addWidget(label, 0, Qt::Alignment());
    column->addWidget(editor, 0, Qt::Alignment());
    outer->addLayout(column, 0);
    outer->addStretch(0);
    return outer;
}

// Refuses a character that the ANSI code page cannot hold, so that what the
// user sees is what is stored. Each edit is checked where it changed the text
// last found to hold, so that a key typed into a long text costs little.
class AnsiValidator : public QValidator {
  public:
    using QValidator::QValidator;

    State validate(QString& input, int& /*position*/) const override {
        // Nothing may leave a validator into the toolkit's event handling; a
        // text that cannot be checked is refused, which keeps the last good one.
        try {
            if (!HoldsInAnsi(ChangedPart(held, input))) {
                return Invalid;
            }
        } catch (const std::exception&) {
            return Invalid;
        }
        held = input;  // shared, not copied
        return Acceptable;
    }

  private:
    mutable QString held;  // the last text found to hold, whole
};

// The spin box reads a number with group separators by dropping them ("3,25"
// under an English locale would be 325) while it goes on showing what was
// typed. A text with the field's group separator is therefore never a value:
// it stays in the field as typed, for the user to correct, and a field left
// with it goes back to the value it last had, which it then shows. No
// Q_OBJECT: the field stays a QDoubleSpinBox to everyone who looks at it.
class NumberField : public QDoubleSpinBox {
  public:
    QValidator::State validate(QString& input, int& position) const override {
        if (HoldsGroupSeparator(input)) {
            return QValidator::Intermediate;
        }
        return QDoubleSpinBox::validate(input, position);
    }
    void fixup(QString& input) const override {
        // The spin box's own fixup would drop the separators and read 325.
        if (!HoldsGroupSeparator(input)) {
            QDoubleSpinBox::fixup(input);
        }
    }

    bool HoldsGroupSeparator(const QString& text) const {
        const QString group(locale().groupSeparator());
        return !group.isEmpty() && text.contains(group);
    }
};

}  // namespace

// ---- _AnalogPane ----

_AnalogPane::_AnalogPane() {
    auto* field = new NumberField;
    spinBox = field;
    if (auto* edit = spinBox->findChild<QLineEdit*>()) {
        // A separator typed stays visible but is no value: say why at the field.
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
            if (field->HoldsGroupSeparator(text)) {
                const QLocale locale = spinBox->locale();
                QToolTip::showText(
                    spinBox->mapToGlobal(QPoint(0, spinBox->height())),
                    tr("Type numbers without \"%1\"; the decimal separator is \"%2\".")
                        .arg(QString(locale.groupSeparator()), QString(locale.decimalPoint())),
                    spinBox);
            }
        });
    }
    setLayout(CaptionedEditorLayout(spinBox));
}

QVariant _AnalogPane::GetValue() {
    return QVariant(spinBox->value());
}

void _AnalogPane::SetValue(const QVariant& value) {
    if (value.canConvert<double>()) {
        spinBox->setValue(value.toDouble());
    }
}

void _AnalogPane::ConfigureForType(const DataType* type) {
    // Setting up twice for one type leaves the spin box as once does. Each
    // code has one entry, and every code without one sets up alike.
    if (configured && type == configuredType) {
        return;
    }
    const bool number = type != nullptr && type->pane == kAnalogPane;
    spinBox->setDecimals(number ? type->decimals : 0);
    spinBox->setSingleStep(number ? type->step : 1.0);
    if (number) {
        spinBox->setRange(type->minimum, type->maximum);
    }
    configured = true;
    configuredType = type;
}

// ---- _BitArrayPane ----

_BitArrayPane::_BitArrayPane() {
    hexSpinBox = new HexSpinBox;
    setLayout(CaptionedEditorLayout(hexSpinBox));
}

QVariant _BitArrayPane::GetValue() {
    return QVariant(static_cast<uint>(hexSpinBox->value()));
}

void _BitArrayPane::SetValue(const QVariant& value) {
    // Exactly unsigned 32-bit: a signed or a floating-point value is not a bit pattern.
    if (value.userType() == QMetaType::UInt) {
        hexSpinBox->setValue(value.toUInt());
    }
}

// ---- _BooleanPane ----

_BooleanPane::_BooleanPane() {
    auto* group = new QGroupBox(tr("Initial Value"));
    trueButton = new QRadioButton(tr("True"));
    falseButton = new QRadioButton(tr("False"));
    // Siblings in one group box: the buttons exclude each other.
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(trueButton, 0, Qt::Alignment());
    buttons->addWidget(falseButton, 0, Qt::Alignment());
    group->setLayout(buttons);
    auto* outer = new QVBoxLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(group, 0, Qt::AlignTop);
    setLayout(outer);
}

QVariant _BooleanPane::GetValue() {
    return QVariant(trueButton->isChecked());
}

void _BooleanPane::SetValue(const QVariant& value) {
    if (value.canConvert<bool>()) {
        (value.toBool() ? trueButton : falseButton)->setChecked(true);
    }
}

// ---- _StringPane ----

_StringPane::_StringPane() {
    valueEdit = new QLineEdit;
    // The toolkit's default limit of 32767 characters would cut a longer stored
    // text on load and write it back cut.
    valueEdit->setMaxLength(std::numeric_limits<int>::max());
    valueEdit->setValidator(new AnsiValidator(valueEdit));
    // A refused key would otherwise leave no trace: say why at the field.
    connect(valueEdit, &QLineEdit::inputRejected, this, [this] {
        QToolTip::showText(valueEdit->mapToGlobal(QPoint(0, valueEdit->height())),
                           tr("The ANSI code page %1 has no such character.").arg(AnsiCodePage()),
                           valueEdit);
    });
    setLayout(CaptionedEditorLayout(valueEdit));
}

QVariant _StringPane::GetValue() {
    return QVariant(valueEdit->text());
}

void _StringPane::SetValue(const QVariant& value) {
    if (value.canConvert<QString>()) {
        valueEdit->setText(value.toString());
        kept.clear();
    }
}

void _StringPane::KeepStoredBytes(std::string bytes) noexcept {
    kept.swap(bytes);
}

const std::string* _StringPane::KeptBytes() const {
    // setText clears the modified flag; the user's edits set it.
    return kept.empty() || valueEdit->isModified() ? nullptr : &kept;
}

}  // namespace qv::variable::dialog::plugins
