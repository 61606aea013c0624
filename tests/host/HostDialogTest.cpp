// The demo host's dialog around the page, driven as a user drives it.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVariant>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "host/HostDialog.h"
#include "support/PageFixture.h"

using qv::host::HostDialog;
using qv::host::HostDialogContext;
using qv::host::HostVariable;
using qv::host::PageReference;
namespace dialog = qv::variable::dialog;

namespace {

class HostDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        page = PageReference(qv::test::NewPage());
        ASSERT_TRUE(page);
    }
    void TearDown() override {
        context.events.StopDelivering();
        dialog.reset();
        page.Reset();
    }

    void Open(std::int32_t type, const char* text) {
        variable.SetTypeCode(type);
        if (text != nullptr) {
            variable.AddGroup("Initial Value");
            variable.SetText("Initial Value:Value", text);
        }
        variable.onSetProperty = [this](const std::string& key, const std::string& value) {
            stores.push_back(key + "=" + value);
        };
        variable.onRemoveGroup = [this](const std::string& group) {
            stores.push_back(group + ": removed");
        };
        dialog = std::make_unique<HostDialog>(*page, variable, context);
    }

    QPushButton* Button(QDialogButtonBox::StandardButton which) const {
        return dialog->findChild<QDialogButtonBox*>()->button(which);
    }

    // The page's shown pane.
    QWidget* ShownPane() const {
        return dialog->Container()->findChild<QStackedWidget*>()->currentWidget();
    }

    void ChooseDataType(std::int32_t code) {
        QComboBox* selector = dialog->DataTypeSelector();
        const int index = selector->findData(code);
        ASSERT_GE(index, 0);
        selector->setCurrentIndex(index);
        emit selector->activated(index);  // what a user's choice signals
    }

    void ShowAndActivate() {
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }

    HostDialogContext context;
    HostVariable variable;
    PageReference page;
    std::unique_ptr<HostDialog> dialog;
    std::vector<std::string> stores;
};

TEST_F(HostDialogTest, ThePageSitsInATabNamedByThePage) {
    Open(dialog::kTypeBitArray, "255");
    ASSERT_EQ(dialog->Tabs()->count(), 1);
    EXPECT_EQ(dialog->Tabs()->tabText(0), QStringLiteral("Initial Value"));
    EXPECT_EQ(dialog->Tabs()->widget(0), dialog->Container());
    EXPECT_EQ(variable.log.Count("GetProperty"), 1) << "loaded once";
    EXPECT_EQ(dialog->DataTypeSelector()->currentData().toInt(), dialog::kTypeBitArray);
    EXPECT_TRUE(dialog->EnabledSwitch()->isChecked());
}

