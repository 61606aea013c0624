#include "dialog/plugins/initialvalue/HexSpinBox.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QSpinBox>
#include <QString>
#include <QTest>
#include <QWheelEvent>

#include <cstdint>
#include <functional>
#include <utility>

#include "support/QtApplication.h"

using qv::variable::dialog::plugins::HexSpinBox;

namespace {

// Shows what the toolkit keeps protected: the step flags and the line edit.
class ProbedHexSpinBox : public HexSpinBox {
  public:
    using HexSpinBox::lineEdit;
    using HexSpinBox::stepEnabled;
};

// Runs validate on a fresh box with the cursor at 1, and checks for every caller that the text
// comes back unaltered, since validate takes it by reference and could rewrite it. The cursor goes
// back to callers that ask for it.
QValidator::State Validate(const char* text, int* posAfter = nullptr) {
    const HexSpinBox box;
    QString input = QString::fromLatin1(text);
    int pos = 1;
    const QValidator::State state = box.validate(input, pos);
    EXPECT_EQ(input, QString::fromLatin1(text)) << "validate changed its input";
    if (posAfter != nullptr) {
        *posAfter = pos;
    }
    return state;
}

// Gives back the text as fixup leaves it, so a caller can compare it with what went in.
QString Fixup(const char* text) {
    const HexSpinBox box;
    QString input = QString::fromLatin1(text);
    box.fixup(input);
    return input;
}

TEST(HexSpinBoxTest, SetValueShowsEightLowerCaseDigitsAndReadsBack) {
    const struct {
        std::uint32_t value;
        const char* text;
    } cases[] = {
        {0, "0x00000000"},           {255, "0x000000ff"},         {0xFFFFFFFFU, "0xffffffff"},
        {0x1A2B3C4DU, "0x1a2b3c4d"}, {0x80000000U, "0x80000000"}, {1, "0x00000001"},
    };
    // One box serves all cases, so each value must fully replace the one before: 1 after
    // 0x80000000 has to show its leading zeros again.
    ProbedHexSpinBox box;
    for (const auto& c : cases) {
        box.setValue(c.value);
        EXPECT_EQ(box.text(), QString::fromLatin1(c.text));
        EXPECT_EQ(box.lineEdit()->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(box.value(), c.value) << c.text;
    }
}

TEST(HexSpinBoxTest, ValueReadsWhateverTheFieldShows) {
    ProbedHexSpinBox box;
    // Before any value is set the field is empty, not 0x00000000, and still reads as 0.
    EXPECT_TRUE(box.text().isEmpty());
    EXPECT_EQ(box.value(), 0U);
    const struct {
        const char* text;
        std::uint32_t value;
    } cases[] = {
        {"0x", 0},  {"0x1F", 31}, {"0xff", 255},
        {"0x0", 0}, {"0xzz", 0},  {"0x7fffffff", 0x7FFFFFFFU},
    };
    for (const auto& c : cases) {
        // Setting the line edit's text directly is not checked by the validator, which is how 0xzz
        // can get into the field at all. It reads as 0.
        box.lineEdit()->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(box.value(), c.value) << c.text;
    }
}

// Intermediate is what lets a user pause on the bare prefix: it may be typed on from but is not a
// finished value. The limit is on length, two characters of prefix and eight digits, not on the
// number's size.
TEST(HexSpinBoxTest, ValidateAcceptsThePrefixAndUpToEightDigits) {
    const struct {
        const char* text;
        QValidator::State state;
    } cases[] = {
        {"", QValidator::Invalid},
        {"0", QValidator::Invalid},
        {"x", QValidator::Invalid},
        {"0x", QValidator::Intermediate},
        {"0x1F", QValidator::Acceptable},
        {"0x1f", QValidator::Acceptable},
        {"0x0", QValidator::Acceptable},
        {"0xFFFFFFFF", QValidator::Acceptable},
        {"0xffffffff", QValidator::Acceptable},
        {"0x00000000", QValidator::Acceptable},
        {"0X1F", QValidator::Invalid},  // the prefix is case-sensitive
        {"0X", QValidator::Invalid},
        {"1F", QValidator::Invalid},
        {"00x1", QValidator::Invalid},
        {"0xG", QValidator::Invalid},
        {"0x1G", QValidator::Invalid},
        {"0x-1", QValidator::Invalid},
        {"0x 1", QValidator::Invalid},
        {"0x123456789", QValidator::Invalid},  // 11 characters, even though it is
        {"0x000000001", QValidator::Invalid},  // a 32-bit number
    };
    for (const auto& c : cases) {
        // Starts at a value the helper never passes to validate, so the check below also shows
        // that the position was handed back.
        int pos = -1;
        EXPECT_EQ(Validate(c.text, &pos), c.state) << '"' << c.text << '"';
        EXPECT_EQ(pos, 1) << "validate moved the cursor for " << c.text;
    }
}

// Only the bare prefix is completed; 0x5 is already acceptable and is not padded, and texts
// without the exact prefix are left alone.
TEST(HexSpinBoxTest, FixupCompletesTheBarePrefixOnly) {
    EXPECT_EQ(Fixup("0x"), QLatin1String("0x00000000"));
    for (const char* text : {"0x5", "", "0", "0X", "0x0", "x"}) {
        EXPECT_EQ(Fixup(text), QString::fromLatin1(text)) << text;
    }
}

TEST(HexSpinBoxTest, HasNoButtonsAndNoSteps) {
    ProbedHexSpinBox box;
    EXPECT_EQ(box.buttonSymbols(), QAbstractSpinBox::NoButtons);
    // Pins the enumerator's number as well as its name.
    EXPECT_EQ(static_cast<int>(box.buttonSymbols()), 2);
    EXPECT_EQ(box.stepEnabled(), QAbstractSpinBox::StepEnabled());
    box.setValue(0x10);
    // These calls reach the stepping code directly, without a key or wheel event, so empty step
    // flags alone would not be enough to keep the value.
    box.stepBy(1);
    box.stepBy(-1000);
    box.stepUp();
    box.stepDown();
    EXPECT_EQ(box.value(), 0x10U);
    EXPECT_EQ(box.text(), QLatin1String("0x00000010"));
}

// Every way of stepping a spin box from the keyboard and the mouse. Each one
// moves a plain spin box, so the events do reach a spin box's handlers.
TEST(HexSpinBoxTest, KeysAndTheWheelDoNotStep) {
    const struct {
        const char* name;
        std::function<void(QWidget*)> send;
    } inputs[] = {
        {"Up", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Up); }},
        {"Down", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Down); }},
        {"PageUp", [](QWidget* w) { QTest::keyClick(w, Qt::Key_PageUp); }},
        {"PageDown", [](QWidget* w) { QTest::keyClick(w, Qt::Key_PageDown); }},
        {"wheel up",
         [](QWidget* w) {
             // Qt counts wheel turns in eighths of a degree, so 120 is 15 degrees, one notch of a
             // usual wheel.
             QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(w, &wheel);
         }},
        {"wheel down",
         [](QWidget* w) {
             QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(w, &wheel);
         }},
    };
    HexSpinBox box;
    QSpinBox control;
    // The default range of a plain spin box is 0 to 99, and it starts at 0, where a step down
    // would be stopped. The wide range lets each input move it in any order.
    control.setRange(-1000, 1000);
    // 0x80 lies far from both ends of the range, so a step either way would show in the text.
    box.setValue(0x80);
    for (const auto& input : inputs) {
        const int before = control.value();
        input.send(&control);
        EXPECT_NE(control.value(), before) << input.name << " does not step a plain spin box";
        input.send(&box);
        EXPECT_EQ(box.text(), QLatin1String("0x00000080")) << input.name;
    }
}

