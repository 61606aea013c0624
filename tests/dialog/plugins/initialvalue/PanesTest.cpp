/*
 * Tests the four editor panes for an initial value (number, bit array, Boolean, string) as real
 * widgets, each driven through its ConfigureForType, SetValue and GetValue or through key events
 * sent to its editor. The cases move from what the panes share (the _Pane interface, meta-objects,
 * layouts, translated captions, accessible names) to what each one accepts, rounds, refuses or
 * ignores. A number pane has to be configured for a type code before a value is set, because the
 * range and decimals in force decide what the value becomes. The translator and the tooltip are
 * state of the whole application, so the tests that touch them install and remove, or hide and
 * restore, them around their own checks.
 */
#include "dialog/plugins/initialvalue/Panes.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMargins>
#include <QPalette>
#include <QPoint>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTest>
#include <QToolTip>
#include <QString>
#include <QTranslator>
#include <QVBoxLayout>
#include <QVariant>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "dialog/plugins/initialvalue/HexSpinBox.h"
#include "dialog/plugins/initialvalue/HostInterfaces.h"
#include "dialog/plugins/initialvalue/Page.h"
#include "support/QtApplication.h"
#include "support/VirtualSlot.h"

using qv::variable::dialog::FindDataType;
using qv::variable::dialog::plugins::_AnalogPane;
using qv::variable::dialog::plugins::_BitArrayPane;
using qv::variable::dialog::plugins::_BooleanPane;
using qv::variable::dialog::plugins::_Pane;
using qv::variable::dialog::plugins::_StringPane;
namespace dialog = qv::variable::dialog;

namespace {

// Both limits are written out as literals, so the set-up table below does not depend on
// numeric_limits; ConfigureForTypeSetsDecimalsStepAndRange checks that the two agree exactly.
constexpr double kFloatMax = 3.4028234663852886e+38;
constexpr double kDoubleMax = 1.7976931348623157e+308;

// ---- the interface ----

TEST(PaneInterfaceTest, TwoSlotsAndNoData) {
    // The slot numbers pin the order in which the interface declares its virtual functions.
    // Swapping the two declarations, or putting a new virtual function before them, would move a
    // slot and fail here.
    EXPECT_EQ(qv::test::SlotOf(&_Pane::GetValue), 0);
    EXPECT_EQ(qv::test::SlotOf(&_Pane::SetValue), 1);
    // One pointer's size leaves room for the virtual table pointer and nothing else, so a data
    // member added to _Pane stops the build.
    static_assert(sizeof(_Pane) == sizeof(void*));
    static_assert(!std::has_virtual_destructor_v<_Pane>);
    // With no accessible destructor, a delete through a _Pane pointer does not compile. That
    // matters because the destructor is not virtual either: such a delete could not reach the
    // widget part.
    static_assert(!std::is_destructible_v<_Pane>, "the page never deletes through _Pane");
}

// ---- meta-objects and run-time conversion ----

template <class Pane>
void ExpectMetaObject(const char* name) {
    // One object is looked at through its two bases. The casts below are then compared with these
    // pointers, which the compiler has already adjusted.
    Pane pane;
    QWidget* widget = &pane;
    _Pane* part = &pane;
    SCOPED_TRACE(name);
    EXPECT_STREQ(pane.metaObject()->className(), name);
    EXPECT_EQ(pane.metaObject(), &Pane::staticMetaObject);
    EXPECT_EQ(Pane::staticMetaObject.superClass(), &QWidget::staticMetaObject);
    // methodCount and propertyCount include what is inherited, so equal counts mean that the pane
    // adds no signal, slot, invokable method or property of its own to QWidget.
    EXPECT_EQ(Pane::staticMetaObject.methodCount(), QWidget::staticMetaObject.methodCount());
    EXPECT_EQ(Pane::staticMetaObject.propertyCount(), QWidget::staticMetaObject.propertyCount());

    EXPECT_EQ(pane.qt_metacast(nullptr), nullptr);
    EXPECT_EQ(pane.qt_metacast(name), static_cast<void*>(&pane));
    // The _Pane part sits after the widget: the answer is adjusted.
    EXPECT_EQ(pane.qt_metacast("_Pane"), static_cast<void*>(part));
    // If both parts shared one address, a metacast that forgot to adjust the pointer would still
    // pass the check above. This line makes sure that the two differ.
    EXPECT_NE(static_cast<void*>(part), static_cast<void*>(widget));
    EXPECT_EQ(pane.qt_metacast("QWidget"), static_cast<void*>(widget));
    EXPECT_EQ(pane.qt_metacast("QObject"), static_cast<void*>(static_cast<QObject*>(&pane)));
    // The interface is known to the metacast by its bare name only; the qualified spelling gets
    // null, and so does the name of an unrelated class in the same namespace.
    EXPECT_EQ(pane.qt_metacast("qv::variable::dialog::plugins::_Pane"), nullptr);
    EXPECT_EQ(pane.qt_metacast("qv::variable::dialog::plugins::HexSpinBox"), nullptr);
    EXPECT_EQ(pane.qt_metacast(""), nullptr);

    // The page's conversions from the stacked widget's widget.
    EXPECT_EQ(dynamic_cast<_Pane*>(widget), part);
    EXPECT_EQ(dynamic_cast<Pane*>(widget), &pane);
    EXPECT_EQ(qobject_cast<Pane*>(static_cast<QObject*>(widget)), &pane);
    // Of the four panes just the number pane may answer a cast to _AnalogPane. For the other three
    // the cast has to give null, so code can use it to tell the number pane apart.
    EXPECT_EQ(dynamic_cast<_AnalogPane*>(widget) != nullptr, (std::is_same_v<Pane, _AnalogPane>));
}

// The template runs once for each pane class. The expected strings carry the full namespace, since
// qt_metacast compares names as text and a shortened one would find nothing.
TEST(PaneMetaObjectTest, QualifiedNamesAndCasts) {
    ExpectMetaObject<_AnalogPane>("qv::variable::dialog::plugins::_AnalogPane");
    ExpectMetaObject<_BitArrayPane>("qv::variable::dialog::plugins::_BitArrayPane");
    ExpectMetaObject<_BooleanPane>("qv::variable::dialog::plugins::_BooleanPane");
    ExpectMetaObject<_StringPane>("qv::variable::dialog::plugins::_StringPane");
}

// ---- layouts ----

// The caption over the editor, held at the top of the pane.
void ExpectCaptionedEditor(QWidget& pane, QWidget* editor) {
    // A failed ASSERT leaves this helper but not the test that called it, so the remaining panes
    // are still checked.
    ASSERT_NE(editor, nullptr);
    auto* outer = qobject_cast<QVBoxLayout*>(pane.layout());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->contentsMargins(), QMargins(0, 0, 0, 0));
    // The outer layout holds two items: the nested column with caption and editor, then a spacer.
    ASSERT_EQ(outer->count(), 2);
    auto* column = qobject_cast<QVBoxLayout*>(outer->itemAt(0)->layout());
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(outer->stretch(0), 0);
    ASSERT_NE(outer->itemAt(1)->spacerItem(), nullptr);
    // Both stretch factors are 0, so it is the spacer's expanding direction that lets it take the
    // spare height. A fixed spacer would let the column spread out in a tall pane.
    EXPECT_TRUE(outer->itemAt(1)->expandingDirections() & Qt::Vertical);
    EXPECT_EQ(outer->stretch(1), 0);

