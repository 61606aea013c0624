// Linux only: release assertions in message boxes (captured), without the
// executable's path, when no thread can be started, when memory runs out, and
// the report of a directory lookup that fails while the log looks for its
// own directory.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "support/EventLogFiles.h"
#include "support/ReleaseAssertFixture.h"
#include "platform/Error.h"
#include "platform/MessageBox.h"
#include "platform/emulated/Hooks.h"
#include "qv/zel/osdep/GetCommonAppDataDirectory.h"
#include "qv/zel/osdep/MessageBoxOnThread.h"
#include "qv/zel/osdep/ReleaseAssert.h"
#include "support/AllocationGuard.h"

namespace {

namespace emu = qv::platform::emulated;
using namespace qv::test::eventlog;
using qv::zel::osdep::MessageBoxOnThread;
using qv::zel::osdep::ReleaseAssert;

// Passed as the file of each assertion here but one, and spelled into BoxText, so the two must
// stay the same constant.
constexpr char kSite[] = "qv/zel/osdep/Sample";

// The fixture is stacked on the allocation guard test, so the release assertion set-up and the
// allocation checks apply to the same tests, and RunningOutOfMemoryNeverEscapes can make
// allocations fail.
class ReleaseAssertHookTest : public qv::test::ReleaseAssertFixture<qv::test::AllocationGuardTest> {
  protected:
    // Clears the failure hooks before the base fixture cleans up, so that its own clean-up does
    // not run into them. This also happens when an ASSERT ends a test early, because TearDown
    // still runs then, and no failure carries over into the next test.
    void TearDown() override {
        emu::FailGetModuleFileName(0);
        emu::FailThreadStart(0);
        emu::FailShellFolder(false, false);
        ReleaseAssertFixture::TearDown();
    }

    // Asks for the path the same way on each call, so it cannot be used while
    // FailGetModuleFileName is in force. The check is an EXPECT because an ASSERT cannot stand in
    // a function that returns a value. The zeroed buffer gives empty text if the call fails.
    static std::string Executable() {
        char path[260] = {};
        EXPECT_NE(qv::platform::GetModuleFileNameA(nullptr, path, sizeof path), 0U);
        return path;
    }

    // Builds the whole expected text, so a change of a single space or line break in the box shows
    // up as a failure. The line comes as text, which lets a caller write "-42" exactly as the box
    // must print it.
    static std::string BoxText(const std::string& module, const std::string& line,
                               const std::string& message) {
        return "An unexpected condition occurred. Contact Quorvane with this information.\n"
               "    Module: " +
               module + ":\n    File: " + kSite + "\n    Line: " + line +
               "\n\n    Message: " + message + "\n";
    }
};

TEST_F(ReleaseAssertHookTest, ModeOneShowsTheBoxOnAThreadOfItsOwn) {
    settings->SetDword(u"ShowReleaseAsserts", 1);
    settings->SetDword(u"ReleaseAssertLogFileSize", 5);  // no effect in this mode
    emu::ScopedMessageBoxCapture boxes;
    // The negative line checks that the number is printed as signed: -42 must not turn into a
    // large positive number.
    ReleaseAssert("x != 0", "Something went wrong.", kSite, -42);
    const auto calls = boxes.Calls();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].text, BoxText(Executable(), "-42", "Something went wrong."));
    EXPECT_EQ(calls[0].caption, "Unexpected Program Condition!");
    EXPECT_EQ(calls[0].type, 0x201030U);
    EXPECT_FALSE(calls[0].hasOwner);
    // A different thread id shows that the box did not run on the thread that raised the
    // assertion.
    EXPECT_NE(calls[0].thread, std::this_thread::get_id());
    // Mode 1 shows the box and writes nothing: the log's directory is not even created.
    EXPECT_FALSE(Exists(LogDirectory()));
}