// Typing goes through validate: the prefix cannot be removed and no ninth digit
// goes in; leaving the field on the bare prefix shows zero.
TEST(HexSpinBoxTest, TypingKeepsTheFieldValid) {
    ProbedHexSpinBox box;
    box.setValue(0);
    QTest::keyClick(&box, Qt::Key_End);
    // Eight presses remove the eight digits. The ninth, below, would leave a lone 0, which
    // validate calls Invalid, so the key has no effect.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(&box, Qt::Key_Backspace);
    }
    EXPECT_EQ(box.text(), QLatin1String("0x"));
    EXPECT_EQ(box.value(), 0U);
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.text(), QLatin1String("0x"));

    // Typed digits keep their case; only setValue writes them in lower case.
    QTest::keyClicks(&box, "fF");
    EXPECT_EQ(box.text(), QLatin1String("0xfF"));
    EXPECT_EQ(box.value(), 255U);
    // The g is refused and leaves 0xfF, so six more digits bring the text to ten characters and
    // the 7 would be the eleventh.
    QTest::keyClicks(&box, "g");
    QTest::keyClicks(&box, "123456");
    EXPECT_EQ(box.text(), QLatin1String("0xfF123456"));
    QTest::keyClicks(&box, "7");
    EXPECT_EQ(box.text(), QLatin1String("0xfF123456"));
    EXPECT_EQ(box.value(), 0xFF123456U);

    QTest::keyClick(&box, Qt::Key_Home);
    // Deleting the leading 0 would leave a text that begins with x, so this key is refused too.
    QTest::keyClick(&box, Qt::Key_Delete);
    EXPECT_EQ(box.text(), QLatin1String("0xfF123456"));

    box.lineEdit()->setText(QStringLiteral("0x"));
    // The event is sent by hand, so the test needs no shown or active window. The bare prefix is
    // only Intermediate, and leaving the field has it completed.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&box, &focusOut);
    EXPECT_EQ(box.text(), QLatin1String("0x00000000"));
}

