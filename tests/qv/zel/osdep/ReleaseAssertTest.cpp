// Release assertions into the internal event log, with the settings in the
// registry, and the module's log under its lock: on the real registry and
// file system under Wine, and on the emulated ones.
#include "qv/zel/osdep/ReleaseAssert.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    // The module must not create the log directory just to find out that there is nothing to log.
    ReleaseAssert("false", "unseen", "qv/zel/osdep/Sample", 1);
    EXPECT_FALSE(Exists(LogDirectory()));
}

TEST_F(ReleaseAssertTest, ModesOtherThanOneAndTwoAreIgnored) {
    // The largest value is there as well, so that a mode read as signed (-1) or compared as a
    // range would be noticed.
    for (std::uint32_t mode : {0U, 3U, 0xFFFFFFFFU}) {
        SCOPED_TRACE(mode);
        settings->SetDword(u"ShowReleaseAsserts", mode);
        ReleaseAssert("false", "unseen", "qv/zel/osdep/Sample", 1);
    }
    // A mode stored as text is no mode.
    settings->SetString(u"ShowReleaseAsserts", u"2");
    ReleaseAssert("false", "unseen", "qv/zel/osdep/Sample", 1);
    // Nothing in between removes the directory, so this one check covers all four assertions.
    EXPECT_FALSE(Exists(LogDirectory()));
}

TEST_F(ReleaseAssertTest, ModeTwoLogsIntoAFileOfTheDefaultThousandRows) {
    settings->SetDword(u"ShowReleaseAsserts", 2);
    ReleaseAssert("false", "Something went wrong.", "qv/zel/osdep/Sample", 61);
    const LogFile log = ReadLog(ExecutableLogPath());
    // No row count is set, so the default of 1000 counts. The file has its full size after one
    // event, because the unused rows are written as blank rows: 643 + 685 * 1000 = 685643 bytes.
    ASSERT_EQ(log.bytes.size(), 643U + 685U * 1000);
    EXPECT_EQ(log.InUse(), 1U);
    EXPECT_EQ(log.Newest(), 1U);
    EXPECT_EQ(log.Capacity(), 1000U);
    const std::string row = log.RowBytes(1);
    EXPECT_EQ(row.substr(0, 42), kNewestPrefix);
    // The time cell takes the 48 characters from position 42 and changes from run to run, so the
    // exact comparison starts behind it, at 42 + 48 = 90.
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
    // The log is open with three rows by now, so the new count has no effect on it.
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
    // Row 3 would have taken the third message; it must still be blank, byte for byte.
    EXPECT_EQ(log.RowBytes(3), BlankRow());
}

TEST_F(ReleaseAssertTest, ARowCountThatIsNoNumberGivesTheDefault) {
    settings->SetDword(u"ShowReleaseAsserts", 2);
    // A row count stored as text is ignored, even if it reads like a number: the log gets 1000
    // rows, not 5.
    settings->SetString(u"ReleaseAssertLogFileSize", u"5");
    ReleaseAssert("false", "m", "qv/zel/osdep/Sample", 1);
    EXPECT_EQ(ReadLog(ExecutableLogPath()).Capacity(), 1000U);
}

TEST_F(ReleaseAssertTest, MessagesAreLoggedAsTextNeverAsFormatOrMarkup) {
    settings->SetDword(u"ShowReleaseAsserts", 2);
    settings->SetDword(u"ReleaseAssertLogFileSize", 2);
    ReleaseAssert("false", "%s%n <b>bold</b> & \"quoted\"", "qv/zel/osdep/Sample", 1);
    // The log is an HTML page, so <, >, & and quotes are written as entities, while the format
    // directives stay as they were.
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
    // Row 1 carries the ordinary prefix because the second event has taken over the mark of the
    // newest row. Comparing from position 90 leaves out the prefix and the time of day.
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
    // "my.tool.exe" is cut at its first full stop and gives "my", and a name without one is used
    // whole. In "Z:\x.y\plain" the full stop belongs to a folder and must not end the name.
    for (const Case& c : {Case{"C:\\Program Files\\Tools\\my.tool.exe", u"my.html"},
                          Case{"tool", u"tool.html"}, Case{"Z:\\x.y\\plain", u"plain.html"}}) {
        SCOPED_TRACE(c.executable);
        // The module keeps the log it has opened. Without the reset, the next executable's name
        // would not lead to a file of its own.
        ResetModuleLog();
        AppendInternalEvent("named", c.executable, "qv/zel/osdep/Sample", 1, 2);
        EXPECT_EQ(ReadLog(LogDirectory() + u"\\" + c.file).Description(1), "named");
    }
}

