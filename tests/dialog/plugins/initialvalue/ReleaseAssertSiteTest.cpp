// The page's release assertion: a type code without a pane is reported as the
// machine's setting says, and the page goes on, showing the stored text.
#include <gtest/gtest.h>

#include <QString>
#include <QVariant>

#include <optional>
#include <string>

#include "platform/emulated/Hooks.h"
#include "support/EventLogFiles.h"
#include "support/PageFixture.h"
#include "support/RegistryScratchKey.h"
#include "support/ScratchFolder.h"

namespace {

namespace emu = qv::platform::emulated;
using namespace qv::test::eventlog;

// The end of the box's text; the module path before it is left unchecked. ModeTwoLogsTheSite
// repeats the same path, line and message as its own literals, so a change here needs one there
// too.
constexpr char kReport[] =
    "    File: dialog/plugins/initialvalue/InitialValuePage\n"
    "    Line: 103\n"
    "\n"
    "    Message: Initial value page does not support current data type.\n";

class PageReleaseAssertTest : public qv::test::PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        // Puts the log under the scratch folder, where ModeTwoLogsTheSite reads it back.
        installer.SetString(u"QVPUBAPPDATADIR", folder.Path());
    }
    // Shows a Boolean, then loads a variable of a type without an editor.
    void LoadUnsupportedType() {
        // The Boolean comes first so that the string pane seen later must come from the second
        // load and not from the starting state.
        Give(qv::variable::dialog::kTypeBoolean, "True");
        Load();
        // A failed ASSERT leaves only this helper; the calling test still runs on to its own
        // checks.
        ASSERT_EQ(ShownPane(), qv::variable::dialog::kBooleanPane);
        Give(qv::test::kTypeWithoutEditor, "99");
        Load();
        EXPECT_EQ(ShownPane(), qv::variable::dialog::kStringPane);
        EXPECT_EQ(Shown(), QVariant(QStringLiteral("99")));
    }

    qv::test::ScratchFolder folder;
    qv::test::RegistryScratchKey installer{qv::platform::HKEY_LOCAL_MACHINE,
                                           u"Software\\Quorvane\\Common\\Installer"};
    // Optional so that a test can end the key before the page loads.
    std::optional<qv::test::RegistryScratchKey> settings{
        std::in_place, qv::platform::HKEY_LOCAL_MACHINE, u"Software\\Quorvane\\Common\\ZEL Shared"};
};

// Once per load: storing the variable afterwards raises nothing more.
TEST_F(PageReleaseAssertTest, ModeOneShowsTheSiteInABox) {
    settings->SetDword(u"ShowReleaseAsserts", 1);
    emu::ScopedMessageBoxCapture boxes;
    LoadUnsupportedType();
    EXPECT_EQ(Store(), "99");
    const auto calls = boxes.Calls();
    // Two loads and a store, yet one box: neither the Boolean nor the store adds another.
    ASSERT_EQ(calls.size(), 1U);
    const std::string& text = calls[0].text;
    EXPECT_EQ(
        text.rfind("An unexpected condition occurred. Contact Quorvane with this information.\n"
                   "    Module: ",
                   0),
        0U);
    EXPECT_EQ(text.substr(text.size() - std::string(kReport).size()), kReport);
    EXPECT_EQ(calls[0].caption, "Unexpected Program Condition!");
}

TEST_F(PageReleaseAssertTest, ModeTwoLogsTheSite) {
    settings->SetDword(u"ShowReleaseAsserts", 2);
    // The size is counted in rows, as the capacity of 4 below confirms.
    settings->SetDword(u"ReleaseAssertLogFileSize", 4);
    LoadUnsupportedType();
    const LogFile log = ReadLog(folder.Path() + u"\\ZEL\\Error Logs\\" + ExecutableLogName());
    ASSERT_EQ(log.Capacity(), 4U);
    EXPECT_EQ(log.InUse(), 1U);
    EXPECT_EQ(log.Description(1), "Initial value page does not support current data type.");
    // Fields sit at fixed byte offsets in a row and are trimmed of padding: the file takes bytes
    // 127 to 381, the line number 404 to 409.
    EXPECT_EQ(LogFile::Trimmed(log.RowBytes(1).substr(127, 255)),
              "dialog/plugins/initialvalue/InitialValuePage");
    EXPECT_EQ(LogFile::Trimmed(log.RowBytes(1).substr(404, 6)), "103");
}

TEST_F(PageReleaseAssertTest, WithoutTheSettingNothingIsReported) {
    settings.reset();
    emu::ScopedMessageBoxCapture boxes;
    LoadUnsupportedType();
    EXPECT_TRUE(boxes.Calls().empty());
    // The log's folder would be under this path, so its absence rules out a log file as well.
    EXPECT_FALSE(Exists(folder.Path() + u"\\ZEL"));
}

}  // namespace