TEST_F(ReleaseAssertHookTest, OtherModesShowNoBox) {
    emu::ScopedMessageBoxCapture boxes;
    ReleaseAssert("false", "m", kSite, 1);  // a key without the value
    // With the key gone, the settings are written through a fresh scratch key below.
    RemoveSettings();
    ReleaseAssert("false", "m", kSite, 1);  // no key at all
    qv::test::RegistryScratchKey again(qv::platform::HKEY_LOCAL_MACHINE,
                                       u"Software\\Quorvane\\Common\\ZEL Shared");
    for (std::uint32_t mode : {0U, 3U}) {
        again.SetDword(u"ShowReleaseAsserts", mode);
        ReleaseAssert("false", "m", kSite, 1);
    }
    // The mode must be a number: the text "1" does not count as mode 1.
    again.SetString(u"ShowReleaseAsserts", u"1");
    ReleaseAssert("false", "m", kSite, 1);
    // One check at the end covers all five assertions, because the capture collects boxes for the
    // whole test.
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(ReleaseAssertHookTest, TheMessageIsTextEvenWithFormatDirectives) {
    settings->SetDword(u"ShowReleaseAsserts", 1);
    emu::ScopedMessageBoxCapture boxes;
    // No arguments follow the message, so using it as a format would read values that were never
    // passed, and %n would write through one of them. The "%%" must also arrive as two characters,
    // not one.
    ReleaseAssert("false", "%s %d %n %%", kSite, 7);
    ASSERT_EQ(boxes.Calls().size(), 1U);
    EXPECT_EQ(boxes.Calls()[0].text, BoxText(Executable(), "7", "%s %d %n %%"));
}

TEST_F(ReleaseAssertHookTest, ANullMessageOrFileShowsAsEmptyText) {
    settings->SetDword(u"ShowReleaseAsserts", 1);
    emu::ScopedMessageBoxCapture boxes;
    ReleaseAssert("false", nullptr, kSite, 7);
    ReleaseAssert("false", "m", nullptr, 8);
    ASSERT_EQ(boxes.Calls().size(), 2U);
    EXPECT_EQ(boxes.Calls()[0].text, BoxText(Executable(), "7", ""));
    // BoxText has no case for a missing file, so the expected text is built with kSite and the
    // name is then cut out. What stays is "    File: " with nothing after it.
    std::string noFile = BoxText(Executable(), "8", "m");
    noFile.erase(noFile.find(kSite), std::string(kSite).size());
    EXPECT_EQ(boxes.Calls()[1].text, noFile);
}

TEST_F(ReleaseAssertHookTest, ALongMessageIsCutTo999CharactersOfBoxText) {
    settings->SetDword(u"ShowReleaseAsserts", 1);
    emu::ScopedMessageBoxCapture boxes;
    const std::string message(2000, 'm');
    // With 2000 characters the message alone is longer than the limit, whatever the length of the
    // executable's path.
    ReleaseAssert("false", message.c_str(), kSite, 7);
    ASSERT_EQ(boxes.Calls().size(), 1U);
    const std::string text = boxes.Calls()[0].text;
    EXPECT_EQ(text.size(), 999U);
    // The limit applies to the whole box text, heading lines included. Fewer than 999 characters
    // of the message are therefore left, and the closing line break is cut off too.
    EXPECT_EQ(text, BoxText(Executable(), "7", message).substr(0, 999));
}

TEST_F(ReleaseAssertHookTest, WithoutTheExecutablesPathTheBoxSaysUnknownAndTheLogGetsNothing) {
    // This failure stays in force for both halves of the test, first the box and then the log,
    // until TearDown clears it.
    emu::FailGetModuleFileName(qv::platform::ERROR_INSUFFICIENT_BUFFER);
    settings->SetDword(u"ShowReleaseAsserts", 1);
    {
        emu::ScopedMessageBoxCapture boxes;
        ReleaseAssert("false", "m", kSite, 7);
        ASSERT_EQ(boxes.Calls().size(), 1U);
        EXPECT_EQ(boxes.Calls()[0].text, BoxText("<unknown>", "7", "m"));
        // Spells the line out again, so that the expected text does not rest on BoxText alone.
        EXPECT_NE(boxes.Calls()[0].text.find("    Module: <unknown>:\n"), std::string::npos);
    }
    settings->SetDword(u"ShowReleaseAsserts", 2);
    ReleaseAssert("false", "m", kSite, 7);
    // The log file is named after the executable, so without a path there is no name to write to,
    // and not even the directory appears.
    EXPECT_FALSE(Exists(LogDirectory()));
}

TEST_F(ReleaseAssertHookTest, ABoxReturnsTheAnswerOfItsThread) {
    // The capture answers each box with IDCANCEL. That answer arises on the box's thread and has
    // to be carried back to the caller, which is what the next check looks at.
    emu::ScopedMessageBoxCapture boxes(qv::platform::IDCANCEL);
    EXPECT_EQ(MessageBoxOnThread(nullptr, "text", "caption", qv::platform::MB_OKCANCEL),
              qv::platform::IDCANCEL);
    ASSERT_EQ(boxes.Calls().size(), 1U);
    EXPECT_EQ(boxes.Calls()[0].text, "text");
    EXPECT_EQ(boxes.Calls()[0].caption, "caption");
    EXPECT_EQ(boxes.Calls()[0].type, qv::platform::MB_OKCANCEL);
}

TEST_F(ReleaseAssertHookTest, WhenNoThreadCanStartTheBoxIsSkipped) {
    emu::ScopedMessageBoxCapture boxes;
    // The failure covers one thread start and is then used up, so it is armed again below before
    // the assertion is tried.
    emu::FailThreadStart(1);
    // The result is 0 when no box could be shown, which differs from an answer such as IDCANCEL.
    EXPECT_EQ(MessageBoxOnThread(nullptr, "text", "caption", 0), 0);
    settings->SetDword(u"ShowReleaseAsserts", 1);
    emu::FailThreadStart(1);
    ReleaseAssert("false", "m", kSite, 7);  // returns at once
    EXPECT_TRUE(boxes.Calls().empty());
    // The next box has a thread again.
    ReleaseAssert("false", "m", kSite, 7);
    EXPECT_EQ(boxes.Calls().size(), 1U);
}

TEST_F(ReleaseAssertHookTest, SeveralThreadsMayShowBoxesAtOnce) {
    settings->SetDword(u"ShowReleaseAsserts", 1);
    emu::ScopedMessageBoxCapture boxes;
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The lambda copies t, since the loop goes on changing it while the thread runs. Each
        // thread passes its own number as the line.
        threads.emplace_back([t] { ReleaseAssert("false", "m", kSite, t); });
    }
    // All threads are joined before the boxes are counted. An assertion still under way could
    // otherwise add its box after the count.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(boxes.Calls().size(), std::size_t{kThreads});
}

