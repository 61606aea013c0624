// The page as the host meets it: the built module, loaded at run time, driven
// through the host's own classes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QByteArray>
#include <QKeyEvent>
#include <QLayoutItem>
#include <QMargins>
#include <QStackedWidget>
#include <QSize>
#include <QTest>
#include <QVariant>

#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "support/PageFixture.h"
#include "support/StringText.h"

using qv::host::HostDialogEvent;
using qv::test::kTypeWithoutEditor;
using qv::test::NewPage;
using qv::test::PageModuleEnvironment;
using qv::test::PageTest;
using qv::test::Type;
using qv::variable::dialog::PaneForTypeCode;
using qv::variable::dialog::QtPage;
namespace dialog = qv::variable::dialog;

namespace {

using qv::test::Text;

// Makes an identifier printable in a failure message by cutting each UTF-16 unit to one char,
// which is exact for the ASCII identifiers used here. It reads up to the terminator without
// testing the pointer, so it must not be given null.
std::string Narrow(const char16_t* s) {
    std::string text;
    for (; *s != u'\0'; ++s) {
        text += static_cast<char>(*s);
    }
    return text;
}

// One of the page's panes, not what holds its place until it is built.
bool IsPane(const QWidget* widget) {
    // Goes by the class name in the meta-object, so the test needs no declaration of the pane
    // classes. The underscore belongs to the prefix: it is what the four pane names in the setup
    // test share.
    return QByteArray(widget->metaObject()->className())
        .startsWith("qv::variable::dialog::plugins::_");
}

// ---- GetInterface and reference counting ----

TEST(GetInterfaceTest, ServesTheWholeIdentifierOnly) {
    // The near misses cover letter case, a trailing blank, a missing last letter, an empty string
    // and another last part. A lookup that ignored case, trimmed its input or compared prefixes
    // would return a page for one of them.
    for (const char16_t* id :
         {u"QV.VARIABLE.dialog.Page", u"qv.variable.dialog.page", u"qv.variable.dialog.Page ",
          u"qv.variable.dialog.Pag", u"", u"qv.variable.dialog.QtPage"}) {
        EXPECT_EQ(PageModuleEnvironment::Module().GetInterface(id), nullptr) << Narrow(id);
    }
    // Stands outside the loop because Narrow would read through the null pointer when building the
    // message.
    EXPECT_EQ(PageModuleEnvironment::Module().GetInterface(nullptr), nullptr);
}

// AddRef returns the new count, so a first answer of 1 shows that the page was handed out with a
// count of zero. The caller has to take the first reference itself.
TEST(GetInterfaceTest, EveryCallMakesANewPageWithCountZero) {
    QtPage* first = NewPage();
    QtPage* second = NewPage();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->AddRef(), 1);
    EXPECT_EQ(second->AddRef(), 1);
    EXPECT_EQ(first->AddRef(), 2);
    // Balances the calls above: the first page went up to 2 and is released twice, the second went
    // up to 1 and is released once.
    first->Release();
    first->Release();
    second->Release();
}

// ---- names and queries, which need no widgets ----

TEST(PageNamesTest, OneNameObjectAndOneListForEveryPage) {
    qv::host::PageReference a(NewPage());
    qv::host::PageReference b(NewPage());
    const qv::zel::DllWString& name = a->GetName();
    EXPECT_EQ(Text(name), u"Initial Value");
    // Compares addresses, not texts: repeated calls, and calls on different pages, must hand out
    // the same name object.
    EXPECT_EQ(&a->GetName(), &name);
    EXPECT_EQ(&b->GetName(), &name);

    const qv::zel::DllWStringList& names = a->GetNames();
    ASSERT_EQ(names.Size(), 1U);
    EXPECT_EQ(Text(names[0]), u"Initial Value");
    EXPECT_EQ(&a->GetNames(), &names);
    // The alternative names are the very same list object as the names, not a second list with
    // equal contents.
    EXPECT_EQ(&a->GetAltNames(), &names);
    EXPECT_EQ(&b->GetAltNames(), &names);
}

TEST(PageNamesTest, QueriesAnswerTrue) {
    qv::host::PageReference page(NewPage());
    // A type without an editor is the hard case for the queries: they must not make their answer
    // depend on whether a pane exists. The empty call log shows that they answer without any
    // logged call on the variable.
    qv::host::HostVariable variable(kTypeWithoutEditor);
    EXPECT_TRUE(page->FirstQuery(variable));
    EXPECT_TRUE(page->SecondQuery(variable));
    EXPECT_TRUE(variable.log.Calls().empty());
}