// Casts by name work only with the fully qualified name; the short one gives null, as does a null
// name.
TEST(HexSpinBoxTest, MetaObjectCarriesTheQualifiedName) {
    HexSpinBox box;
    const char* name = "qv::variable::dialog::plugins::HexSpinBox";
    EXPECT_STREQ(box.metaObject()->className(), name);
    EXPECT_EQ(box.metaObject(), &HexSpinBox::staticMetaObject);
    EXPECT_EQ(HexSpinBox::staticMetaObject.superClass(), &QAbstractSpinBox::staticMetaObject);
    EXPECT_EQ(box.qt_metacast(nullptr), nullptr);
    EXPECT_EQ(box.qt_metacast(name), static_cast<void*>(&box));
    // The cast to the base comes before the one to void*, because a base part need not start at
    // the object's own address and void* comparisons see only addresses.
    EXPECT_EQ(box.qt_metacast("QAbstractSpinBox"),
              static_cast<void*>(static_cast<QAbstractSpinBox*>(&box)));
    EXPECT_EQ(box.qt_metacast("QWidget"), static_cast<void*>(static_cast<QWidget*>(&box)));
    EXPECT_EQ(box.qt_metacast("HexSpinBox"), nullptr);
    QObject* object = &box;
    EXPECT_EQ(qobject_cast<HexSpinBox*>(object), &box);
    // Nothing of its own for the meta-call: the inherited properties answer.
    EXPECT_EQ(box.metaObject()->propertyCount(),
              QAbstractSpinBox::staticMetaObject.propertyCount());
    // Equal counts mean the class adds no signals, slots or invokable methods to those of its
    // base.
    EXPECT_EQ(box.metaObject()->methodCount(), QAbstractSpinBox::staticMetaObject.methodCount());
    // Setting a property by name goes through the meta-call, so this shows that the call is passed
    // on to the base class.
    box.setProperty("readOnly", true);
    EXPECT_TRUE(box.isReadOnly());
}

// ---- focus ----

// Focus selects the digits alone: the validator refuses any key typed over
// the prefix, so what is typed replaces the digits and the prefix stays.
TEST(HexSpinBoxTest, FocusSelectsTheDigitsAndTypingReplacesThem) {
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"1234", "0x1234"},
        {"0x1234", "0x01234"},  // key by key: the second "x" is refused
        {"ab", "0xab"},
    };
    for (const Qt::FocusReason reason : {Qt::TabFocusReason, Qt::BacktabFocusReason}) {
        for (const auto& c : cases) {
            // A new box for each case, so that neither focus nor typed text carries over.
            ProbedHexSpinBox box;
            box.setValue(0xFF);
            QFocusEvent focusIn(QEvent::FocusIn, reason);
            QApplication::sendEvent(&box, &focusIn);
            EXPECT_EQ(box.lineEdit()->selectedText(), QLatin1String("000000ff"));
            QTest::keyClicks(&box, c.typed);
            EXPECT_EQ(box.text(), QLatin1String(c.shown)) << c.typed;
        }
    }
    // A focus that selects nothing keeps the cursor where it was.
    ProbedHexSpinBox box;
    box.setValue(0xFF);
    // Set after the value, since setting a value rewrites the text and may move the cursor.
    // Position 4 is neither end of the text, so a jump to either would show.
    box.lineEdit()->setCursorPosition(4);
    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(&box, &focusIn);
    EXPECT_FALSE(box.lineEdit()->hasSelectedText());
    EXPECT_EQ(box.lineEdit()->cursorPosition(), 4);
}