    EXPECT_EQ(column->spacing(), 0);
    ASSERT_EQ(column->count(), 2);
    auto* caption = qobject_cast<QLabel*>(column->itemAt(0)->widget());
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QLatin1String("Initial Value"));
    EXPECT_EQ(column->itemAt(1)->widget(), editor);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(column->stretch(i), 0);
        // An empty alignment lets the widget fill its cell, so the editor grows with the pane's
        // width. An alignment flag would hold it at its size hint.
        EXPECT_EQ(column->itemAt(i)->alignment(), Qt::Alignment());
    }
    EXPECT_EQ(caption->parentWidget(), &pane);
    EXPECT_EQ(editor->parentWidget(), &pane);

    // In a tall pane the two sit at the top, the editor right below the caption.
    pane.resize(300, 600);
    // The pane is not shown, so no event would lay it out in time; activate() applies the layout
    // at once, and the geometries read below belong to the new size.
    outer->activate();
    EXPECT_EQ(caption->geometry().top(), 0);
    // QRect::bottom() is the last row inside the rectangle, top + height - 1. A caption 16 pixels
    // high at top 0 has its bottom at 15, and the editor has to start at 16.
    EXPECT_EQ(editor->geometry().top(), caption->geometry().bottom() + 1);
    // The bound is loose so that it holds for differing font heights, yet an editor that is
    // centred or stretched in the 600 pixels would go past it.
    EXPECT_LT(editor->geometry().bottom(), 200);
}

// The three panes with a single editor share one layout contract, so one helper checks them all.
// What belongs to one editor alone, such as the missing arrow buttons or the text length, is
// checked next to its call.
TEST(PaneLayoutTest, CaptionOverTheEditor) {
    _AnalogPane analog;
    ExpectCaptionedEditor(analog, analog.spinBox);
    _BitArrayPane bitArray;
    ExpectCaptionedEditor(bitArray, bitArray.hexSpinBox);
    EXPECT_EQ(bitArray.hexSpinBox->buttonSymbols(), QAbstractSpinBox::NoButtons);
    _StringPane string;
    ExpectCaptionedEditor(string, string.valueEdit);
    // QLineEdit starts with a limit of 32767 characters and cuts longer texts without notice, so
    // the limit has to be raised explicitly for a long stored value to survive being shown.
    EXPECT_EQ(string.valueEdit->maxLength(), std::numeric_limits<int>::max());  // never cuts a text
}

// This pane differs from the captioned ones: the caption is the group box's title, and the group
// is kept at the top by its alignment instead of by a spacer.
TEST(PaneLayoutTest, BooleanButtonsInAGroupAtTheTop) {
    _BooleanPane pane;
    auto* outer = qobject_cast<QVBoxLayout*>(pane.layout());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->contentsMargins(), QMargins(0, 0, 0, 0));
    ASSERT_EQ(outer->count(), 1);
    auto* group = qobject_cast<QGroupBox*>(outer->itemAt(0)->widget());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(outer->itemAt(0)->alignment(), Qt::AlignTop);
    EXPECT_EQ(outer->stretch(0), 0);
    EXPECT_EQ(group->title(), QLatin1String("Initial Value"));

    auto* buttons = qobject_cast<QVBoxLayout*>(group->layout());
    ASSERT_NE(buttons, nullptr);
    ASSERT_EQ(buttons->count(), 2);
    EXPECT_EQ(buttons->itemAt(0)->widget(), pane.trueButton);
    EXPECT_EQ(buttons->itemAt(1)->widget(), pane.falseButton);
    EXPECT_EQ(pane.trueButton->text(), QLatin1String("True"));
    EXPECT_EQ(pane.falseButton->text(), QLatin1String("False"));
    for (QRadioButton* button : {pane.trueButton, pane.falseButton}) {
        // Qt makes auto-exclusive radio buttons exclude each other only among children of the same
        // parent, so the shared parent matters as much as the flag checked next.
        EXPECT_EQ(button->parentWidget(), group);
        EXPECT_TRUE(button->autoExclusive());
        // A new pane has neither button on. It is a state of its own, which GetValue reads as
        // false, and the first SetValue ends it.
        EXPECT_FALSE(button->isChecked());
    }

    // Top alignment keeps the group at its own height in a tall pane.
    pane.resize(300, 600);
    outer->activate();
    EXPECT_EQ(group->geometry().top(), 0);
    // Without the top alignment the group would be stretched over the whole 600 pixels; staying
    // under half of that shows that it keeps its own height.
    EXPECT_LT(group->geometry().height(), 300);
}

// ---- translation ----