// ---- SetupWidget ----

TEST_F(PageTest, SetupBuildsTheStackAtTheTopLeftAndListens) {
    auto* layout = qobject_cast<QHBoxLayout*>(container->layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    ASSERT_EQ(layout->count(), 2);
    EXPECT_EQ(layout->itemAt(0)->widget(), Stack());
    EXPECT_EQ(layout->itemAt(0)->alignment(), Qt::AlignTop);
    // Stretch 0 here and 1 on the spacer give the spare width to the spacer, which keeps the stack
    // at the left at its own width.
    EXPECT_EQ(layout->stretch(0), 0);
    EXPECT_NE(layout->itemAt(1)->spacerItem(), nullptr);
    EXPECT_EQ(layout->stretch(1), 1);

    ASSERT_NE(Stack(), nullptr);
    EXPECT_EQ(Stack()->parentWidget(), container.get());
    // Before any load the stack stands on the analog place, although no pane has been built yet.
    EXPECT_EQ(ShownPane(), dialog::kAnalogPane);
    // Each pane is built when its type is first shown, in its place.
    const struct {
        std::int32_t type;
        const char* pane;
    } panes[] = {{dialog::kTypeBoolean, "qv::variable::dialog::plugins::_BooleanPane"},
                 {dialog::kTypeFloat64, "qv::variable::dialog::plugins::_AnalogPane"},
                 {dialog::kTypeString, "qv::variable::dialog::plugins::_StringPane"},
                 {dialog::kTypeBitArray, "qv::variable::dialog::plugins::_BitArrayPane"}};
    ASSERT_EQ(Stack()->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(IsPane(PaneWidget(i))) << "built before it is shown: " << i;
    }
    for (const auto& c : panes) {
        Give(c.type, "1");
        Load();
        ASSERT_EQ(Stack()->count(), 4);
        EXPECT_EQ(ShownPane(), PaneForTypeCode(c.type));
        EXPECT_STREQ(PaneWidget(ShownPane())->metaObject()->className(), c.pane);
        EXPECT_EQ(Stack()->currentWidget(), PaneWidget(ShownPane()));
    }

    // Checked after four loads as well as the setup: the context is fetched once, and loading adds
    // no further listener.
    EXPECT_EQ(container->log.Count("GetDialogContext"), 1);
    EXPECT_EQ(context.events.ListenerCount(), 1U);
}

// Until its pane is built a stand-in holds each place with the pane's sizes,
// so the stack is as large as with every pane built.
TEST_F(PageTest, ThePanesNotYetBuiltTakeTheirPlacesSizes) {
    container->show();  // sizes as shown: of polished widgets
    Give(dialog::kTypeBoolean, "True");
    Load();
    Stack()->ensurePolished();
    const QSize standIns = Stack()->sizeHint();
    const QSize standInsAtLeast = Stack()->minimumSizeHint();

    // Every pane built, the analog one as it is before a number type sets it up.
    qv::host::HostPageContainer other(context);
    qv::host::PageReference otherPage(NewPage());
    otherPage->SetupWidget(other);
    other.show();
    qv::host::HostVariable none(dialog::kTypeBoolean);
    otherPage->StoreVariable(none, true);
    // Boolean comes last so that this stack ends on the same pane as the fixture's stack.
    for (const std::int32_t type :
         {dialog::kTypeBitArray, dialog::kTypeString, dialog::kTypeBoolean}) {
        qv::host::HostVariable variable(type);
        otherPage->LoadVariable(variable);
    }
    auto* stack = other.findChild<QStackedWidget*>();
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(IsPane(stack->widget(i))) << "not built: " << i;
    }
    stack->ensurePolished();
    EXPECT_EQ(stack->sizeHint(), standIns);
    EXPECT_EQ(stack->minimumSizeHint(), standInsAtLeast);
}

// Resetting the page drops the fixture's reference while the container still owns the widgets.
// Setting the text afterwards emits the edit's change signal, so nothing connected to it may
// depend on the page still being there.
TEST_F(PageTest, WidgetsOutliveThePage) {
    Give(dialog::kTypeString, "text");
    Load();
    page.Reset();
    ASSERT_EQ(Stack()->count(), 4);
    StringEdit()->setText(QStringLiteral("still here"));
    EXPECT_EQ(StringEdit()->text(), QStringLiteral("still here"));
}