TEST_F(HostDialogTest, ApplyAndOkStoreWithTheSwitchAndCancelDoesNot) {
    Open(dialog::kTypeBoolean, "true");
    QTest::mouseClick(Button(QDialogButtonBox::Apply), Qt::LeftButton);
    EXPECT_EQ(stores, std::vector<std::string>{"Initial Value:Value=True"});

    dialog->EnabledSwitch()->setChecked(false);
    QSignalSpy accepted(dialog.get(), &QDialog::accepted);
    QTest::mouseClick(Button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(stores.back(), "Initial Value: removed");

    stores.clear();
    QTest::mouseClick(Button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_TRUE(stores.empty());
}

// The dialog tells of every store: its own, and the page's re-encoding on a
// change of the data type; a change that stores nothing is not one.
TEST_F(HostDialogTest, ChoosingAnotherDataTypeReencodesTheValue) {
    Open(dialog::kTypeFloat64, "-5");
    QSignalSpy stored(dialog.get(), &HostDialog::Stored);
    ChooseDataType(dialog::kTypeBoolean);
    EXPECT_EQ(variable.TypeCode(), dialog::kTypeBoolean);
    EXPECT_EQ(stores, std::vector<std::string>{"Initial Value:Value=False"});
    EXPECT_EQ(stored.count(), 1);
    ChooseDataType(dialog::kTypeBoolean);
    EXPECT_EQ(stored.count(), 1) << "the same pane stores nothing";
    QTest::mouseClick(Button(QDialogButtonBox::Apply), Qt::LeftButton);
    EXPECT_EQ(stored.count(), 2);
}

TEST_F(HostDialogTest, TheHelpButtonAndF1OpenThePagesTopic) {
    context.services.alternativeHelp = true;
    Open(dialog::kTypeFloat64, nullptr);
    QTest::mouseClick(Button(QDialogButtonBox::Help), Qt::LeftButton);
    ShowAndActivate();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    ASSERT_EQ(context.helpRequests.size(), 2U);
    for (const qv::host::HelpRequest& request : context.helpRequests) {
        EXPECT_EQ(request.topicFile, "initial_value_page.html");
        EXPECT_EQ(request.helpFile, "varmon.chm");
    }
}

// Unticked, the page's editors are disabled; ticking gives the variable its
// initial value at once, so a type change then re-encodes it.
TEST_F(HostDialogTest, TheSwitchEnablesTheEditorsAndMarksTheVariable) {
    Open(dialog::kTypeFloat64, nullptr);
    QWidget* editor = ShownPane()->findChild<QAbstractSpinBox*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->isEnabled());
    dialog->EnabledSwitch()->click();
    EXPECT_TRUE(editor->isEnabled());
    EXPECT_TRUE(variable.HasGroup("Initial Value"));
    ChooseDataType(dialog::kTypeBoolean);
    EXPECT_EQ(stores, std::vector<std::string>{"Initial Value:Value=False"});
    dialog->EnabledSwitch()->click();
    EXPECT_FALSE(ShownPane()->findChild<QRadioButton*>()->isEnabled());
}

struct FocusCase {
    std::int32_t type;
    const char* text;
    const char* focused;  // a class name, or the text of a button
};

void PrintTo(const FocusCase& c, std::ostream* os) {
    *os << "type " << c.type << ", text " << (c.text ? c.text : "(none)");
}

class HostDialogFocusTest : public HostDialogTest,
                            public ::testing::WithParamInterface<FocusCase> {};

// The user starts in the page's editor, not in the data-type list; with the
// editors disabled, on the switch that enables them.
TEST_P(HostDialogFocusTest, TheFirstFocusIsOnThePagesEditor) {
    const FocusCase& c = GetParam();
    Open(c.type, c.text);
    ShowAndActivate();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    if (auto* button = qobject_cast<QAbstractButton*>(focused)) {
        EXPECT_EQ(button->text(), QLatin1String(c.focused));
        return;
    }
    // The spin box hands the focus to its line edit.
    QWidget* editor = qobject_cast<QLineEdit*>(focused) != nullptr &&
                              focused->parentWidget()->inherits("QAbstractSpinBox")
                          ? focused->parentWidget()
                          : focused;
    EXPECT_TRUE(editor->inherits(c.focused)) << editor->metaObject()->className();
    EXPECT_TRUE(dialog->Container()->isAncestorOf(editor));
}

INSTANTIATE_TEST_SUITE_P(
    Panes, HostDialogFocusTest,
    ::testing::Values(FocusCase{1, "2.5", "QDoubleSpinBox"}, FocusCase{11, "text", "QLineEdit"},
                      FocusCase{13, "255", "qv::variable::dialog::plugins::HexSpinBox"},
                      FocusCase{10, "false", "False"}, FocusCase{10, "true", "True"},
                      FocusCase{1, nullptr, "Has an initial value"}));

// The page's content keeps the style's distance from the tab's frame.
TEST_F(HostDialogTest, ThePageHasTheStylesTabPageMargins) {
    Open(dialog::kTypeBoolean, "true");
    ShowAndActivate();
    QWidget* container = dialog->Container();
    const QStyle* style = container->style();
    const int left = style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, container);
    const int top = style->pixelMetric(QStyle::PM_LayoutTopMargin, nullptr, container);
    ASSERT_GT(left, 0);
    ASSERT_GT(top, 0);
    QWidget* stack = container->findChild<QStackedWidget*>();
    EXPECT_EQ(stack->geometry().topLeft(), QPoint(left, top));
}

// Every type the page edits, and the codes among and just past them that it
// has no editor for, in the order of their codes.
TEST_F(HostDialogTest, TheSelectorOffersThePagesTypesAndTypesWithoutAnEditor) {
    Open(dialog::kTypeFloat64, nullptr);
    const QComboBox* selector = dialog->DataTypeSelector();
    ASSERT_EQ(selector->count(), 15);
    for (int i = 0; i < selector->count(); ++i) {
        EXPECT_EQ(selector->itemData(i).toInt(), i);
    }
    EXPECT_EQ(selector->itemText(0), QLatin1String("0 - 32-bit floating point"));
    EXPECT_EQ(selector->itemText(9), QLatin1String("9 - 32-bit unsigned integer (long)"));
    EXPECT_EQ(selector->itemText(12), QLatin1String("12 - Unsupported type"));
    EXPECT_EQ(selector->itemText(13), QLatin1String("13 - 32-bit bit array"));
    EXPECT_EQ(selector->itemText(14), QLatin1String("14 - Unsupported type"));
}