// Translates the captions in the contexts where the panes look them up, and
// nothing anywhere else.
class ContextTranslator : public QTranslator {
  public:
    // A QTranslator with no file loaded calls itself empty, and installTranslator then reports
    // failure. This one answers from code, so it has to say that it has content.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override {
        // Wrapped in QByteArray, the two names are compared by content; comparing the raw pointers
        // would compare addresses.
        const QByteArray where(context);
        const QByteArray what(sourceText);
        // The same source text gets a different translation in each context: "Anfangswert" for the
        // captioned panes, "Startwert" for the Boolean one. A pane that looks its caption up in
        // the wrong context therefore shows the wrong word instead of passing by chance.
        if (where == "QObject" && what == "Initial Value") {
            return QStringLiteral("Anfangswert");
        }
        if (where == "qv::variable::dialog::plugins::_BooleanPane") {
            if (what == "Initial Value") {
                return QStringLiteral("Startwert");
            }
            if (what == "True") {
                return QStringLiteral("Wahr");
            }
            if (what == "False") {
                return QStringLiteral("Falsch");
            }
        }
        // A null string tells Qt that this translator has no answer, and the lookup falls back to
        // the source text. That keeps every other text in the application unchanged.
        return QString();
    }
};

// Installs the translator for the lifetime of the object. It has to be declared before the panes
// of a test, so that it is in place while their captions are looked up, and is then removed after
// they are gone.
class ScopedTranslator {
  public:
    ScopedTranslator() { QCoreApplication::installTranslator(&translator); }
    // The destructor's body runs before the members are destroyed, so the application lets go of
    // the translator while it still exists.
    ~ScopedTranslator() { QCoreApplication::removeTranslator(&translator); }

  private:
    ContextTranslator translator;
};

TEST(PaneTranslationTest, CaptionsAreLookedUpInTheirContexts) {
    const ScopedTranslator german;
    _AnalogPane analog;
    _BitArrayPane bitArray;
    _StringPane string;
    // A braced list needs one common element type, and three different pane classes do not give
    // one; hence the casts to QWidget.
    for (QWidget* pane : {static_cast<QWidget*>(&analog), static_cast<QWidget*>(&bitArray),
                          static_cast<QWidget*>(&string)}) {
        const auto* caption = pane->findChild<QLabel*>();
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), QLatin1String("Anfangswert")) << pane->metaObject()->className();
    }
    _BooleanPane boolean;
    const auto* group = boolean.findChild<QGroupBox*>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), QLatin1String("Startwert"));
    EXPECT_EQ(boolean.trueButton->text(), QLatin1String("Wahr"));
    EXPECT_EQ(boolean.falseButton->text(), QLatin1String("Falsch"));
}

// ---- what assistive tools read ----

// Each editor is named by its caption, in the caption's language, and the
// caption says it labels the editor.
TEST(PaneAccessibilityTest, CaptionsNameTheirEditors) {
    for (const bool translated : {false, true}) {
        // The optional sits outside the panes' declarations and inside the loop: it is filled
        // before they are built, destroyed after them, and empty again for the next pass, so no
        // translation leaks from one pass into another.
        std::optional<ScopedTranslator> german;
        if (translated) {
            german.emplace();
        }
        const QString caption = QLatin1String(translated ? "Anfangswert" : "Initial Value");
        _AnalogPane analog;
        _BitArrayPane bitArray;
        _StringPane string;
        const struct {
            QWidget* editor;
            QAccessible::Role role;
        } editors[] = {{analog.spinBox, QAccessible::SpinBox},
                       {bitArray.hexSpinBox, QAccessible::SpinBox},
                       {string.valueEdit, QAccessible::EditableText}};
        for (const auto& e : editors) {
            SCOPED_TRACE(e.editor->metaObject()->className());
            QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(e.editor);
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->role(), e.role);
            EXPECT_EQ(editor->text(QAccessible::Name), caption);
            // Asked of the editor, the Label relation returns the objects that label it. Exactly
            // one is expected, and it has to be the pane's own QLabel, so a screen reader finds
            // the link from the editor's side.
            const auto labels = editor->relations(QAccessible::Label);
            ASSERT_EQ(labels.size(), 1);
            EXPECT_EQ(labels.at(0).first->object(), e.editor->parentWidget()->findChild<QLabel*>());
            EXPECT_EQ(labels.at(0).first->text(QAccessible::Name), caption);
        }
    }
}

TEST(PaneAccessibilityTest, BooleanButtonsKeepTheirNamesInTheNamedGroup) {
    const ScopedTranslator german;
    _BooleanPane pane;
    for (QRadioButton* button : {pane.trueButton, pane.falseButton}) {
        QAccessibleInterface* radio = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(radio, nullptr);
        EXPECT_EQ(radio->role(), QAccessible::RadioButton);
        // Each button keeps its own text as its name; the group's title reaches assistive tools
        // through the parent interface below and must not replace it.
        EXPECT_EQ(radio->text(QAccessible::Name), button->text());
        QAccessibleInterface* group = radio->parent();
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->role(), QAccessible::Grouping);
        EXPECT_EQ(group->text(QAccessible::Name), QLatin1String("Startwert"));
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(pane.falseButton)->text(QAccessible::Name),
              QLatin1String("Falsch"));
}

// Hides the tool tip at once: the toolkit's own hiding waits a moment, and a
// tip of an earlier case would still be shown.
void HideToolTip() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // QTipLabel is private to Qt and has no public header, so the window can be recognised
        // only by its class name.
        if (window->inherits("QTipLabel")) {
            window->hide();
        }
    }
}

// ---- the analog pane ----

