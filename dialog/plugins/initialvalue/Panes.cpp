#include "dialog/plugins/initialvalue/Panes.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPoint>
#include <QRadioButton>
#include <QSize>
#include <QString>
#include <QStringView>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <vector>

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

// Says at the field why a key was refused, in the platform's tooltip colours:
// the tooltip's label can come with others (under Wine, light grey text).
void ShowRefusal(QWidget* field, const QString& text) {
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), text, field);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel") && window->isVisible()) {
            window->setPalette(QToolTip::palette());
        }
    }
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

// A number field that reads numbers as its locale writes them: the locale's
// signs, its decimal separator, its group separator between groups of three
// digits ("70.000" and "1.234,5" in German), and in a field with decimals an
// exponent ("1e10", "2.5E-3"). A text that may still become a number ("-",
// "1e", "1.", or "3,25" in English, which "3,250" completes) stands while it
// is typed and goes back to the value the field last held when the field is
// read; a key that no number can follow is refused. No Q_OBJECT: the field
// stays a QDoubleSpinBox to everyone who looks at it.
class NumberField : public QDoubleSpinBox {
  public:
    QValidator::State validate(QString& input, int& /*position*/) const override {
        return Read(input).state;
    }
    double valueFromText(const QString& text) const override {
        const Reading reading = Read(text);
        return reading.state == QValidator::Acceptable ? reading.value : value();
    }
    // The spin box's own fixup drops the group separators, which would read
    // "3,25" as 325: a text that is no number is left for the field to put
    // right, to the value it last held.
    void fixup(QString& /*input*/) const override {}

    // Whether the user changed the text since the field last wrote it: the
    // field's own text of its value needs no reading again.
    bool Edited() const { return lineEdit()->isModified(); }

    // The spin box measures the texts of both ends of its range, which for a
    // double range at eight decimals are numbers of 318 digits: measured once
    // for the process, not again for each field.
    QSize sizeHint() const override { return Sizes().hint; }
    QSize minimumSizeHint() const override { return Sizes().minimum; }

  protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
            event->type() == QEvent::LocaleChange) {
            sizes.reset();
        }
        QDoubleSpinBox::changeEvent(event);
    }

  private:
    struct Reading {
        QValidator::State state;
        double value;
    };
    Reading Read(const QString& input) const;

    // What the spin box's sizes depend on, and the sizes. A field of its own
    // range only: prefix, suffix and special text stay empty.
    struct Range {
        int decimals;
        double lowest;
        double highest;
        ButtonSymbols buttons;
        bool frame;
        bool operator==(const Range& other) const {
            return decimals == other.decimals && lowest == other.lowest &&
                   highest == other.highest && buttons == other.buttons && frame == other.frame;
        }
    };
    struct SizeHints {
        Range range;
        QString font;  // its key
        const QStyle* style;
        int dpi;
        QString locale;
        QSize hint;
        QSize minimum;
    };
    const SizeHints& Sizes() const;

    mutable std::optional<SizeHints> sizes;  // this field's, until the font, style or locale change
};

const NumberField::SizeHints& NumberField::Sizes() const {
    const Range range{decimals(), minimum(), maximum(), buttonSymbols(), hasFrame()};
    if (sizes && sizes->range == range) {
        return *sizes;
    }
    static std::vector<SizeHints> known;
    const QString fontKey = font().key();
    const QString localeName = locale().name();
    const auto same = [&](const SizeHints& hints) {
        return hints.range == range && hints.style == style() && hints.dpi == logicalDpiY() &&
               hints.font == fontKey && hints.locale == localeName;
    };
    auto found = std::find_if(known.begin(), known.end(), same);
    if (found == known.end()) {
        if (known.size() == 32) {
            known.erase(known.begin());
        }
        // Measured on a spin box of its own: one that has been measured keeps
        // its sizes over a change of range.
        QDoubleSpinBox probe;
        if (style() != probe.style()) {
            probe.setStyle(style());
        }
        probe.setFont(font());
        probe.setLocale(locale());
        probe.setButtonSymbols(range.buttons);
        probe.setFrame(range.frame);
        probe.setDecimals(range.decimals);
        probe.setRange(range.lowest, range.highest);
        probe.ensurePolished();
        known.push_back({range, fontKey, style(), logicalDpiY(), localeName, probe.sizeHint(),
                         probe.minimumSizeHint()});
        found = known.end() - 1;
    }
    sizes = *found;
    return *sizes;
}