TEST_F(HostDialogTest, AnUnknownCodeGetsAnEntryOfItsOwn) {
    Open(42, nullptr);
    EXPECT_EQ(dialog->DataTypeSelector()->currentData().toInt(), 42);
    EXPECT_FALSE(dialog->EnabledSwitch()->isChecked());
}

// ---- what is typed is what is stored ----

struct TypedValue {
    const char* language;  // of the dialog's locale
    std::int32_t type;
    const char* stored;  // before
    // Typed into the focused editor: "^A" is Ctrl+A, "\b" Backspace, "\n"
    // Enter (which stores by the default button, OK); "@A" and "@O" click
    // Apply and OK. Without either the host stores, with no change of focus.
    const char* keys;
    const char* field;   // what the editor shows at the store
    const char* result;  // stored
};

void PrintTo(const TypedValue& c, std::ostream* os) {
    *os << c.language << ", type " << c.type << ", '" << c.stored << "', keys '" << c.keys << "'";
}

class TypedValueTest : public HostDialogTest, public ::testing::WithParamInterface<TypedValue> {};

// At every store the value stored is the one the field shows, and the field
// shows no text it would not store as shown: numbers as the UI language
// writes them, a text not yet a number put right first, a key that no number
// can follow refused, a value not edited stored as it was.
TEST_P(TypedValueTest, TheStoredValueIsTheOneTheFieldShows) {
    const TypedValue& c = GetParam();
    Open(c.type, c.stored);
    dialog->setLocale(QLocale(QString::fromLatin1(c.language)));
    ShowAndActivate();
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(dialog->Container()->isAncestorOf(editor)) << editor->metaObject()->className();
    // The string pane's edit, or a spin box's own (which has the focus in some builds).
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (edit == nullptr) {
        edit = editor->findChild<QLineEdit*>();
    }
    ASSERT_NE(edit, nullptr) << editor->metaObject()->className();
    std::vector<std::string> shown;
    QObject::connect(dialog.get(), &HostDialog::Stored,
                     [&] { shown.push_back(edit->text().toStdString()); });

    const std::string keys = c.keys;
    bool stored = false;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string two = keys.substr(i, 2);
        if (two == "^A") {
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        } else if (two == "@A" || two == "@O") {
            QTest::mouseClick(Button(two == "@A" ? QDialogButtonBox::Apply : QDialogButtonBox::Ok),
                              Qt::LeftButton);
            stored = true;
        } else if (keys[i] == '\b') {
            QTest::keyClick(editor, Qt::Key_Backspace);
            continue;
        } else if (keys[i] == '\n') {
            QTest::keyClick(editor, Qt::Key_Return);
            stored = true;
            continue;
        } else {
            QTest::keyClicks(editor, QString(QLatin1Char(keys[i])));
            continue;
        }
        ++i;
    }
    if (!stored) {
        dialog->Apply();
    }
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0], c.field);
    EXPECT_EQ(edit->text().toStdString(), c.field) << "changed after the store";
    EXPECT_EQ(variable.Text("Initial Value:Value"), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TypedValueTest,
    ::testing::Values(
        // English: "," groups three digits, "." is the decimal separator
        TypedValue{"en", 1, "2.5", "^A3,25", "3.00000000", "3.000000"},
        TypedValue{"en", 7, "5", "^A1,000\n", "1000", "1000.000000"},
        TypedValue{"en", 1, "5", "^A1,234.5@A", "1234.50000000", "1234.500000"},
        TypedValue{"en", 1, "5", "^A1e10", "10000000000.00000000", "10000000000.000000"},
        TypedValue{"en", 1, "5", "^A2.5E-3@O", "0.00250000", "0.002500"},
        TypedValue{"en", 1, "5", "^A1e", "1.00000000", "1.000000"},
        TypedValue{"en", 1, "5", "^A1e-10", "0.00000000", "0.000000"},
        TypedValue{"en", 1, "5", "^A1.5.2", "1.52000000", "1.520000"},
        TypedValue{"en", 0, "5", "^A1e39", "1000.00000000", "1000.000000"},
        TypedValue{"en", 3, "7", "^A-1", "1", "1.000000"},
        TypedValue{"en", 3, "7", "^A300", "30", "30.000000"},
        TypedValue{"en", 2, "7", "^A-", "7", "7"}, TypedValue{"en", 2, "7", "^A\b\n", "7", "7"},
        TypedValue{"en", 2, "5", "^A3.7", "37", "37.000000"},
        // not edited, or edited back to the same value: stored as it was
        TypedValue{"en", 1, "1.23456789", "", "1.23456789", "1.23456789"},
        TypedValue{"en", 1, "1e20", "@A", "100000000000000000000.00000000", "1e20"},
        TypedValue{"en", 1, "2.5", "^A2.50", "2.50000000", "2.5"},
        // edited: six decimals, or the field's eight where six lose the value
        TypedValue{"en", 1, "5", "^A2.5", "2.50000000", "2.500000"},
        TypedValue{"en", 1, "5", "^A0.00000001", "0.00000001", "0.00000001"},
        TypedValue{"en", 1, "5", "^A-0.12345678", "-0.12345678", "-0.12345678"},
        // the bit array keeps its prefix; a type without an editor, its text
        TypedValue{"en", 13, "255", "^Aff", "0xff", "255"},
        TypedValue{"en", 13, "255", "^A\b", "0x00000000", "0"},
        TypedValue{"en", 12, "keep me", "^Ax\n", "keep me", "keep me"},
        // German: "." groups three digits, "," is the decimal separator
        TypedValue{"de", 7, "5", "^A70.000", "70000", "70000.000000"},
        TypedValue{"de", 7, "5", "^A1.234,5", "1234", "1234.000000"},
        TypedValue{"de", 7, "5", "^A3.75\n", "3", "3.000000"},
        TypedValue{"de", 1, "5", "^A1.234,5", "1234,50000000", "1234.500000"},
        TypedValue{"de", 1, "5", "^A3.25", "3,00000000", "3.000000"},
        TypedValue{"de", 1, "5", "^A2,5E-3", "0,00250000", "0.002500"},
        TypedValue{"de", 1, "5", "^A1e10@A", "10000000000,00000000", "10000000000.000000"},
        TypedValue{"de", 1, "5", "^A1,5,2", "1,52000000", "1.520000"},
        TypedValue{"de", 1, "1.23456789", "", "1,23456789", "1.23456789"},
        TypedValue{"de", 12, "1,5", "", "1,5", "1,5"}));