// The set-up of each number type code.
struct NumberSetUp {
    // The type code handed to FindDataType; the other fields are what the spin box has to report
    // after ConfigureForType for that code.
    std::int32_t code;
    int decimals;
    double step;
    double minimum;
    double maximum;
};
// Codes 0 and 1 are the fractional types, with 8 decimals and steps of 0.1; codes 2 to 9 take
// whole steps within integer ranges, such as -128 to 127 for code 2. Codes 6 and 8 share one
// set-up, as do 7 and 9, so a change between those leaves every number here as it was.
const NumberSetUp kNumberSetUps[] = {
    {0, 8, 0.1, -kFloatMax, kFloatMax},
    {1, 8, 0.1, -kDoubleMax, kDoubleMax},
    {2, 0, 1.0, -128.0, 127.0},
    {3, 0, 1.0, 0.0, 255.0},
    {4, 0, 1.0, -32768.0, 32767.0},
    {5, 0, 1.0, 0.0, 65535.0},
    {6, 0, 1.0, -2147483648.0, 2147483647.0},
    {7, 0, 1.0, 0.0, 4294967295.0},
    {8, 0, 1.0, -2147483648.0, 2147483647.0},
    {9, 0, 1.0, 0.0, 4294967295.0},
};

// The doubles are compared exactly, which is right here: the limits and steps are set, not
// calculated, and rounding them to the decimals in force must leave them unchanged.
void ExpectSetUpFor(const _AnalogPane& pane, const NumberSetUp& c) {
    EXPECT_EQ(pane.spinBox->decimals(), c.decimals) << c.code;
    EXPECT_EQ(pane.spinBox->singleStep(), c.step) << c.code;
    EXPECT_EQ(pane.spinBox->minimum(), c.minimum) << c.code;
    EXPECT_EQ(pane.spinBox->maximum(), c.maximum) << c.code;
}

TEST(AnalogPaneTest, ConfigureForTypeSetsDecimalsStepAndRange) {
    // One pane goes through all codes in turn, so a setting left over from the code before shows
    // up as a mismatch.
    _AnalogPane pane;
    for (const auto& c : kNumberSetUps) {
        pane.ConfigureForType(FindDataType(c.code));
        ExpectSetUpFor(pane, c);
    }
    EXPECT_EQ(kFloatMax, static_cast<double>(std::numeric_limits<float>::max()));
    EXPECT_EQ(kDoubleMax, std::numeric_limits<double>::max());
}

// The spin box is set up only when the code changes: from every number type
// to every other and back, and through a code without a number type, each
// shows its own set-up and rounds and clamps the value by it.
TEST(AnalogPaneTest, EveryChangeOfTypeCodeSetsUpAgain) {
    // Ten codes against ten give 100 pairs, each with a new pane. The pairs with equal codes are
    // included, where the second call changes nothing and the set-up still has to be right.
    for (const auto& first : kNumberSetUps) {
        for (const auto& second : kNumberSetUps) {
            SCOPED_TRACE(std::to_string(first.code) + " to " + std::to_string(second.code));
            _AnalogPane pane;
            pane.ConfigureForType(FindDataType(first.code));
            pane.ConfigureForType(FindDataType(second.code));
            ExpectSetUpFor(pane, second);
            pane.ConfigureForType(FindDataType(first.code));
            ExpectSetUpFor(pane, first);
            // The largest double lies at or above every maximum in the table, so the value read
            // back is the maximum itself: 255 for code 3, kFloatMax for code 0.
            pane.SetValue(QVariant(kDoubleMax));
            EXPECT_EQ(pane.GetValue().toDouble(), first.maximum);
            pane.SetValue(QVariant(-0.75));
            // -0.75 separates the three kinds of set-up. With 8 decimals it stays as it is, a
            // signed whole type rounds it to -1, and an unsigned one ends at its minimum, 0.
            EXPECT_EQ(pane.spinBox->text(), first.decimals == 8   ? QStringLiteral("-0.75000000")
                                            : first.minimum < 0.0 ? QStringLiteral("-1")
                                                                  : QStringLiteral("0"));
            // The Boolean code takes the decimals away but keeps the range. Coming back to code 1,
            // the pane has to restore the 8 decimals, so it must not treat the return as an
            // unchanged number type.
            pane.ConfigureForType(FindDataType(dialog::kTypeBoolean));
            pane.ConfigureForType(FindDataType(first.code));
            ExpectSetUpFor(pane, first);
        }
    }
}

// A code without a number type sets no range of its own, so what is seen depends on the code
// configured before it. Each such code is tried after two different ones to show that the range is
// really carried over.
TEST(AnalogPaneTest, OtherCodesTakeWholeStepsAndKeepTheRange) {
    _AnalogPane pane;
    // The list mixes codes other tests use for real types with -1 and the two ends of the 32-bit
    // range, so a lookup that indexed a table by the code without checking it would fail here.
    for (const std::int32_t other :
         {10, 11, 12, 13, 14, -1, std::numeric_limits<std::int32_t>::min(),
          std::numeric_limits<std::int32_t>::max()}) {
        pane.ConfigureForType(FindDataType(dialog::kTypeInt16));
        pane.ConfigureForType(FindDataType(other));
        EXPECT_EQ(pane.spinBox->decimals(), 0) << other;
        EXPECT_EQ(pane.spinBox->singleStep(), 1.0) << other;
        EXPECT_EQ(pane.spinBox->minimum(), -32768.0) << other;
        EXPECT_EQ(pane.spinBox->maximum(), 32767.0) << other;
        // After a fractional type the change is visible: the decimals drop from 8 to 0 and the
        // step goes from 0.1 to 1, while the maximum stays the largest double.
        pane.ConfigureForType(FindDataType(dialog::kTypeFloat64));
        pane.ConfigureForType(FindDataType(other));
        EXPECT_EQ(pane.spinBox->decimals(), 0) << other;
        EXPECT_EQ(pane.spinBox->singleStep(), 1.0) << other;
        EXPECT_EQ(pane.spinBox->maximum(), kDoubleMax) << other;
    }
}