// Both lookups of the directory failing raise the lookup's own assertion;
// in mode 2 the log asks for its directory while it builds itself, by the
// locating alone, which reports nothing: the one report is logged once.
TEST_F(ReleaseAssertHookTest, TheLookupsReportInModeTwoEndsAndIsLoggedOnce) {
    settings->SetDword(u"ShowReleaseAsserts", 2);
    // Takes away the first source of the directory, and the next line makes the shell's folder
    // fail as well. Only with both gone does the fallback directory come in.
    qv::platform::RegDeleteValueW(installer.Handle(), u"QVPUBAPPDATADIR");
    emu::FailShellFolder(true, true);
    const qv::zel::DllWString directory = qv::zel::osdep::GetCommonAppDataDirectory();
    const std::u16string fallback(directory.Text(), directory.Size());
    EXPECT_EQ(fallback, u"C:\\Temp\\Quorvane Common App Data");

    std::u16string logPath = ExecutableLogPath();
    // ExecutableLogPath starts with the scratch folder, but this log lies below the fallback
    // directory. Only that leading part is exchanged; the rest of the path is the same.
    logPath.replace(0, folder.Path().size(), fallback);
    const LogFile log = ReadLog(logPath);
    // A file has 643 bytes besides its rows and 685 bytes for each row: 643 + 685 * 1000 = 685643.
    ASSERT_EQ(log.bytes.size(), 643U + 685U * 1000);
    EXPECT_EQ(log.InUse(), 1U);
    EXPECT_EQ(log.Description(1),
              "failed to get common appdata directory from both registry and SHGetFolderPath()");
    EXPECT_EQ(LogFile::Trimmed(log.RowBytes(1).substr(127, 255)),
              "qv/zel/osdep/GetCommonAppDataDirectory");
    EXPECT_EQ(LogFile::Trimmed(log.RowBytes(1).substr(404, 6)), "61");

    // An assertion of its own, raised while the log does not exist yet, goes
    // through the same lookup and is logged once too.
    ResetModuleLog();
    // The log is built anew here and the lookup fails again, but building it must not add a second
    // report.
    ReleaseAssert("false", "outer", kSite, 5);
    const LogFile again = ReadLog(logPath);
    // Row 1 is the lookup's report from before, still in the file, and row 2 is "outer". A report
    // raised while the log was being built would make the count higher.
    EXPECT_EQ(again.InUse(), 2U);
    EXPECT_EQ(again.Description(2), "outer");
    // The fallback directory is not inside the test's scratch folder, so it is removed here.
    std::filesystem::remove_all(qv::test::HostPathOf(fallback));
}

