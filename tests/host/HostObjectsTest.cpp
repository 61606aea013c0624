// The host's in-memory objects behave as the page expects of a host.
#include <gtest/gtest.h>

#include <QLocale>
#include <QString>

#include <string>
#include <vector>

#include "host/HostObjects.h"
#include "host/HostTranslations.h"
#include "host/PageModule.h"
#include "qv/zel/DllString.h"

using qv::host::HostDialogContext;
using qv::host::HostVariable;
using qv::zel::DllString;

namespace {

// The value is three bytes with a zero in the middle. Both the explicit length here and Size() in
// the comparison are needed: read as a C string it would end after "a", and the loss of "\0b"
// would go unnoticed.
TEST(HostVariableTest, FillsTheCallersStringOrLeavesItEmpty) {
    HostVariable variable;
    variable.SetText("Initial Value:Value", std::string("a\0b", 3));
    DllString value;
    EXPECT_EQ(variable.GetProperty(DllString("Initial Value:Value"), value), 0);
    EXPECT_EQ(std::string(value.Text(), value.Size()), std::string("a\0b", 3));
    DllString missing;
    // A name that was never set gives a non-zero result, where 0 means found, and the caller's
    // string stays empty.
    EXPECT_NE(variable.GetProperty(DllString("Other"), missing), 0);
    EXPECT_TRUE(missing.IsEmpty());
}

TEST(HostVariableTest, RemovingAGroupDropsItsPropertiesOnly) {
    HostDialogContext context;
    HostVariable variable;
    const auto group = context.catalog.FindGroup(u"Initial Value");
    ASSERT_NE(group, nullptr);
    // Group names are matched case-sensitively, and an unknown one gives null.
    EXPECT_EQ(context.catalog.FindGroup(u"initial value"), nullptr);
    variable.AddPropertyGroup(group);
    EXPECT_TRUE(variable.HasPropertyGroup(DllString("Initial Value")));
    variable.SetText("Initial Value:Value", "1");
    // This name shares its first thirteen characters with the group "Initial Value" but goes on
    // with "s" where the group's own properties have the colon. A removal that compared the bare
    // group name as a prefix would drop this property too.
    variable.SetText("Initial Values:Other", "2");
    variable.RemovePropertyGroup(group);
    EXPECT_FALSE(variable.HasPropertyGroup(DllString("Initial Value")));
    EXPECT_FALSE(variable.Text("Initial Value:Value").has_value());
    EXPECT_EQ(variable.Text("Initial Values:Other"), "2");
}

TEST(HostServicesTest, TypeCodesComeFromTheVariablesHandle) {
    HostDialogContext context;
    HostVariable variable(13);
    // The start value is none of the codes used here, so a call that leaves the output untouched
    // can be told from one that writes it.
    std::int32_t code = -7;
    context.services.GetTypeCode(variable.GetDataType(), &code, nullptr, nullptr);
    EXPECT_EQ(code, 13);
    variable.SetTypeCode(2);
    context.services.GetTypeCode(variable.GetDataType(), &code, nullptr, nullptr);
    EXPECT_EQ(code, 2);
    code = -7;
    // A null handle is answered with a failure, and the output keeps its -7.
    EXPECT_NE(context.services.GetTypeCode(nullptr, &code, nullptr, nullptr), 0);
    EXPECT_EQ(code, -7);
}

// The page's faults the tests look for: a call on a placeholder slot is
// recorded under that slot's name, whichever interface it belongs to.
TEST(HostObjectsTest, ACallOnAPlaceholderSlotIsRecordedUnderItsName) {
    HostDialogContext context;
    HostVariable variable;
    // The slots are called through the interface type, the way a page reaches them, while the log
    // is read from the concrete object.
    qv::variable::dialog::Variable& asVariable = variable;
    asVariable.Reserved0();
    asVariable.Reserved26();
    EXPECT_EQ(variable.log.Calls(), (std::vector<std::string>{"Reserved0", "Reserved26"}));
    EXPECT_EQ(variable.log.Unexpected(), 2);

    qv::variable::dialog::DialogContext& asContext = context;
    asContext.Reserved3();
    static_cast<qv::variable::dialog::HostServices&>(context.services).Reserved10();
    static_cast<qv::variable::dialog::PropertyGroupCatalog&>(context.catalog).Reserved7();
    // Each object has a log of its own: the three calls went to three objects, and none shows up
    // in another's log.
    EXPECT_EQ(context.log.Calls(), std::vector<std::string>{"Reserved3"});
    EXPECT_EQ(context.services.log.Calls(), std::vector<std::string>{"Reserved10"});
    EXPECT_EQ(context.catalog.log.Calls(), std::vector<std::string>{"Reserved7"});
}

// A context that stops recording stops it for every object it hands out; the
// objects answer as before.
TEST(HostObjectsTest, AContextThatStopsRecordingKeepsNoLogAnywhere) {
    HostDialogContext context;
    // Called before recording stops, so this one entry must survive; the second GetServices call
    // further down must add none.
    context.GetServices();
    context.StopRecording();
    EXPECT_NE(context.GetPropertyGroupCatalog()->FindGroup(u"Initial Value"), nullptr);
    std::int32_t code = -7;
    HostVariable variable(13);
    context.GetServices()->GetTypeCode(variable.GetDataType(), &code, nullptr, nullptr);
    EXPECT_EQ(code, 13);
    // A null listener is counted like any other, which shows that the event source still works
    // while its log stays empty.
    context.GetEventSource()->AddListener(nullptr);
    EXPECT_EQ(context.events.ListenerCount(), 1U);
    EXPECT_EQ(context.log.Calls(), std::vector<std::string>{"GetServices"}) << "kept";
    EXPECT_TRUE(context.catalog.log.Calls().empty());
    EXPECT_TRUE(context.services.log.Calls().empty());
    EXPECT_TRUE(context.events.log.Calls().empty());
    // The variable was made by the test, not handed out by the context, so its log still runs and
    // holds the one GetDataType call made above.
    EXPECT_EQ(variable.log.Calls(), std::vector<std::string>{"GetDataType"}) << "not the context's";
}

// The dialog's numbers follow its words: formats that write them otherwise
// than the UI language give way to the language's own.
TEST(UiLocaleTest, NumbersAreWrittenAsTheUiLanguageWritesThem) {
    using qv::host::UiLocale;
    // Both locales are spelled out so that the machine's own settings play no part. They differ in
    // both signs: 1,234.5 in English is 1.234,5 in German.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(UiLocale(english, QStringLiteral("de")).decimalPoint(), german.decimalPoint());
    EXPECT_EQ(UiLocale(english, QStringLiteral("de")).groupSeparator(), german.groupSeparator());
    EXPECT_EQ(UiLocale(german, QStringLiteral("en-US")).decimalPoint(), english.decimalPoint());
    // Formats that already agree with the language come back equal as a whole locale, not just in
    // their two signs.
    EXPECT_EQ(UiLocale(german, QStringLiteral("de")), german);
    // No UI language known: the formats as they are.
    EXPECT_EQ(UiLocale(german, QString()), german);
}

TEST(PageModuleTest, AFileThatIsNoPageModuleIsRefused) {
    try {
        qv::host::PageModule module(QStringLiteral("/nonexistent/initialvaluepage.so"));
        // Reached only if the constructor did not throw. FAIL also returns from the test, so the
        // second case is then not run.
        FAIL() << "loaded";
    } catch (const qv::host::ModuleError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot load"), std::string::npos) << e.what();
    }
    try {
        // This library does load, so the refusal has to come from the missing entry point; the
        // message is what tells the two failures apart, as both throw ModuleError.
        qv::host::PageModule module(QStringLiteral(QV_LIBRARY_WITHOUT_GETINTERFACE));
        FAIL() << "loaded";
    } catch (const qv::host::ModuleError& e) {
        EXPECT_NE(std::string(e.what()).find("has no GetInterface"), std::string::npos) << e.what();
    }
}

}  // namespace