// ---- ShowHelp ----

TEST_F(PageTest, HelpOpensTheTopicInTheHostsHelpFile) {
    struct Case {
        bool alternative;
        std::int32_t hostResult;
        const char* helpFile;
        bool shown;
    };
    // The first flag picks the help file and the host's result decides the answer: 0 means shown,
    // while both 1 and -1 mean not shown. A failing host is still asked exactly once.
    for (const Case& c :
         {Case{false, 0, "tkzel.chm", true}, Case{true, 0, "varmon.chm", true},
          Case{false, 1, "tkzel.chm", false}, Case{true, -1, "varmon.chm", false}}) {
        // Changed after the setup and between calls on one page, so the page has to look at the
        // setting on every ShowHelp and cannot keep the value it found first.
        context.services.alternativeHelp = c.alternative;
        context.helpResult = c.hostResult;
        context.helpRequests.clear();
        EXPECT_EQ(page->ShowHelp(), c.shown) << c.hostResult;
        ASSERT_EQ(context.helpRequests.size(), 1U);
        EXPECT_EQ(context.helpRequests[0].topicFile, "initial_value_page.html");
        EXPECT_EQ(context.helpRequests[0].helpFile, c.helpFile);
    }
}

// ---- loading and storing ----

struct RoundTrip {
    std::int32_t type;
    const char* text;  // null: the variable has no initial value
    // A double for the number types and a string for the Boolean, string and bit array types.
    QVariant shown;
    const char* stored;
};

// GoogleTest finds this by argument lookup and uses it to describe the row; without it a failure
// would show the raw bytes of the struct. A null text gets its own wording because streaming a
// null char pointer is undefined.
void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << "type " << c.type << ", text " << (c.text ? c.text : "(none)");
}

// Adds the parameter through WithParamInterface because PageTest already is a test fixture;
// TestWithParam would bring in the Test base a second time.
class LoadStoreTest : public PageTest, public ::testing::WithParamInterface<RoundTrip> {};

// The type is set separately because a row with a null text skips Give: the variable then has a
// type but no initial value, and the pane must fall back to its zero value. Storing right after
// loading, with no edit between, shows which texts survive untouched and which are rewritten.
TEST_P(LoadStoreTest, ShowsTheValueAndStoresItInTheTypesForm) {
    const RoundTrip& c = GetParam();
    variable.SetTypeCode(c.type);
    if (c.text != nullptr) {
        Give(c.type, c.text);
    }
    Load();
    EXPECT_EQ(ShownPane(), PaneForTypeCode(c.type));
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(Store(), c.stored);
}

// Some rows traced: for type 2, "300" is clamped to 127 and, no longer being the stored number, is
// written as "127.000000". "0.123456789" is rounded to eight decimals, 0.12345679; six would give
// 0.123457, so eight are written. "1e39" is clamped to the largest value of type 0, but "1e400"
// cannot be read as a double and gives 0. For the bit array, "  42abc" is read up to the first
// letter, giving 42 or 0x2a, while 4294967296, one above the range, gives 0 and is not clamped.
const RoundTrip kRoundTrips[] = {
    // analog: a number text that the field shows as its value stays as it
    // was; one it rounds, clamps or cannot read is stored as shown, in six
    // decimals, or in the field's eight where six would lose the value
    {1, "-5", -5.0, "-5"},
    {1, "2.5", 2.5, "2.5"},
    {1, " 2.5 ", 2.5, " 2.5 "},
    {1, "1.23456789", 1.23456789, "1.23456789"},
    {1, "1e20", 1e20, "1e20"},
    {1, "-0.0000004", -4e-7, "-0.0000004"},
    {1, "0.123456789", 0.12345679, "0.12345679"},
    {1, "0.1234567", 0.1234567, "0.1234567"},
    {1, "12abc", 12.0, "12.000000"},
    {1, "abc", 0.0, "0.000000"},
    {1, "1e400", 0.0, "0.000000"},
    {1, "", 0.0, "0.000000"},
    {1, nullptr, 0.0, "0.000000"},
    {0, "-1", -1.0, "-1"},
    {0, "1e39", 3.4028234663852886e+38, "340282346638528859811704183484516925440.000000"},
    {2, "3", 3.0, "3"},
    {2, "300", 127.0, "127.000000"},
    {2, "-300", -128.0, "-128.000000"},
    {2, "3.7", 4.0, "4.000000"},
    {3, "-1", 0.0, "0.000000"},
    {5, "65535", 65535.0, "65535"},
    {7, "4294967295", 4294967295.0, "4294967295"},
    {9, "-1", 0.0, "0.000000"},
    // bit array: shown in hexadecimal, stored in decimal
    {13, "255", QStringLiteral("0x000000ff"), "255"},
    {13, "4294967295", QStringLiteral("0xffffffff"), "4294967295"},
    {13, "  42abc", QStringLiteral("0x0000002a"), "42"},
    {13, "4294967296", QStringLiteral("0x00000000"), "0"},
    {13, "abc", QStringLiteral("0x00000000"), "0"},
    {13, nullptr, QStringLiteral("0x00000000"), "0"},
    // Boolean: either word in any case, nothing trimmed, False otherwise
    {10, "true", QStringLiteral("True"), "True"},
    {10, "tRuE", QStringLiteral("True"), "True"},
    {10, "FALSE", QStringLiteral("False"), "False"},
    {10, "yes", QStringLiteral("False"), "False"},
    {10, " True", QStringLiteral("False"), "False"},
    {10, "1", QStringLiteral("False"), "False"},
    {10, "", QStringLiteral("False"), "False"},
    {10, nullptr, QStringLiteral("False"), "False"},
    // string: as it stands
    {11, "  blanks at both ends  ", QStringLiteral("  blanks at both ends  "),
     "  blanks at both ends  "},
    {11, "True", QStringLiteral("True"), "True"},
    {11, "", QString(), ""},
    {11, nullptr, QString(), ""},
};