TEST(AnalogPaneTest, ValuesAreRoundedAndClampedForTheType) {
    // Each row gives a value, what the field holds afterwards and the text it shows. For code 2,
    // 3.7 rounds to 4 and 300 is held at 127; for code 1, 0.123456789 rounds at the eighth decimal
    // to 0.12345679. A null text leaves the shown text unchecked, as for 1e39, which is held at
    // kFloatMax.
    const struct {
        std::int32_t code;
        double given;
        double shown;
        const char* text;
    } cases[] = {
        {2, 300.0, 127.0, "127"},
        {2, -300.0, -128.0, "-128"},
        {2, 3.7, 4.0, "4"},
        {1, -5.0, -5.0, "-5.00000000"},
        {1, 0.123456789, 0.12345679, "0.12345679"},
        {0, -1.0, -1.0, "-1.00000000"},
        {0, 1e39, kFloatMax, nullptr},
        {3, -1.0, 0.0, "0"},
        {5, 70000.0, 65535.0, "65535"},
        {6, -3e9, -2147483648.0, "-2147483648"},
        {7, 4294967295.0, 4294967295.0, "4294967295"},
        {9, 1e10, 4294967295.0, "4294967295"},
    };
    _AnalogPane pane;
    for (const auto& c : cases) {
        // The type has to come before the value: SetValue rounds and clamps by the set-up in
        // force, which is still that of the previous row.
        pane.ConfigureForType(FindDataType(c.code));
        pane.SetValue(QVariant(c.given));
        const QVariant value = pane.GetValue();
        // Whole-number types give back a double as well, so a caller cannot tell the type from the
        // variant. A double holds every 32-bit integer exactly, so 4294967295 comes back
        // unchanged.
        EXPECT_EQ(value.userType(), static_cast<int>(QMetaType::Double));
        EXPECT_EQ(value.toDouble(), c.shown) << c.code << " " << c.given;
        if (c.text != nullptr) {
            EXPECT_EQ(pane.spinBox->text(), QLatin1String(c.text)) << c.code << " " << c.given;
        }
    }
}

TEST(AnalogPaneTest, SetValueTakesWhatConvertsToDouble) {
    _AnalogPane pane;
    pane.ConfigureForType(FindDataType(dialog::kTypeFloat64));
    pane.SetValue(QVariant(2.5));
    EXPECT_EQ(pane.GetValue().toDouble(), 2.5);
    pane.SetValue(QVariant(7));
    EXPECT_EQ(pane.GetValue().toDouble(), 7.0);
    // QVariant reads a string as a number in the C locale, with a point for the decimals, whatever
    // locale the field uses for typing.
    pane.SetValue(QVariant(QStringLiteral("-1.25")));
    EXPECT_EQ(pane.GetValue().toDouble(), -1.25);
    pane.SetValue(QVariant(true));
    EXPECT_EQ(pane.GetValue().toDouble(), 1.0);
    // Neither an invalid variant nor a point converts to double, so the field keeps the 1.0 set
    // just before. Were the failed conversion's 0 used, the check would show it.
    for (const QVariant& ignored : {QVariant(), QVariant(QPoint(1, 2))}) {
        pane.SetValue(ignored);
        EXPECT_EQ(pane.GetValue().toDouble(), 1.0) << ignored.typeName();
    }
}

// Numbers as the field's locale writes them, typed as one input (a paste, say)
// or key by key alike. A text that is not yet a number stays as typed and,
// once the field is read, goes back to the value the field last held: key by
// key that is the value of the text before the key that made it no number.
TEST(AnalogPaneTest, NumbersAreReadAsTheLocaleWritesThem) {
    // 1.5 is the value before.
    const struct {
        // Typed key by key, "3,25" in English passes through "3", which is a number, so reading
        // the field gives 3. Sent at once, it is never a number on the way, and the field goes
        // back to 1.5. A lone "-" gives 1.5 both ways, since no key on the way makes a number.
        QLocale::Language language;
        const char* typed;
        double atOnce;
        double keyByKey;
    } cases[] = {
        {QLocale::C, "3.25", 3.25, 3.25},
        {QLocale::C, "1,000", 1000.0, 1000.0},
        {QLocale::English, "3,25", 1.5, 3.0},  // "3,250" would be a number
        {QLocale::English, "1,234.5", 1234.5, 1234.5},
        {QLocale::English, "-12.5", -12.5, -12.5},
        {QLocale::English, "1e10", 1e10, 1e10},
        {QLocale::English, "1e", 1.5, 1.0},
        {QLocale::German, "3,25", 3.25, 3.25},
        {QLocale::German, "3.25", 1.5, 3.0},
        {QLocale::German, "1.234,5", 1234.5, 1234.5},
        {QLocale::German, "2,5E-3", 0.0025, 0.0025},
        {QLocale::German, "-", 1.5, 1.5},
    };
    for (const bool keyByKey : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + " in " +
                         QLocale::languageToString(c.language).toStdString() +
                         (keyByKey ? ", key by key" : ", at once"));
            _AnalogPane pane;
            pane.ConfigureForType(FindDataType(dialog::kTypeFloat64));
            // The locale is set before the value, so 1.5 is already written the locale's way when
            // the typing starts.
            pane.spinBox->setLocale(QLocale(c.language, QLocale::AnyCountry));
            pane.SetValue(QVariant(1.5));
            // With everything selected, the first input replaces the old text instead of being
            // added to it.
            pane.spinBox->selectAll();
            if (keyByKey) {
                QTest::keyClicks(pane.spinBox, QString::fromLatin1(c.typed));
            } else {
                // One key event carrying the whole text reaches the field as a single insertion,
                // as a paste does; keyClicks sends one event for each character.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(c.typed));
                QCoreApplication::sendEvent(pane.spinBox, &press);
            }
            // This has to be checked before GetValue, because reading the field replaces an
            // unfinished text with the text of the value it falls back to.
            EXPECT_EQ(pane.spinBox->text(), QString::fromLatin1(c.typed)) << "not shown as typed";
            const double value = keyByKey ? c.keyByKey : c.atOnce;
            EXPECT_EQ(pane.GetValue().toDouble(), value);
            // Here the text is checked again after the reading: it has to be the field's own
            // spelling of the value, so "1e" in English now shows the text for 1.
            EXPECT_EQ(pane.spinBox->text(), pane.spinBox->textFromValue(value))
                << "shows other than it holds";
        }
    }
}