TEST_F(ReleaseAssertTest, ALogWhoseFileCannotBeOpenedDropsEveryEvent) {
    const std::u16string path = LogDirectory() + u"\\blocked.html";
    // A folder with the file's own name makes opening the file fail, while the log directory
    // itself is in order.
    std::filesystem::create_directories(qv::test::HostPathOf(path));  // a folder in the way
    AppendInternalEvent("dropped", "blocked.exe", "qv/zel/osdep/Sample", 1, 2);
    std::filesystem::remove(qv::test::HostPathOf(path));
    // The path is free again, yet this event must be dropped too: the module remembers that the
    // file could not be opened until its log is reset.
    AppendInternalEvent("dropped too", "blocked.exe", "qv/zel/osdep/Sample", 1, 2);
    EXPECT_FALSE(Exists(path));
}

// Below the system's common application-data folder, the maker's folder is
// the module's own (it makes it when missing): a link there is refused as a
// link at ZEL is, and nothing is created where it leads.
TEST_F(ReleaseAssertTest, ALinkAtTheMakersFolderBelowTheSystemsIsRefused) {
    namespace fs = std::filesystem;
    installer.SetDword(u"QVPUBAPPDATADIR", 0);  // no text: the shell's folder counts
    char shell[qv::platform::MAX_PATH] = {};
    ASSERT_GE(qv::platform::SHGetFolderPathA(nullptr, qv::platform::CSIDL_COMMON_APPDATA, nullptr,
                                             qv::platform::SHGFP_TYPE_CURRENT, shell),
              0);
    const std::string text(shell);
    // Widens the path character by character, which is right as long as it is plain ASCII.
    const std::u16string maker = std::u16string(text.begin(), text.end()) + u"\\Quorvane";
    const fs::path host = qv::test::HostPathOf(maker);
    // exists() follows links and is false for one that leads nowhere, hence the second question.
    // Skipping also protects a folder that was there before, since the test ends by deleting the
    // maker's folder with all it holds.
    if (fs::exists(host) || fs::is_symlink(host)) {
        GTEST_SKIP() << "the machine has the maker's folder already";
    }
    qv::test::ScratchFolder elsewhere;
    try {
        fs::create_directory_symlink(qv::test::HostPathOf(elsewhere.Path()), host);
    } catch (const fs::filesystem_error& e) {
        // Creating links may need rights that the user running the test does not have, so a
        // failure here skips the test.
        GTEST_SKIP() << "no folder links here: " << e.what();
    }
    AppendInternalEvent("not there", "maker.exe", "qv/zel/osdep/Sample", 1, 2);
    // The folder behind the link must stay empty: neither the directories below it nor the log
    // file may appear there.
    EXPECT_TRUE(fs::is_empty(qv::test::HostPathOf(elsewhere.Path())));
    // Removes the link itself, not the folder it leads to. There is no ResetModuleLog before the
    // next event: unlike a file that cannot be opened, a refused folder is tried again.
    fs::remove(host);

    // Without the link the module makes the whole way.
    AppendInternalEvent("logged", "maker.exe", "qv/zel/osdep/Sample", 1, 2);
    EXPECT_EQ(ReadLog(maker + u"\\ZEL\\Error Logs\\maker.html").Description(1), "logged");
    // Lets go of the log before the directories that hold it are deleted.
    ResetModuleLog();
    fs::remove_all(host);
}

// Events of all threads go in one at a time: every one lands in a row of its
// own and the counters add up.
TEST_F(ReleaseAssertTest, EightThreadsAppendingAtOnceLoseNothing) {
    constexpr int kThreads = 8;
    constexpr int kEach = 25;
    // The 8 * 25 = 200 events fit into 1000 rows with room to spare, but go round a file of 50
    // rows four times.
    for (std::uint32_t capacity : {1000U, 50U}) {
        SCOPED_TRACE(capacity);
        ResetModuleLog();
        const std::u16string path = LogDirectory() + u"\\threads.html";
        // A file left by the round before would bring its own 1000 rows and its events into this
        // one.
        std::filesystem::remove(qv::test::HostPathOf(path));
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // t and capacity are copied into the lambda, because both loops move on while the
            // threads run.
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
        // Rows are filled in a circle and counted from 1. For 1000 rows this gives 199 % 1000 + 1
        // = 200, and for 50 rows 199 % 50 + 1 = 50.
        EXPECT_EQ(log.Newest(), (total - 1) % capacity + 1);
        // The mark of the newest row must have been taken off each earlier row, so exactly one is
        // left in the file.
        EXPECT_EQ(CountOf(log.bytes, "<a name=\"X\">"), 1U);
        EXPECT_TRUE(log.IsNewest(log.Newest()));
        std::set<std::string> seen;
        for (std::uint32_t r = 1; r <= kept; ++r) {
            seen.insert(log.Description(r));
        }
        // Each message names its thread and event and so occurs once. As many different texts as
        // rows means that no event was written twice. Which ones survive in the small file depends
        // on how the threads took turns.
        EXPECT_EQ(seen.size(), kept);
        EXPECT_EQ(seen.count(""), 0U);
        // With 1000 rows, rows 201 to 1000 must be blank. With 50 rows all are in use and the loop
        // does not run.
        for (std::uint32_t r = kept + 1; r <= capacity; ++r) {
            EXPECT_EQ(log.RowBytes(r), BlankRow());
        }
    }
}

}  // namespace