// Each row runs as a test of its own with a new fixture object, so no row starts from a page that
// another row has loaded.
INSTANTIATE_TEST_SUITE_P(Table, LoadStoreTest, ::testing::ValuesIn(kRoundTrips));

// A type without an editor shows the variable's stored text, read-only, in
// the string pane: no value that is not the variable's, nothing typed that no
// store would keep.
TEST_F(PageTest, TypeCodesSelectTheirPanesAndOthersShowTheStoredTextReadOnly) {
    struct Case {
        std::int32_t code;
        int pane;  // -1: no editor
    };
    // Each round first loads a Boolean, so a code that left the pane as it was would be caught
    // unless it is 10 itself. SetTypeCode changes the type alone and the stored text stays "True",
    // which is what the codes without an editor must show.
    for (const Case& c : {Case{0, 0}, Case{5, 0}, Case{9, 0}, Case{10, 2}, Case{11, 3}, Case{13, 1},
                          Case{12, -1}, Case{14, -1}, Case{-1, -1}, Case{0x7FFFFFFF, -1}}) {
        Give(dialog::kTypeBoolean, "True");
        Load();
        ASSERT_EQ(ShownPane(), dialog::kBooleanPane);
        variable.SetTypeCode(c.code);
        Load();
        EXPECT_EQ(ShownPane(), c.pane < 0 ? dialog::kStringPane : c.pane) << c.code;
        // The edit does not exist until the string pane is first built, hence the null test for
        // the codes before 11. Code 11 and the codes without an editor share that pane, and the
        // read-only state is what tells them apart; it must also be undone when 13 follows 11.
        EXPECT_EQ(StringEdit() != nullptr && StringEdit()->isReadOnly(), c.pane < 0) << c.code;
        if (c.pane < 0) {
            EXPECT_EQ(Shown(), QVariant(QStringLiteral("True"))) << c.code;
        }
    }
}