// The length of the first of the tokens that stands at `at` in the text; 0 for none.
int TokenAt(const QString& text, int at, std::initializer_list<QStringView> tokens) {
    for (const QStringView token : tokens) {
        if (!token.isEmpty() && at + token.size() <= text.size() &&
            QStringView(text.constData() + at, token.size()) == token) {
            return static_cast<int>(token.size());
        }
    }
    return 0;
}

NumberField::Reading NumberField::Read(const QString& input) const {
    constexpr Reading kInvalid{QValidator::Invalid, 0.0};
    constexpr Reading kIntermediate{QValidator::Intermediate, 0.0};
    const QLocale locale = this->locale();
    const QString text = input.trimmed();
    const QString decimal(locale.decimalPoint());
    const QString group = (locale.numberOptions() & QLocale::RejectGroupSeparator) != 0
                              ? QString()
                              : QString(locale.groupSeparator());
    const QString minus(locale.negativeSign());
    const QString plus(locale.positiveSign());
    const QString exponential(locale.exponential());
    // A locale that writes other digits than ASCII ones: its digits are taken too.
    const QString zero(locale.zeroDigit());
    const char16_t otherZero = zero.size() == 1 ? zero.at(0).unicode() : u'0';
    const int size = static_cast<int>(text.size());
    int at = 0;
    const auto digit = [&]() -> int {
        if (at >= size) {
            return -1;
        }
        const char16_t c = text.at(at).unicode();
        if (c >= u'0' && c <= u'9') {
            return c - u'0';
        }
        if (c >= otherZero && c < otherZero + 10) {
            return c - otherZero;
        }
        return -1;
    };
    // Takes a sign at `at`: -1 for a minus, 1 for a plus, 0 for none.
    const auto sign = [&]() -> int {
        if (const int minusSize = TokenAt(text, at, {u"-", minus})) {
            at += minusSize;
            return -1;
        }
        if (const int plusSize = TokenAt(text, at, {u"+", plus})) {
            at += plusSize;
            return 1;
        }
        return 0;
    };

    std::string number;  // in the "C" form
    const bool negative = sign() < 0;
    if (negative) {
        if (minimum() >= 0.0) {
            return kInvalid;  // no number of an unsigned field has a sign
        }
        number += '-';
    }

    // The integer part: plain digits, or groups of three after a first of one to three.
    int integerDigits = 0;
    int inGroup = 0;  // digits since the last group separator, or since the start
    bool grouped = false;
    int magnitude = 0;  // where the first digit other than 0 stands, from the point
    bool nonZero = false;
    for (;;) {
        if (const int d = digit(); d >= 0) {
            if (grouped && inGroup == 3) {
                return kInvalid;
            }
            number += static_cast<char>('0' + d);
            ++integerDigits;
            ++inGroup;
            nonZero = nonZero || d != 0;
            magnitude += nonZero ? 1 : 0;
            ++at;
        } else if (const int separator = TokenAt(text, at, {group})) {
            if (inGroup == 0 || (grouped ? inGroup != 3 : inGroup > 3)) {
                return kInvalid;
            }
            grouped = true;
            inGroup = 0;
            at += separator;
        } else {
            break;
        }
    }
    const bool openGroup = grouped && inGroup != 3;
    if (openGroup) {
        if (at < size) {
            return kInvalid;  // only the group's digits can follow
        }
        // The smallest number it can become must fit.
        number.append(static_cast<std::size_t>(3 - inGroup), '0');
        const double least = QLocale::c().toDouble(QString::fromLatin1(number.c_str()));
        return least < minimum() || least > maximum() ? kInvalid : kIntermediate;
    }

    // The fraction, as many digits as the field shows.
    int fractionDigits = 0;
    bool point = false;
    if (const int separator = TokenAt(text, at, {decimal})) {
        if (decimals() == 0) {
            return kInvalid;
        }
        point = true;
        number += '.';
        at += separator;
        for (int d = digit(); d >= 0; d = digit()) {
            if (++fractionDigits > decimals()) {
                return kInvalid;
            }
            number += static_cast<char>('0' + d);
            if (!nonZero) {
                --magnitude;
                nonZero = d != 0;
            }
            ++at;
        }
    }
    const bool mantissa = integerDigits + fractionDigits > 0;

    // The exponent, in a field with decimals.
    bool exponent = false;
    int exponentDigits = 0;
    int exponentValue = 0;  // held at a bound far beyond any double's
    if (const int mark = TokenAt(text, at, {u"e", u"E", exponential})) {
        if (decimals() == 0 || !mantissa) {
            return kInvalid;
        }
        exponent = true;
        number += 'e';
        at += mark;
        const bool below = sign() < 0;
        if (below) {
            number += '-';
        }
        for (int d = digit(); d >= 0; d = digit()) {
            number += static_cast<char>('0' + d);
            exponentValue = std::min(exponentValue * 10 + d, 100000);
            ++exponentDigits;
            ++at;
        }
        exponentValue = below ? -exponentValue : exponentValue;
    }
    if (at < size) {
        return kInvalid;
    }
    if (!mantissa || (point && fractionDigits == 0) || (exponent && exponentDigits == 0)) {
        return kIntermediate;
    }

    bool ok = false;
    double value = QLocale::c().toDouble(QString::fromLatin1(number.c_str()), &ok);
    if (!ok) {
        // Beyond the doubles: too large a number is refused, one too small to
        // tell from 0 is 0.
        if (nonZero && magnitude + exponentValue > 0) {
            return kInvalid;
        }
        value = negative ? -0.0 : 0.0;
    }
    // As the spin box rounds a value to its decimals.
    value = QString::number(value, 'f', decimals()).toDouble();
    if (value < minimum() || value > maximum()) {
        return kInvalid;  // no more typing brings it back: every range holds 0
    }
    return {QValidator::Acceptable, value};
}

}  // namespace

