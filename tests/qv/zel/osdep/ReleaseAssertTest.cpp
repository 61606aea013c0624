// Release assertions into the internal event log, with the settings in the
// registry, and the module's log under its lock: on the real registry and
// file system under Wine, and on the emulated ones.
#include "qv/zel/osdep/ReleaseAssert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/File.h"
#include "platform/Shell.h"
#include "support/EventLogFiles.h"
#include "support/ReleaseAssertFixture.h"
#include "qv/zel/osdep/AppendInternalEvent.h"

namespace {

using namespace qv::test::eventlog;
using qv::platform::HKEY_LOCAL_MACHINE;
using qv::test::ReleaseAssertTest;
using qv::zel::osdep::AppendInternalEvent;
using qv::zel::osdep::ReleaseAssert;

TEST_F(ReleaseAssertTest, WithoutTheSettingsKeyNothingHappens) {
    RemoveSettings();
    ReleaseAssert("false", "unseen", "qv/zel/osdep/Sample", 1);
    EXPECT_FALSE(Exists(LogDirectory()));
}

TEST_F(ReleaseAssertTest, ModesOtherThanOneAndTwoAreIgnored) {
    for (std::uint32_t mode : {0U, 3U, 0xFFFFFFFFU}) {
        SCOPED_TRACE(mode);
        settings->SetDword(u"ShowReleaseAsserts", mode);
        ReleaseAssert("false", "unseen", "qv/zel/osdep/Sample", 1);
    }
    // A mode stored as text is no mode.
    settings->SetString(u"ShowReleaseAsserts", u"2");
    ReleaseAssert("false", "unseen", "qv/zel/osdep/Sample", 1);
    EXPECT_FALSE(Exists(LogDirectory()));
}

TEST_F(ReleaseAssertTest, ModeTwoLogsIntoAFileOfTheDefaultThousandRows) {
    settings->SetDword(u"ShowReleaseAsserts", 2);
    ReleaseAssert("false", "Something went wrong.", "qv/zel/osdep/Sample", 61);
    const LogFile log = ReadLog(ExecutableLogPath());
    ASSERT_EQ(log.bytes.size(), 643U + 685U * 1000);
    EXPECT_EQ(log.InUse(), 1U);
    EXPECT_EQ(log.Newest(), 1U);
    EXPECT_EQ(log.Capacity(), 1000U);
    const std::string row = log.RowBytes(1);
    EXPECT_EQ(row.substr(0, 42), kNewestPrefix);
    EXPECT_EQ(row.substr(90),
              Row(kNewestPrefix, "", "1000", "qv/zel/osdep/Sample", "61", "Something went wrong.")
                  .substr(90));
    // A time of day stands in the time cell.
    EXPECT_NE(LogFile::Trimmed(row.substr(42, 48)), "");
}

TEST_F(ReleaseAssertTest, TheFirstLoggedAssertionSetsTheRowCount) {
    settings->SetDword(u"ShowReleaseAsserts", 2);
    settings->SetDword(u"ReleaseAssertLogFileSize", 3);
    ReleaseAssert("false", "first", "qv/zel/osdep/Sample", 1);
    settings->SetDword(u"ReleaseAssertLogFileSize", 10);
    ReleaseAssert("false", "second", "qv/zel/osdep/Sample", 2);
    LogFile log = ReadLog(ExecutableLogPath());
    EXPECT_EQ(log.Capacity(), 3U);
    EXPECT_EQ(log.Description(2), "second");

    // Settings are read on every call: switched off, nothing more is logged.
    settings->SetDword(u"ShowReleaseAsserts", 0);
    ReleaseAssert("false", "third", "qv/zel/osdep/Sample", 3);
    log = ReadLog(ExecutableLogPath());
    EXPECT_EQ(log.InUse(), 2U);
    EXPECT_EQ(log.RowBytes(3), BlankRow());
}

TEST_F(ReleaseAssertTest, ARowCountThatIsNoNumberGivesTheDefault) {
    settings->SetDword(u"ShowReleaseAsserts", 2);
    settings->SetString(u"ReleaseAssertLogFileSize", u"5");
    ReleaseAssert("false", "m", "qv/zel/osdep/Sample", 1);
    EXPECT_EQ(ReadLog(ExecutableLogPath()).Capacity(), 1000U);
}

TEST_F(ReleaseAssertTest, MessagesAreLoggedAsTextNeverAsFormatOrMarkup) {
    settings->SetDword(u"ShowReleaseAsserts", 2);
    settings->SetDword(u"ReleaseAssertLogFileSize", 2);
    ReleaseAssert("false", "%s%n <b>bold</b> & \"quoted\"", "qv/zel/osdep/Sample", 1);
    EXPECT_EQ(ReadLog(ExecutableLogPath()).Description(1),
              "%s%n &lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot;");
}

TEST_F(ReleaseAssertTest, ANullMessageOrFileIsLoggedAsEmptyText) {
    settings->SetDword(u"ShowReleaseAsserts", 2);
    settings->SetDword(u"ReleaseAssertLogFileSize", 3);
    ReleaseAssert("false", nullptr, "qv/zel/osdep/Sample", 4);
    ReleaseAssert("false", "no file", nullptr, 5);
    const LogFile log = ReadLog(ExecutableLogPath());
    ASSERT_EQ(log.InUse(), 2U);
    EXPECT_EQ(log.RowBytes(1).substr(90),
              Row(kOrdinaryPrefix, "", "1000", "qv/zel/osdep/Sample", "4", "").substr(90));
    EXPECT_EQ(log.RowBytes(2).substr(90),
              Row(kNewestPrefix, "", "1000", "", "5", "no file").substr(90));
}

TEST_F(ReleaseAssertTest, TheLogIsNamedAfterTheExecutableUpToItsFirstFullStop) {
    struct Case {
        const char* executable;
        const char16_t* file;
    };
    for (const Case& c : {Case{"C:\\Program Files\\Tools\\my.tool.exe", u"my.html"},
                          Case{"tool", u"tool.html"}, Case{"Z:\\x.y\\plain", u"plain.html"}}) {
        SCOPED_TRACE(c.executable);
        ResetModuleLog();
        AppendInternalEvent("named", c.executable, "qv/zel/osdep/Sample", 1, 2);
        EXPECT_EQ(ReadLog(LogDirectory() + u"\\" + c.file).Description(1), "named");
    }
}

// A file the log refuses drops the events meanwhile; the log tries again at
// an event a second later at the earliest, not at the next one, and once
// the way is clear the events go in.
TEST_F(ReleaseAssertTest, ALogWhoseFileIsRefusedDropsEventsUntilItIsClear) {
    const std::u16string path = LogDirectory() + u"\\blocked.html";
    std::filesystem::create_directories(qv::test::HostPathOf(path));  // a folder in the way
    AppendInternalEvent("dropped", "blocked.exe", "qv/zel/osdep/Sample", 1, 2);
    std::filesystem::remove(qv::test::HostPathOf(path));
    AppendInternalEvent("dropped too", "blocked.exe", "qv/zel/osdep/Sample", 1, 2);
    EXPECT_FALSE(Exists(path));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    AppendInternalEvent("logged", "blocked.exe", "qv/zel/osdep/Sample", 1, 2);
    EXPECT_EQ(ReadLog(path).Description(1), "logged");
}

// The installer's folder may not exist yet: the module makes it, and every
// missing folder above it, as it makes its own below it.
TEST_F(ReleaseAssertTest, AMissingInstallerFolderIsMade) {
    const std::u16string given = folder / u"not\\yet";
    installer.SetString(u"QVPUBAPPDATADIR", given);
    settings->SetDword(u"ShowReleaseAsserts", 2);
    settings->SetDword(u"ReleaseAssertLogFileSize", 2);
    ReleaseAssert("false", "made", "qv/zel/osdep/Sample", 1);
    EXPECT_EQ(ReadLog(given + u"\\ZEL\\Error Logs\\" + ExecutableLogName()).Description(1), "made");
}

// A drive alone names its root, not the drive's current folder: "C:" as the
// installer's folder puts the log in C:\ZEL\Error Logs, while the current
// folder is another folder of C:. (The emulation keeps no current folder
// per drive: there "C:" is the root in any case.)
TEST_F(ReleaseAssertTest, ADriveAloneAsTheInstallerFolderIsItsRoot) {
    namespace fs = std::filesystem;
    const fs::path zel = qv::test::HostPathOf(u"C:\\ZEL");
    if (fs::exists(zel)) {
        GTEST_SKIP() << "the machine has C:\\ZEL already";
    }
    installer.SetString(u"QVPUBAPPDATADIR", u"C:");
    settings->SetDword(u"ShowReleaseAsserts", 2);
    settings->SetDword(u"ReleaseAssertLogFileSize", 2);
    const fs::path current = fs::current_path();
    fs::current_path(qv::test::HostPathOf(folder.Path()));
    ReleaseAssert("false", "at the root", "qv/zel/osdep/Sample", 1);
    ResetModuleLog();
    fs::current_path(current);
    const std::string description =
        ReadLog(u"C:\\ZEL\\Error Logs\\" + ExecutableLogName()).Description(1);
    std::error_code ignored;
    fs::remove_all(zel, ignored);
    EXPECT_EQ(description, "at the root");
}

// Events of all threads go in one at a time: every one lands in a row of its
// own and the counters add up.
TEST_F(ReleaseAssertTest, EightThreadsAppendingAtOnceLoseNothing) {
    constexpr int kThreads = 8;
    constexpr int kEach = 25;
    for (std::uint32_t capacity : {1000U, 50U}) {
        SCOPED_TRACE(capacity);
        ResetModuleLog();
        const std::u16string path = LogDirectory() + u"\\threads.html";
        std::filesystem::remove(qv::test::HostPathOf(path));
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t, capacity] {
                for (int i = 0; i < kEach; ++i) {
                    const std::string message =
                        "thread " + std::to_string(t) + " event " + std::to_string(i);
                    AppendInternalEvent(message.c_str(), "threads.exe", "qv/zel/osdep/Sample", i,
                                        capacity);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        const LogFile log = ReadLog(path);
        const std::uint32_t total = kThreads * kEach;
        const std::uint32_t kept = std::min(total, capacity);
        ASSERT_EQ(log.bytes.size(), 643U + 685U * capacity);
        EXPECT_EQ(log.InUse(), kept);
        EXPECT_EQ(log.Newest(), (total - 1) % capacity + 1);
        EXPECT_EQ(CountOf(log.bytes, "<a name=\"X\">"), 1U);
        EXPECT_TRUE(log.IsNewest(log.Newest()));
        std::set<std::string> seen;
        for (std::uint32_t r = 1; r <= kept; ++r) {
            seen.insert(log.Description(r));
        }
        EXPECT_EQ(seen.size(), kept);
        EXPECT_EQ(seen.count(""), 0U);
        for (std::uint32_t r = kept + 1; r <= capacity; ++r) {
            EXPECT_EQ(log.RowBytes(r), BlankRow());
        }
    }
}

}  // namespace