TEST_F(PageTest, ATypeWithoutAnEditorShowsTheStoredTextUntilATypeWithOneComes) {
    Give(kTypeWithoutEditor, "keep me");
    Load();
    ASSERT_EQ(ShownPane(), dialog::kStringPane);
    EXPECT_TRUE(StringEdit()->isReadOnly());
    EXPECT_EQ(StringEdit()->accessibleDescription(),
              QStringLiteral("This data type has no editor: the stored text is kept as it is."));
    QTest::keyClicks(StringEdit(), QStringLiteral("x"));
    EXPECT_EQ(StringEdit()->text(), QStringLiteral("keep me"));
    EXPECT_EQ(Store(), "keep me");

    // A change to a type with an editor reads the text for it, editable.
    variable.SetTypeCode(dialog::kTypeString);
    // The type is changed before the event goes out, because the event carries a kind and the
    // variable but no type: the page asks the variable for its new type.
    HostDialogEvent toString(dialog::kDataTypeChanged, variable);
    context.events.Deliver(toString);
    EXPECT_FALSE(StringEdit()->isReadOnly());
    EXPECT_TRUE(StringEdit()->accessibleDescription().isEmpty());
    EXPECT_EQ(Shown(), QVariant(QStringLiteral("keep me")));

    // A change away shows what is stored, not what the editor held.
    Give(dialog::kTypeFloat64, "2.5");
    Load();
    // Selects all and types over it, so that the editor holds 7 while the variable still stores
    // "2.5". With the two apart, the check below can tell the stored text from the edited one.
    QTest::keyClick(AnalogBox(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(AnalogBox(), QStringLiteral("7"));
    variable.SetTypeCode(kTypeWithoutEditor);
    HostDialogEvent toNone(dialog::kDataTypeChanged, variable);
    context.events.Deliver(toNone);
    EXPECT_EQ(ShownPane(), dialog::kStringPane);
    EXPECT_EQ(Shown(), QVariant(QStringLiteral("2.5")));
    EXPECT_TRUE(StringEdit()->isReadOnly());

    // Nothing stored: nothing shown.
    page->StoreVariable(variable, false);
    variable.SetTypeCode(dialog::kTypeBoolean);
    // The same event object serves for the change to Boolean, since it refers to the variable and
    // names no type. This detour leaves the string pane, so the last delivery has to bring it back
    // and empty it of the earlier "2.5".
    context.events.Deliver(toNone);
    variable.SetTypeCode(kTypeWithoutEditor);
    variable.log.Clear();
    context.events.Deliver(toNone);
    EXPECT_EQ(Shown(), QVariant(QString()));
    // With the group gone, the page finds out that there is no value without trying to read the
    // property.
    EXPECT_EQ(variable.log.Count("GetProperty"), 0);
}

// No pane shows a value of such a type, so a store must not put the shown
// pane's value in place of the stored text.
TEST_F(PageTest, StoringAnUnsupportedTypeAddsTheGroupAndKeepsTheStoredText) {
    // The cast gives both elements the type const char*; with a bare nullptr the type of the list
    // could not be deduced. The two rounds cover a variable with a stored text and one with none.
    for (const char* text : {"5", static_cast<const char*>(nullptr)}) {
        qv::host::HostVariable other(kTypeWithoutEditor);
        if (text != nullptr) {
            other.AddGroup("Initial Value");
            other.SetText("Initial Value:Value", text);
        }
        page->LoadVariable(other);
        other.log.Clear();
        page->StoreVariable(other, true);
        EXPECT_EQ(other.log.Count("AddPropertyGroup"), 1);
        EXPECT_EQ(other.log.Count("SetProperty"), 0);
        EXPECT_TRUE(other.HasGroup("Initial Value"));
        // In the round without a text the group now exists but holds no value: enabling the
        // initial value must not invent one for a type that has no editor.
        EXPECT_EQ(other.Text("Initial Value:Value"),
                  text != nullptr ? std::optional<std::string>(text) : std::nullopt);
    }
}

// Goes from a type with decimals to an integer type and back, because the one spin box is set up
// anew for each type. For Int16, 40000 is above the maximum, so 32767 is shown and stored.
TEST_F(PageTest, LoadingAgainSetsUpTheAnalogPaneForTheNewType) {
    Give(dialog::kTypeFloat64, "0.5");
    Load();
    EXPECT_EQ(AnalogBox()->decimals(), 8);
    Give(dialog::kTypeInt16, "40000");
    Load();
    EXPECT_EQ(AnalogBox()->decimals(), 0);
    EXPECT_EQ(Shown(), QVariant(32767.0));
    EXPECT_EQ(Store(), "32767.000000");
    Give(dialog::kTypeFloat64, "0.5");
    Load();
    EXPECT_EQ(AnalogBox()->decimals(), 8);
    // Limits left over from Int16 would still read 32767 here, and a precision left at 0 decimals
    // would round 0.5 to a whole number.
    EXPECT_EQ(AnalogBox()->maximum(), std::numeric_limits<double>::max());
    EXPECT_EQ(Store(), "0.5");
}

// The stack starts on the analog place, so a store with no load before it takes that pane's zero.
// No text was loaded that could be kept as it was, so the six-decimal form is written.
TEST_F(PageTest, StoringBeforeLoadingWritesTheAnalogPanesValue) {
    EXPECT_EQ(Store(), "0.000000");
}

// Every byte is a character of the ANSI code page (1252): shown as that
// character and stored back as the same byte.
TEST_F(PageTest, EveryByteIsShownAsItsCodePageCharacterAndStoredUnchanged) {
    std::string text;
    // Starts at 1, leaving out the zero byte that would end a C string. The counter is an int
    // because an unsigned char could never exceed 0xFF and the loop would not end.
    for (int c = 0x01; c <= 0xFF; ++c) {
        text += static_cast<char>(c);
    }
    Give(dialog::kTypeString, text);
    Load();
    const QString shown = StringEdit()->text();
    ASSERT_EQ(shown.size(), static_cast<int>(text.size()));
    // The text begins with byte 0x01, so byte n stands at index n - 1: the euro byte 0x80 is at
    // index 127.
    const auto at = [&](int byte) { return shown.at(byte - 1).unicode(); };
    EXPECT_EQ(at(0x41), 0x41);
    EXPECT_EQ(at(0x80), 0x20AC) << "euro sign";
    EXPECT_EQ(at(0x8A), 0x0160);
    EXPECT_EQ(at(0x9F), 0x0178);
    EXPECT_EQ(at(0x81), 0x0081) << "unassigned in the code page";
    EXPECT_EQ(at(0xE9), 0x00E9);
    EXPECT_EQ(Store(), text);
}

// The edit refuses what the code page cannot hold, so that what the user sees
// is what is stored.
TEST_F(PageTest, TheStringEditTakesOnlyCharactersOfTheCodePage) {
    const struct {
        const char16_t* typed;
        const char* stored;  // null: refused
    } cases[] = {
        {u"a", "xa"},
        {u"\u20AC", "x\x80"},  // the euro sign
        {u"\u0160", "x\x8A"},
        {u"\u00E9", "x\xE9"},
        {u"\u0101", nullptr},      // has only a best fit, 'a'
        {u"\u4E2D", nullptr},      // has none
        {u"\U0001F600", nullptr},  // two UTF-16 units
        {u"ab\u4E2Dcd", nullptr},  // a paste is refused whole
    };
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        // Loads "x" afresh for each case, so an accepted character stands after exactly one letter
        // and a refused one leaves exactly that letter.
        Give(dialog::kTypeString, "x");
        Load();
        Type(StringEdit(), typed);
        if (c.stored != nullptr) {
            EXPECT_EQ(StringEdit()->text(), QStringLiteral("x") + typed);
            EXPECT_EQ(Store(), c.stored);
        } else {
            // Refusal has to leave both the field and the stored text alone. Taking U+0101 by its
            // best fit would store "xa", which is not what was typed, and for the mixed paste not
            // even the four plain letters may go in.
            EXPECT_EQ(StringEdit()->text(), QStringLiteral("x")) << typed.toStdString();
            EXPECT_EQ(Store(), "x");
        }
    }
}

// The text has 1,048,576 characters, far beyond the 32,767 that a QLineEdit holds by default, so
// the edit must allow more or loading would cut the text. The repeating alphabet makes lost or
// shifted parts visible.
TEST_F(PageTest, AOneMegabyteStringSurvivesLoadAndStore) {
    std::string text(1 << 20, ' ');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char>('a' + i % 26);
    }
    Give(dialog::kTypeString, text);
    Load();
    const std::string stored = Store();
    EXPECT_EQ(stored.size(), text.size());
    // Compares inside EXPECT_TRUE, since EXPECT_EQ would print both megabyte strings on a failure.
    EXPECT_TRUE(stored == text) << "the text changed";
}