// A refused key says at the field what a number is there: in a field with
// decimals by example, in a whole-number field by its range.
TEST(AnalogPaneTest, ARefusedKeySaysWhatANumberIsHere) {
    // The shown text is what is left once the refused key is dropped: "3x" leaves "3". The message
    // follows both the type and the locale, so the same kind of example is written with a comma
    // for decimals in German and with a point in English.
    const struct {
        QLocale::Language language;
        std::int32_t code;
        const char* typed;
        const char* shown;
        const char* told;  // null: nothing refused
    } cases[] = {
        {QLocale::English, dialog::kTypeFloat64, "3x", "3",
         "Type a number such as -1,234.5 or 2.5e-3."},
        {QLocale::German, dialog::kTypeFloat64, "3,5,", "3,5",
         "Type a number such as -1.234,5 or 2,5e-3."},
        {QLocale::English, dialog::kTypeUInt8, "-", "", "Type a whole number from 0 to 255."},
        {QLocale::English, dialog::kTypeUInt32, "1.", "1",
         "Type a whole number from 0 to 4,294,967,295."},
        {QLocale::German, dialog::kTypeInt16, "1e", "1",
         "Type a whole number from -32.768 to 32.767."},
        {QLocale::English, dialog::kTypeFloat64, "1,234.5e-3", "1,234.5e-3", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        _AnalogPane pane;
        pane.show();
        pane.ConfigureForType(FindDataType(c.code));
        // The locale changes after the type has been configured, so a message prepared during
        // ConfigureForType would have the wrong separators.
        pane.spinBox->setLocale(QLocale(c.language, QLocale::AnyCountry));
        // The field starts with a value in it; once cleared, the typed keys are its whole text and
        // the shown column can be compared directly.
        pane.spinBox->clear();
        HideToolTip();
        QTest::keyClicks(pane.spinBox, QString::fromLatin1(c.typed));
        EXPECT_EQ(pane.spinBox->text(), QLatin1String(c.shown));
        // Checked both ways: a refusal has to show the tip, and the last row, a complete number
        // with an exponent, must not.
        EXPECT_EQ(QToolTip::isVisible(), c.told != nullptr);
        if (c.told != nullptr) {
            EXPECT_EQ(QToolTip::text().toStdString(), c.told);
        }
    }
}

// The tooltip that tells of a refused key has the platform's tooltip colours
// in every state, whatever its label would otherwise take.
TEST(AnalogPaneTest, ARefusalIsToldInTheTooltipsColours) {
    // The tooltip palette belongs to the application, so the old one is kept here and put back at
    // the end for the tests that follow.
    const QPalette before = QToolTip::palette();
    QPalette platform = before;
    // Setting a colour without naming a group sets it for all three groups. The two colours differ
    // from each other, so swapping base and text would be noticed.
    platform.setColor(QPalette::ToolTipBase, QColor(1, 2, 3));
    platform.setColor(QPalette::ToolTipText, QColor(4, 5, 6));
    QToolTip::setPalette(platform);
    _AnalogPane pane;
    pane.show();
    pane.ConfigureForType(FindDataType(dialog::kTypeFloat64));
    for (const char* typed : {"x", "y"}) {  // a tooltip shown, then one shown again
        // Neither letter can be part of a number here, so each pass causes a refusal. The second
        // pass meets a label whose palette was changed at the end of the first, so colours applied
        // only when the label is created would fail.
        QTest::keyClicks(pane.spinBox, QLatin1String(typed));
        QWidget* tip = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->inherits("QTipLabel") && window->isVisible()) {
                tip = window;
            }
        }
        ASSERT_NE(tip, nullptr);
        // QPalette keeps separate colours for active, inactive and disabled widgets, so a fix of
        // the active group alone would not be enough for a tip in another state.
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            EXPECT_EQ(tip->palette().color(group, QPalette::ToolTipBase), QColor(1, 2, 3)) << group;
            EXPECT_EQ(tip->palette().color(group, QPalette::ToolTipText), QColor(4, 5, 6)) << group;
        }
        // The label itself changes the tooltip's colours, as a style may.
        tip->setPalette(before);
    }
    HideToolTip();
    QToolTip::setPalette(before);
}

// The number field's sizes, kept for each range, are the spin box's own for
// that range, font and locale.
TEST(AnalogPaneTest, TheFieldsSizesAreTheSpinBoxsOwn) {
    // Builds the reference: an ordinary spin box with the pane's font, locale, decimals and range,
    // asked for its sizes directly. The decimals go in before the range, since setRange rounds its
    // bounds to the decimals in force.
    const auto plain = [](const _AnalogPane& pane) {
        QDoubleSpinBox box;
        box.setFont(pane.spinBox->font());
        box.setLocale(pane.spinBox->locale());
        box.setDecimals(pane.spinBox->decimals());
        box.setRange(pane.spinBox->minimum(), pane.spinBox->maximum());
        return std::make_pair(box.sizeHint(), box.minimumSizeHint());
    };
    _AnalogPane pane;
    // Code 1 comes twice, so the second visit can be answered from sizes already kept. Code 0
    // follows it with the same decimals but another range, so sizes kept by decimals alone would
    // be wrong.
    for (const std::int32_t code : {1, 2, 7, 1, 0}) {
        pane.ConfigureForType(FindDataType(code));
        EXPECT_EQ(std::make_pair(pane.spinBox->sizeHint(), pane.spinBox->minimumSizeHint()),
                  plain(pane))
            << code;
    }
    // The range stays that of code 0 while the font doubles, so sizes kept for that range no
    // longer fit and have to be worked out again.
    QFont larger = pane.spinBox->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    pane.spinBox->setFont(larger);
    EXPECT_EQ(std::make_pair(pane.spinBox->sizeHint(), pane.spinBox->minimumSizeHint()),
              plain(pane));
    // The locale changes how the bounds are written, and with it the width they need, again
    // without any change of range.
    pane.spinBox->setLocale(QLocale(QLocale::German));
    EXPECT_EQ(std::make_pair(pane.spinBox->sizeHint(), pane.spinBox->minimumSizeHint()),
              plain(pane));
}

// ---- the bit-array pane ----