// ---- what assistive tools read ----

// A screen reader meets the buttons in the order Tab reaches them.
TEST_F(HostDialogTest, AssistiveToolsListTheButtonsInTabOrder) {
    Open(dialog::kTypeBoolean, "true");
    ShowAndActivate();
    QAccessibleInterface* box =
        QAccessible::queryAccessibleInterface(dialog->findChild<QDialogButtonBox*>());
    std::vector<std::string> listed;
    for (int i = 0; i < box->childCount(); ++i) {
        listed.push_back(box->child(i)->text(QAccessible::Name).toStdString());
    }
    std::vector<std::string> tabbed;
    QWidget* widget = Button(QDialogButtonBox::Ok);
    do {
        if (auto* button = qobject_cast<QPushButton*>(widget); button && button->isVisible()) {
            tabbed.push_back(button->text().remove(QLatin1Char('&')).toStdString());
        }
        widget = widget->nextInFocusChain();
    } while (widget != Button(QDialogButtonBox::Ok));
    ASSERT_EQ(listed.size(), 4U);
    EXPECT_EQ(listed, tabbed);
}

// Every object of the accessible tree below the root that reports itself focused.
void CollectFocused(QAccessibleInterface* node, std::vector<QAccessibleInterface*>& focused) {
    if (node->state().focused) {
        focused.push_back(node);
    }
    for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface* child = node->child(i)) {
            CollectFocused(child, focused);
        }
    }
}

std::vector<QAccessibleInterface*> Focused(QWidget* window) {
    std::vector<QAccessibleInterface*> focused;
    CollectFocused(QAccessible::queryAccessibleInterface(window), focused);
    return focused;
}

// The label that names the widget, through the relation a screen reader follows.
QObject* LabelOf(QWidget* widget) {
    const auto labels =
        QAccessible::queryAccessibleInterface(widget)->relations(QAccessible::Label);
    return labels.size() == 1 ? labels.at(0).first->object() : nullptr;
}