TEST_F(PageTest, StoringDisabledRemovesTheGroupAndWritesNothing) {
    Give(dialog::kTypeBoolean, "True");
    Load();
    // Drops the calls that loading made, so that the exact list below covers the store alone.
    variable.log.Clear();
    page->StoreVariable(variable, false);
    // A disabled store makes this one call: it does not even ask for the type. The value goes away
    // together with its group.
    EXPECT_EQ(variable.log.Calls(), std::vector<std::string>{"RemovePropertyGroup"});
    EXPECT_FALSE(variable.HasGroup("Initial Value"));
    EXPECT_FALSE(variable.Text("Initial Value:Value").has_value());
    EXPECT_EQ(context.catalog.lastName, u"Initial Value");
}

TEST_F(PageTest, StoringEnabledAddsTheGroupAndWritesOnceEvenWhenNothingChanged) {
    variable.SetTypeCode(dialog::kTypeBoolean);
    Load();
    // Loading a variable without an initial value shows a default in the pane but must not create
    // the group; that is left to the store.
    EXPECT_FALSE(variable.HasGroup("Initial Value"));
    for (int i = 0; i < 2; ++i) {
        variable.log.Clear();
        page->StoreVariable(variable, true);
        // The order matters as well as the count: the group is added before the value is written
        // into it. The second round finds the group and an equal value already there and still
        // makes the same three calls, so a store does not depend on what an earlier one did.
        EXPECT_EQ(variable.log.Calls(),
                  (std::vector<std::string>{"AddPropertyGroup", "GetDataType", "SetProperty"}));
        EXPECT_TRUE(variable.HasGroup("Initial Value"));
        EXPECT_EQ(variable.Text("Initial Value:Value"), "False");
    }
    EXPECT_EQ(context.catalog.lastName, u"Initial Value");
}