TEST(BitArrayPaneTest, TakesUnsigned32BitVariantsOnly) {
    // A new pane already answers with an unsigned 0 instead of an invalid variant, so it can be
    // read before any value has been set.
    _BitArrayPane pane;
    QVariant value = pane.GetValue();
    EXPECT_EQ(value.userType(), static_cast<int>(QMetaType::UInt));
    EXPECT_EQ(value.toUInt(), 0U);

    pane.SetValue(QVariant(255U));
    // The text has a fixed width of eight lower-case digits after the prefix, so 255 shows as
    // 0x000000ff.
    EXPECT_EQ(pane.hexSpinBox->text(), QLatin1String("0x000000ff"));
    value = pane.GetValue();
    EXPECT_EQ(value.userType(), static_cast<int>(QMetaType::UInt));
    EXPECT_EQ(value.toUInt(), 255U);

    // Each of these but the empty one could be converted to an unsigned number, but the pane goes
    // by the variant's type and not by whether it converts. The field holds 255 meanwhile, so
    // taking any of them would change the text.
    const QVariant ignored[] = {
        QVariant(7),
        QVariant(7.0),
        QVariant(qlonglong(7)),
        QVariant(qulonglong(7)),
        QVariant::fromValue(static_cast<ushort>(7)),
        QVariant(QStringLiteral("7")),
        QVariant(true),
        QVariant(),
    };
    for (const QVariant& v : ignored) {
        pane.SetValue(v);
        EXPECT_EQ(pane.hexSpinBox->text(), QLatin1String("0x000000ff")) << v.typeName();
    }
    // With the highest bit set, the value would come back negative or clamped if the spin box went
    // through a signed int.
    pane.SetValue(QVariant(0xFFFFFFFFU));
    EXPECT_EQ(pane.GetValue().toUInt(), 0xFFFFFFFFU);
}

// ---- the Boolean pane ----

TEST(BooleanPaneTest, NeitherButtonOnReadsFalse) {
    // No value has been set, so this reads the state with both buttons off; it gives a valid
    // Boolean, not an empty variant.
    _BooleanPane pane;
    const QVariant value = pane.GetValue();
    EXPECT_EQ(value.userType(), static_cast<int>(QMetaType::Bool));
    EXPECT_FALSE(value.toBool());
}

TEST(BooleanPaneTest, SetValueSwitchesExactlyOneButtonOn) {
    // The variants follow QVariant's conversion to bool: an empty string and "false" give false,
    // other text such as "yes" gives true, and any number but zero gives true, 0.5 included. The
    // expected values alternate, so every row has to switch the buttons over and none passes on
    // the state of the row before.
    const struct {
        QVariant given;
        bool value;
    } cases[] = {
        {QVariant(true), true},
        {QVariant(false), false},
        {QVariant(QStringLiteral("true")), true},
        {QVariant(QStringLiteral("false")), false},
        {QVariant(QStringLiteral("yes")), true},  // the toolkit's reading of a string
        {QVariant(QString()), false},
        {QVariant(2), true},
        {QVariant(0), false},
        {QVariant(0.5), true},
    };
    _BooleanPane pane;
    for (const auto& c : cases) {
        pane.SetValue(c.given);
        EXPECT_EQ(pane.trueButton->isChecked(), c.value) << c.given.toString().toStdString();
        EXPECT_EQ(pane.falseButton->isChecked(), !c.value) << c.given.toString().toStdString();
        EXPECT_EQ(pane.GetValue().toBool(), c.value);
    }
    // The pane is set to true first because a variant that fails to convert would read as false;
    // if it were taken, the buttons would change.
    pane.SetValue(QVariant(true));
    for (const QVariant& ignored : {QVariant(), QVariant(QPoint(1, 2))}) {
        pane.SetValue(ignored);
        EXPECT_TRUE(pane.trueButton->isChecked()) << ignored.typeName();
        EXPECT_FALSE(pane.falseButton->isChecked()) << ignored.typeName();
    }
}

// ---- the string pane ----

TEST(StringPaneTest, ShowsTheVariantsTextAndGivesBackTheEdit) {
    _StringPane pane;
    EXPECT_EQ(pane.GetValue().userType(), static_cast<int>(QMetaType::QString));
    EXPECT_TRUE(pane.GetValue().toString().isEmpty());
    // The last row is a valid variant holding an empty string, which clears the field. That is
    // different from the invalid variant further down, which is ignored.
    const struct {
        QVariant given;
        const char* text;
    } cases[] = {
        {QVariant(QStringLiteral("  blanks kept  ")), "  blanks kept  "},
        {QVariant(1.5), "1.5"},
        {QVariant(7U), "7"},
        {QVariant(true), "true"},
        {QVariant(QString()), ""},
    };
    for (const auto& c : cases) {
        pane.SetValue(c.given);
        EXPECT_EQ(pane.valueEdit->text(), QLatin1String(c.text));
        EXPECT_EQ(pane.GetValue().toString(), QLatin1String(c.text));
    }
    // The text is put straight into the edit, trailing blank included, to show that GetValue reads
    // the edit itself and trims nothing.
    pane.valueEdit->setText(QStringLiteral("typed "));
    EXPECT_EQ(pane.GetValue().toString(), QLatin1String("typed "));
    for (const QVariant& ignored : {QVariant(), QVariant(QPoint(1, 2))}) {
        pane.SetValue(ignored);
        EXPECT_EQ(pane.valueEdit->text(), QLatin1String("typed ")) << ignored.typeName();
    }
}