TEST_F(ReleaseAssertHookTest, TheLookupsReportInModeOneIsOneBox) {
    settings->SetDword(u"ShowReleaseAsserts", 1);
    qv::platform::RegDeleteValueW(installer.Handle(), u"QVPUBAPPDATADIR");
    emu::FailShellFolder(true, true);
    emu::ScopedMessageBoxCapture boxes;
    qv::zel::osdep::GetCommonAppDataDirectory();
    ASSERT_EQ(boxes.Calls().size(), 1U);
    EXPECT_NE(boxes.Calls()[0].text.find("    File: qv/zel/osdep/GetCommonAppDataDirectory\n"
                                         "    Line: 61\n"),
              std::string::npos);
}

// Locating the directory reports nothing itself: a directory that stands in
// comes with the reason, for the caller to report.
TEST_F(ReleaseAssertHookTest, LocatingTheDirectoryLeavesTheReportToItsCaller) {
    settings->SetDword(u"ShowReleaseAsserts", 1);
    qv::platform::RegDeleteValueW(installer.Handle(), u"QVPUBAPPDATADIR");
    emu::ScopedMessageBoxCapture boxes;
    // The registry value is gone but the shell's folder still answers, so the second source is
    // enough and there is no fallback reason.
    EXPECT_EQ(qv::zel::osdep::LocateCommonAppDataDirectory().fallback, nullptr);
    emu::FailShellFolder(true, true);
    const qv::zel::osdep::CommonAppDataPlace place = qv::zel::osdep::LocateCommonAppDataDirectory();
    ASSERT_NE(place.fallback, nullptr);
    EXPECT_STREQ(place.fallback,
                 "failed to get common appdata directory from both registry and SHGetFolderPath()");
    // Here only the last part of the fallback path "C:\Temp\Quorvane Common App Data" is given,
    // without the folder before it.
    EXPECT_EQ(std::u16string(place.appended.Text(), place.appended.Size()),
              u"Quorvane Common App Data");
    EXPECT_TRUE(boxes.Calls().empty());
}

// Whatever runs out, the assertion returns, leaks nothing, and the module
// tries again at the next one.
TEST_F(ReleaseAssertHookTest, RunningOutOfMemoryNeverEscapes) {
    settings->SetDword(u"ShowReleaseAsserts", 2);
    // Three rows keep the file written in each of the 40 rounds small: 643 + 685 * 3 = 2698 bytes.
    settings->SetDword(u"ReleaseAssertLogFileSize", 3);
    // n moves the point of failure along, so that different steps of building and writing the log
    // are hit in turn.
    for (std::uint64_t n = 1; n <= 40; ++n) {
        SCOPED_TRACE(n);
        {
            // The failure ends with this inner scope, so the second assertion has memory again and
            // must succeed.
            emu::ScopedAllocationFailure fail(n, true);
            ReleaseAssert("false", "short of memory", kSite, 1);
        }
        ReleaseAssert("false", "memory again", kSite, 2);
        const LogFile log = ReadLog(ExecutableLogPath());
        // The count is not fixed: depending on n, the first message may have been logged or lost.
        // Only the second is certain, and it must be the newest row.
        ASSERT_GE(log.InUse(), 1U);
        EXPECT_EQ(log.Description(log.Newest()), "memory again");
        // Drops the module's log before its file is deleted, so that the next round builds the log
        // from nothing and its failures reach that work as well.
        ResetModuleLog();
        std::filesystem::remove(qv::test::HostPathOf(ExecutableLogPath()));
    }
}

}  // namespace