// ---- OnEvent ----

TEST_F(PageTest, EventsOfOtherKindsAreIgnored) {
    Give(dialog::kTypeBoolean, "True");
    Load();
    variable.SetTypeCode(dialog::kTypeString);
    // The type has already been changed to string, so handling one of these events by mistake
    // would leave the Boolean pane. The event log shows that the kind is the first thing asked,
    // and that for a foreign kind the variable is not fetched at all.
    for (std::int32_t kind : {0, 2, -1}) {
        variable.log.Clear();
        HostDialogEvent event(kind, variable);
        context.events.Deliver(event);
        EXPECT_EQ(event.log.Calls(), std::vector<std::string>{"GetKind"});
        EXPECT_TRUE(variable.log.Calls().empty());
        EXPECT_EQ(ShownPane(), dialog::kBooleanPane);
    }
}

// Nothing stored to re-encode: the new type's editor shows its zero value,
// and nothing is read or written.
TEST_F(PageTest, ATypeChangeOfAVariableWithoutInitialValueShowsTheNewTypesZero) {
    const struct {
        std::int32_t from;
        std::int32_t to;
        const char* before;  // what the new type's pane held
        QVariant shown;
    } cases[] = {
        {1, 10, "True", QStringLiteral("False")},
        {10, 11, "text", QString()},
        {11, 13, "255", QStringLiteral("0x00000000")},
        {13, 2, "2.5", 0.0},
    };
    // First gives the target pane a value other than zero, then moves to the old type and removes
    // the initial value. In the first row the Boolean pane is left on True, and the change from 1
    // to 10 has to show False: a page that merely switched panes would show the stale True.
    for (const auto& c : cases) {
        Give(c.to, c.before);
        Load();
        Give(c.from, "1");
        Load();
        page->StoreVariable(variable, false);
        variable.SetTypeCode(c.to);
        variable.log.Clear();
        HostDialogEvent event(dialog::kDataTypeChanged, variable);
        context.events.Deliver(event);
        EXPECT_EQ(ShownPane(), PaneForTypeCode(c.to)) << c.to;
        EXPECT_EQ(Shown(), c.shown) << c.to;
        EXPECT_EQ(variable.log.Count("GetProperty"), 0);
        EXPECT_EQ(variable.log.Count("SetProperty"), 0);
        EXPECT_EQ(variable.log.Count("AddPropertyGroup"), 0);
        EXPECT_FALSE(variable.HasGroup("Initial Value"));
    }
    // The last row changed to type 2, an integer type; the field would have 8 decimals if it were
    // still set up for type 1.
    EXPECT_EQ(AnalogBox()->decimals(), 0) << "set up for the new number type";
}