// Kept bytes stand for the shown text only while it is the one they came with.
TEST(StringPaneTest, KeptBytesLastUntilTheTextIsEditedOrReplaced) {
    _StringPane pane;
    EXPECT_EQ(pane.KeptBytes(), nullptr);
    // Sets up a shown text with its bytes. The order matters: SetValue drops bytes kept earlier,
    // so they can be handed over only after the text is in place.
    const auto keep = [&] {
        pane.SetValue(QVariant(QStringLiteral("shown")));
        pane.KeepStoredBytes("stored");
        ASSERT_NE(pane.KeptBytes(), nullptr);
        EXPECT_EQ(*pane.KeptBytes(), "stored");
    };
    keep();
    pane.SetValue(QVariant(QStringLiteral("other")));
    EXPECT_EQ(pane.KeptBytes(), nullptr) << "kept over a new value";

    keep();
    pane.SetValue(QVariant(QPoint(1, 2)));
    EXPECT_NE(pane.KeptBytes(), nullptr) << "an ignored value changes nothing";

    keep();
    QTest::keyClicks(pane.valueEdit, QStringLiteral("x"));
    EXPECT_EQ(pane.KeptBytes(), nullptr) << "kept over an edit";
    // Undo brings back the text the bytes came with, and they count again without a second
    // KeepStoredBytes. An edit therefore must not throw them away; whether they are given out
    // depends on the text at the time of asking.
    QTest::keyClick(pane.valueEdit, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(pane.valueEdit->text(), QStringLiteral("shown"));
    EXPECT_NE(pane.KeptBytes(), nullptr) << "an undone edit is none";
}

// The edit is checked where it changed the text: a character the code page
// (1252) lacks is refused wherever it goes in, typed or pasted, alone or
// among good ones, also in a text long enough to be compared by blocks.
TEST(StringPaneTest, AnEditAnywhereIsCheckedWhereItChanged) {
    // The shown text is 600 + 3 + 600 = 1203 units long: b stands at 600, the euro sign at 601 and
    // c at 602. Inserting at 601 therefore puts the new text right before a character beyond
    // ASCII, and inserting at 602 right after it.
    const QString side(600, QLatin1Char('a'));
    const QString shown = side + QString::fromUtf16(u"b\u20ACc") + side;
    // The rows at 256 and 946 are mirror images: [256, 257) leaves 256 units before it, and [946,
    // 947) leaves 1203 - 947 = 256 units after it. The rows from 300 to 900 replace the middle,
    // euro sign included, so the new text is much shorter than the old one.
    const struct {
        int from;  // the selection replaced, [from, to)
        int to;
        const char16_t* typed;
        bool taken;
    } cases[] = {
        {601, 601, u"\u4E2D", false},
        {601, 601, u"\u00E9", true},
        {0, 0, u"\u4E2D", false},
        {1203, 1203, u"\u4E2D", false},  // at the end
        {601, 601, u"x\u4E2Dy", false},  // a paste
        {601, 601, u"x\u00E9\u20ACy", true},
        {300, 900, u"\u4E2D", false},  // in place of a selection
        {300, 900, u"\u0160", true},
        {602, 602, u"\U0001F600", false},  // two units, beside a non-ASCII one
        {300, 301, u"a", true},            // the same character again
        {256, 257, u"\u4E2D", false},      // where a block of the start ends
        {946, 947, u"\u4E2D", false},      // where a block of the end ends
    };
    _StringPane pane;
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        SCOPED_TRACE(typed.toStdString() + " at " + std::to_string(c.from));
        // Setting the value again gives each row the same starting text, since the pane is shared
        // and the previous row may have changed it.
        pane.SetValue(QVariant(shown));
        // With from equal to to the length is 0: nothing is selected and the cursor just moves to
        // that place.
        pane.valueEdit->setSelection(c.from, c.to - c.from);
        // One event carries the whole text, so good and bad characters arrive as one change, and
        // that change is taken or refused as a whole: "x", a bad character and "y" leave no "x"
        // behind.
        const auto type = [&](const QString& text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
            QCoreApplication::sendEvent(pane.valueEdit, &press);
        };
        type(typed);
        QString expected = shown;
        if (c.taken) {
            // With an empty selection this replaces nothing and so inserts, just as the edit does.
            expected.replace(c.from, c.to - c.from, typed);
        }
        // Compared inside EXPECT_TRUE, a mismatch does not print two texts of some 1200
        // characters; the trace above names the row instead.
        EXPECT_TRUE(pane.valueEdit->text() == expected) << "taken: " << c.taken;
        // A refused edit leaves the next one checked as well.
        type(QString::fromUtf16(u"\u4E2D"));
        EXPECT_TRUE(pane.valueEdit->text() == expected) << "the second edit";
    }
    // Nor is a zero character one of the stored text's.
    pane.SetValue(QVariant(shown));
    pane.valueEdit->setCursorPosition(601);
    // Goes in through insert() instead of a key event. The zero character makes the whole
    // insertion fail, so the good "x" before it is refused too.
    pane.valueEdit->insert(QStringLiteral("x") + QChar(0));
    EXPECT_TRUE(pane.valueEdit->text() == shown) << "a zero character taken";
}

// A refused character says why at the field, naming the code page; a taken
// one says nothing.
TEST(StringPaneTest, ARefusedCharacterIsToldAtTheField) {
    _StringPane pane;
    pane.show();
    // Code page 1252 holds U+00E9 but neither of the others. U+0101 is the subtle one: a best-fit
    // conversion would turn it into a plain "a", and the edit has to refuse it instead of letting
    // the letter change when stored.
    for (const char16_t* typed : {u"\u00E9", u"\u4E2D", u"\u0101"}) {
        HideToolTip();
        const QString text = QString::fromUtf16(typed);
        const bool holds = text == QStringLiteral("\u00E9");
        // The field is emptied for each character, so a refused one leaves an empty text; Qt
        // treats null and empty strings as equal in the comparison below.
        pane.valueEdit->clear();
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QCoreApplication::sendEvent(pane.valueEdit, &press);
        EXPECT_EQ(pane.valueEdit->text(), holds ? text : QString()) << text.toStdString();
        if (holds) {
            EXPECT_FALSE(QToolTip::isVisible()) << text.toStdString();
        } else {
            EXPECT_TRUE(QToolTip::isVisible()) << text.toStdString();
            // Only the code page's number is looked for, so the rest of the message can be
            // reworded without touching this test.
            EXPECT_TRUE(QToolTip::text().contains(QLatin1String("1252")))
                << QToolTip::text().toStdString();
        }
    }
}

}  // namespace