// ---- _AnalogPane ----

_AnalogPane::_AnalogPane() {
    spinBox = new NumberField;
    if (auto* edit = spinBox->findChild<QLineEdit*>()) {
        // A refused key would otherwise leave no trace: say what a number is here.
        connect(edit, &QLineEdit::inputRejected, this, [this] {
            const QLocale locale = spinBox->locale();
            QString text;
            if (spinBox->decimals() > 0) {
                text = tr("Type a number such as %1 or %2.")
                           .arg(locale.toString(-1234.5, 'f', 1),
                                QStringLiteral("2") + QString(locale.decimalPoint()) +
                                    QStringLiteral("5e") + QString(locale.negativeSign()) +
                                    QStringLiteral("3"));
            } else {
                text = tr("Type a whole number from %1 to %2.")
                           .arg(locale.toString(static_cast<qlonglong>(spinBox->minimum())),
                                locale.toString(static_cast<qlonglong>(spinBox->maximum())));
            }
            ShowRefusal(spinBox, text);
        });
    }
    setLayout(CaptionedEditorLayout(spinBox));
}

QVariant _AnalogPane::GetValue() {
    if (static_cast<const NumberField*>(spinBox)->Edited()) {
        spinBox->interpretText();
    }
    return QVariant(spinBox->value());
}

void _AnalogPane::SetValue(const QVariant& value) {
    if (value.canConvert<double>()) {
        spinBox->setValue(value.toDouble());
        kept.clear();
    }
}

namespace {

// Equal, the sign of a zero included.
bool SameValue(double a, double b) {
    return a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace

void _AnalogPane::KeepStoredText(std::string text, double value) noexcept {
    if (SameValue(value, spinBox->value())) {
        kept.swap(text);
        keptValue = value;
    }
}

const std::string* _AnalogPane::KeptText() const {
    return kept.empty() || !SameValue(spinBox->value(), keptValue) ? nullptr : &kept;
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
    // The bare prefix reads as 0: shown so, as the field shows it once left.
    QString text = hexSpinBox->text();
    int position = 0;
    if (hexSpinBox->validate(text, position) != QValidator::Acceptable) {
        hexSpinBox->setValue(hexSpinBox->value());
    }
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
        ShowRefusal(valueEdit,
                    tr("The ANSI code page %1 has no such character.").arg(AnsiCodePage()));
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
        valueEdit->setReadOnly(false);
        valueEdit->setAccessibleDescription(QString());
    }
}

void _StringPane::ShowReadOnly(const QString& text) {
    valueEdit->setText(text);
    kept.clear();
    valueEdit->setReadOnly(true);
    valueEdit->setAccessibleDescription(
        tr("This data type has no editor: the stored text is kept as it is."));
}

void _StringPane::KeepStoredBytes(std::string bytes) noexcept {
    kept.swap(bytes);
}

const std::string* _StringPane::KeptBytes() const {
    // setText clears the modified flag; the user's edits set it.
    return kept.empty() || valueEdit->isModified() ? nullptr : &kept;
}

}  // namespace qv::variable::dialog::plugins