TEST_F(HostDialogTest, TheDataTypeLabelNamesTheSelector) {
    Open(dialog::kTypeBitArray, "255");
    auto* label = qobject_cast<QLabel*>(LabelOf(dialog->DataTypeSelector()));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QLatin1String("Data type:"));
    QAccessibleInterface* selector =
        QAccessible::queryAccessibleInterface(dialog->DataTypeSelector());
    EXPECT_EQ(selector->role(), QAccessible::ComboBox);
#ifdef Q_OS_WIN
    // Elsewhere the toolkit names a list by its current entry, and the relation names it.
    EXPECT_EQ(selector->text(QAccessible::Name), QLatin1String("Data type:"));
#endif
}

struct AccessibleEditor {
    std::int32_t type;
    const char* text;
    QAccessible::Role role;
    QVariant value;  // invalid: the editor has no value interface
    const char* shown;
};

void PrintTo(const AccessibleEditor& c, std::ostream* os) {
    *os << "type " << c.type;
}

class HostDialogAccessibilityTest : public HostDialogTest,
                                    public ::testing::WithParamInterface<AccessibleEditor> {};

// The editor the dialog opens on: named by its caption, with its value, and
// the one object that reports the focus (the page's tab does not).
TEST_P(HostDialogAccessibilityTest, TheFocusedEditorIsNamedByItsCaption) {
    const AccessibleEditor& c = GetParam();
    Open(c.type, c.text);
    ShowAndActivate();
    const std::vector<QAccessibleInterface*> focused = Focused(dialog.get());
    ASSERT_EQ(focused.size(), 1U);
    QAccessibleInterface* editor = focused[0];
    EXPECT_EQ(editor->role(), c.role);
    EXPECT_EQ(editor->text(QAccessible::Name), QLatin1String("Initial Value"));
    EXPECT_EQ(editor->text(QAccessible::Value), QString::fromLatin1(c.shown));
    if (c.value.isValid()) {
        ASSERT_NE(editor->valueInterface(), nullptr);
        EXPECT_EQ(editor->valueInterface()->currentValue().toDouble(), c.value.toDouble());
    }
    auto* caption = qobject_cast<QLabel*>(LabelOf(qobject_cast<QWidget*>(editor->object())));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QLatin1String("Initial Value"));
}

INSTANTIATE_TEST_SUITE_P(
    Panes, HostDialogAccessibilityTest,
    ::testing::Values(AccessibleEditor{13, "255", QAccessible::SpinBox, QVariant(255U),
                                       "0x000000ff"},
                      AccessibleEditor{1, "2.5", QAccessible::SpinBox, QVariant(2.5), "2.50000000"},
                      AccessibleEditor{11, "text", QAccessible::EditableText, QVariant(), "text"}));

// The page's one tab is no stop: after ticking the switch the next Tab is on
// the editor, and only the editor says it has the focus.
TEST_F(HostDialogTest, AfterTheSwitchTheNextTabReachesTheEditor) {
    Open(dialog::kTypeBitArray, nullptr);
    ShowAndActivate();
    ASSERT_EQ(QApplication::focusWidget(), dialog->EnabledSwitch());
    QTest::keyClick(dialog->EnabledSwitch(), Qt::Key_Space);
    ASSERT_TRUE(dialog->EnabledSwitch()->isChecked());
    QTest::keyClick(dialog->EnabledSwitch(), Qt::Key_Tab);
    QWidget* editor = ShownPane()->findChild<QAbstractSpinBox*>();
    EXPECT_EQ(QApplication::focusWidget(), editor);
    const std::vector<QAccessibleInterface*> focused = Focused(dialog.get());
    ASSERT_EQ(focused.size(), 1U);
    EXPECT_EQ(focused[0]->object(), editor);

    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(dialog->Tabs()->tabBar());
    ASSERT_EQ(tabs->childCount(), 1);
    QAccessibleInterface* tab = tabs->child(0);
    EXPECT_EQ(tab->role(), QAccessible::PageTab);
    EXPECT_EQ(tab->text(QAccessible::Name), QLatin1String("Initial Value"));
    EXPECT_TRUE(tab->state().selected);
    EXPECT_EQ(tabs->indexOfChild(tab), 0);
    EXPECT_EQ(tab->parent(), tabs);
}

}  // namespace
