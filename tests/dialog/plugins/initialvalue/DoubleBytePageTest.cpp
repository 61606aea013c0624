// The string pane under a double-byte ANSI code page (932), where bytes that
// the code page does not define, or defines twice, read as other characters:
// loading and storing alone must give the host its text back unchanged.
#include <gtest/gtest.h>

#include <QString>
#include <QTest>

#include <string>

#include "qv/zel/DllString.h"
#include "support/PageFixture.h"
#include "support/StringText.h"
#ifndef _WIN32
#include "platform/emulated/Hooks.h"
#endif

using qv::host::HostDialogEvent;
using qv::test::PageTest;
using qv::test::Type;
namespace dialog = qv::variable::dialog;

namespace {

// On Linux the emulated platform's hook chooses the code page; under Wine the
// program runs in a Japanese locale, which gives it (see CMakeLists.txt).
class DoubleBytePageTest : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        ASSERT_EQ(qv::test::Text(qv::zel::DllWString("\x82\xA0")), u"\u3042")
            << "the ANSI code page is not 932";
    }

#ifndef _WIN32
    qv::platform::emulated::ScopedAnsiCodePage codePage{932};
#endif
};

QString Wide(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Each is shown with the system's reading and stored back as it was, however
// often; a text of the code page's own characters reads back as itself.
TEST_F(DoubleBytePageTest, LoadingAndStoringGiveBackTheStoredBytes) {
    const struct {
        const char* stored;
        const char16_t* shown;
    } cases[] = {
        {"abc\x82", u"abc\u30FB"},  // a lead byte at the end
        {"\x81\x20x", u"\u30FBx"},  // a lead byte with a byte that cannot follow it
        {"\x85\x40", u"\u30FB"},    // a code without a character
        {"\xED\x40", u"\u7E8A"},    // stored as this character's other code, FA 5C
        {"\x82\xA0\x81\x20", u"\u3042\u30FB"},
        {"\x82\xA0\x88\xEA", u"\u3042\u4E00"},  // reads back as itself
        {"\xB1\x80", u"\uFF71\u0080"},
    };
    for (const auto& c : cases) {
        Give(dialog::kTypeString, c.stored);
        Load();
        EXPECT_EQ(StringEdit()->text(), Wide(c.shown)) << c.stored;
        EXPECT_EQ(Store(), c.stored);
        EXPECT_EQ(Store(), c.stored) << "a second store";
    }
}

// A type change to the string pane loads and stores at once: nothing changes.
TEST_F(DoubleBytePageTest, ATypeChangeToTheStringPaneKeepsTheStoredBytes) {
    Give(dialog::kTypeBoolean, "\x81\x20x");
    Load();
    variable.SetTypeCode(dialog::kTypeString);
    HostDialogEvent event(dialog::kDataTypeChanged, variable);
    context.events.Deliver(event);
    EXPECT_EQ(StringEdit()->text(), Wide(u"\u30FBx"));
    EXPECT_EQ(variable.Text("Initial Value:Value"), "\x81\x20x");
}

// What the user edits is stored as shown, in the code page; an edit undone is
// no edit.
TEST_F(DoubleBytePageTest, AnEditedTextIsStoredAsShown) {
    Give(dialog::kTypeString, "\x81\x20x");
    Load();
    Type(StringEdit(), Wide(u"\u4E2D"));
    EXPECT_EQ(StringEdit()->text(), Wide(u"\u30FBx\u4E2D"));
    EXPECT_EQ(Store(), "\x81\x45x\x92\x86");

    Give(dialog::kTypeString, "\x81\x20x");
    Load();
    Type(StringEdit(), QStringLiteral("y"));
    QTest::keyClick(StringEdit(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(StringEdit()->text(), Wide(u"\u30FBx"));
    EXPECT_EQ(Store(), "\x81\x20x");
}

// The kept bytes belong to the text they came with: any later load replaces
// them, also one that shows another pane first.
TEST_F(DoubleBytePageTest, ALaterLoadForgetsTheKeptBytes) {
    const struct {
        int type;
        const char* text;
    } loads[] = {
        {dialog::kTypeString, "abc"},
        {dialog::kTypeString, ""},
        {dialog::kTypeString, "\x85\x40"},
    };
    for (const auto& later : loads) {
        Give(dialog::kTypeString, "\x81\x20x");
        Load();
        Give(dialog::kTypeBitArray, "7");
        Load();
        EXPECT_EQ(Store(), "7");
        Give(later.type, later.text);
        Load();
        EXPECT_EQ(Store(), later.text);
    }
}

}  // namespace