// Within the analog pane the event neither loads nor stores, but the spin box
// takes the new type's range and decimals, so the next store is in range.
TEST_F(PageTest, ATypeChangeWithinThePaneNeitherLoadsNorStores) {
    // In the first row 300.5 is above the maximum of type 2, so the field drops to 127 while the
    // variable still holds "300.5"; the next store writes "127.000000". With "2.4" and type 5 the
    // loss of the decimals rounds to 2, and "-5" rises to 0, the minimum of type 3.
    const struct {
        std::int32_t from;
        const char* text;
        std::int32_t to;
        double shown;
        int decimals;
        const char* stored;
    } cases[] = {
        {1, "300.5", 2, 127.0, 0, "127.000000"},
        {1, "-5", 3, 0.0, 0, "0.000000"},
        {1, "2.4", 5, 2.0, 0, "2.000000"},
        {0, "-1e30", 6, -2147483648.0, 0, "-2147483648.000000"},
        {2, "100", 1, 100.0, 8, "100"},  // the same value: the text stays as stored
    };
    for (const auto& c : cases) {
        Give(c.from, c.text);
        Load();
        variable.SetTypeCode(c.to);
        variable.log.Clear();
        HostDialogEvent event(dialog::kDataTypeChanged, variable);
        context.events.Deliver(event);
        EXPECT_EQ(variable.log.Count("GetProperty"), 0) << c.to;
        EXPECT_EQ(variable.log.Count("SetProperty"), 0) << c.to;
        EXPECT_EQ(variable.log.Count("AddPropertyGroup"), 0) << c.to;
        // The change alters the field alone; the old text remains in the variable until the Store
        // call below.
        EXPECT_EQ(variable.Text("Initial Value:Value"), c.text);
        EXPECT_EQ(ShownPane(), dialog::kAnalogPane);
        EXPECT_EQ(Shown(), QVariant(c.shown)) << c.text << " to " << c.to;
        EXPECT_EQ(AnalogBox()->decimals(), c.decimals) << c.to;
        EXPECT_EQ(Store(), c.stored) << c.text << " to " << c.to;
    }
}

struct Retype {
    std::int32_t from;
    // Every row has a text, unlike in RoundTrip, and PrintTo streams it without a null test.
    const char* text;
    std::int32_t to;
    QVariant shown;
    const char* stored;
};

void PrintTo(const Retype& c, std::ostream* os) {
    *os << c.from << " '" << c.text << "' to " << c.to;
}

class RetypeTest : public PageTest, public ::testing::WithParamInterface<Retype> {};

// A change to another pane acts as a load followed by a store: the text is read once, shown by the
// new editor and written back in the new type's form, all while the event is being delivered. The
// variable is therefore changed before the host calls StoreVariable. AddPropertyGroup is called
// even though Give has already supplied a value.
TEST_P(RetypeTest, ATypeChangeToAnotherPaneReencodesTheStoredText) {
    const Retype& c = GetParam();
    Give(c.from, c.text);
    Load();
    variable.SetTypeCode(c.to);
    variable.log.Clear();
    HostDialogEvent event(dialog::kDataTypeChanged, variable);
    context.events.Deliver(event);
    EXPECT_EQ(event.log.Calls(), (std::vector<std::string>{"GetKind", "GetVariable"}));
    EXPECT_EQ(variable.log.Count("GetProperty"), 1);
    EXPECT_EQ(variable.log.Count("AddPropertyGroup"), 1);
    EXPECT_EQ(variable.log.Count("SetProperty"), 1);
    EXPECT_EQ(variable.log.Count("RemovePropertyGroup"), 0);
    EXPECT_EQ(ShownPane(), PaneForTypeCode(c.to));
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(variable.Text("Initial Value:Value"), c.stored);
}

// The old text is read by the rules of the new type, not converted from the old value: "255" from
// a bit array is clamped to 127 by type 2 and stored as "127.000000", and "-5" is neither Boolean
// word and becomes "False". Where the new form equals the old text, as with "True", it is written
// all the same.
const Retype kRetypes[] = {
    {10, "true", 11, QStringLiteral("true"), "true"},
    {11, "True", 10, QStringLiteral("True"), "True"},
    {1, "-5", 10, QStringLiteral("False"), "False"},
    {1, "-5", 11, QStringLiteral("-5"), "-5"},
    {11, "42", 13, QStringLiteral("0x0000002a"), "42"},
    {11, "abc", 13, QStringLiteral("0x00000000"), "0"},
    {13, "255", 2, 127.0, "127.000000"},
    {10, "False", 1, 0.0, "0.000000"},
    // From a type without an editor, even to the pane that happens to be shown.
    {12, "5", 1, 5.0, "5"},
    {14, "true", 10, QStringLiteral("True"), "True"},
    {-1, "42", 13, QStringLiteral("0x0000002a"), "42"},
    {12, "text", 11, QStringLiteral("text"), "text"},
};

INSTANTIATE_TEST_SUITE_P(Table, RetypeTest, ::testing::ValuesIn(kRetypes));

}  // namespace