// What replaces or removes a selection that takes in the prefix works on the
// digits alone: the prefix stays, and the validator is not asked to take a
// text without it.
TEST(HexSpinBoxTest, ASelectionOverThePrefixIsReplacedInItsDigits) {
    const struct {
        int from;  // the selection, [from, to)
        int to;
        const char* keys;  // "\b": Backspace; "^V": paste "ab"; "^W": paste "0x12"
        const char* shown;
    } cases[] = {
        {0, 10, "ff", "0xff"},  // Ctrl+A
        {0, 10, "\b", "0x"},
        {0, 10, "^V", "0xab"},
        {0, 10, "^W", "0x12"},  // a whole pattern replaces the whole text
        {1, 4, "5", "0x50000ff"},
        {0, 1, "\b", "0x000000ff"},  // a key that removes nothing but the prefix: refused
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ProbedHexSpinBox box;
        box.setValue(0xFF);
        box.lineEdit()->setSelection(c.from, c.to - c.from);
        const std::string keys = c.keys;
        if (keys == "\b") {
            QTest::keyClick(&box, Qt::Key_Backspace);
        } else if (keys[0] == '^') {
            QGuiApplication::clipboard()->setText(QLatin1String(keys == "^V" ? "ab" : "0x12"));
            QTest::keySequence(&box, QKeySequence(QKeySequence::Paste));
        } else {
            QTest::keyClicks(&box, c.keys);
        }
        EXPECT_EQ(box.text().toStdString(), c.shown);
    }
}

// ---- what assistive tools read ----

// The shown pattern is the value, in the whole unsigned 32-bit range.
TEST(HexSpinBoxAccessibilityTest, ReportsTheShownValueAndTheRange) {
    ProbedHexSpinBox box;
    // Qt keeps and owns the interface, so the test does not delete it.
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->role(), QAccessible::SpinBox);
    QAccessibleValueInterface* value = field->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toULongLong(), 0U);
    // Read as a 64-bit number because the upper limit does not fit a signed 32-bit one.
    EXPECT_EQ(value->maximumValue().toULongLong(), 0xFFFFFFFFU);
    // 0x1F must stay last: the text checks after the loop work on its four characters.
    const struct {
        const char* text;
        std::uint32_t value;
    } cases[] = {{"0x000000ff", 255}, {"0xffffffff", 0xFFFFFFFFU}, {"0x", 0}, {"0x1F", 31}};
    for (const auto& c : cases) {
        box.lineEdit()->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(value->currentValue().toULongLong(), c.value) << c.text;
        EXPECT_EQ(field->text(QAccessible::Value), QLatin1String(c.text));
    }
    // The text as the field shows it, with the cursor and the selection.
    QAccessibleTextInterface* text = field->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 4);
    EXPECT_EQ(text->text(2, 4), QLatin1String("1F"));
    // The first argument is the index of the selection, and the end is exclusive: 2 to 4 covers
    // the two digits after the prefix.
    text->setSelection(0, 2, 4);
    EXPECT_EQ(box.lineEdit()->selectedText(), QLatin1String("1F"));
    // Both start outside the valid positions, so the comparison fails if the call leaves them
    // unwritten.
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(2, 4));
    EXPECT_EQ(text->selectionCount(), 1);
    // Moving the cursor drops the selection, as the count of 0 shows.
    text->setCursorPosition(3);
    EXPECT_EQ(text->cursorPosition(), 3);
    EXPECT_EQ(text->selectionCount(), 0);

    // A tool may set a value in range; others change nothing.
    value->setCurrentValue(QVariant(4660U));
    EXPECT_EQ(box.text(), QLatin1String("0x00001234"));
    // One more than the largest value. Cut to 32 bits it would be 0, and so would a text that is
    // no number, so an unchanged 0x00001234 shows that both were refused and not converted.
    value->setCurrentValue(QVariant(qulonglong(0x100000000ULL)));
    value->setCurrentValue(QVariant(QStringLiteral("many")));
    EXPECT_EQ(box.text(), QLatin1String("0x00001234"));
}

}  // namespace
