// The internal event log's file, byte for byte: new files, the ring, reopening
// with the same, a smaller and a larger capacity, and damaged files.
#include "qv/zel/osdep/InternalEventLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/EventLogFiles.h"
#include "qv/zel/osdep/AbsTime.h"
#include "support/ScratchFolder.h"

namespace {

using namespace qv::test::eventlog;
using qv::zel::DllWString;
using qv::zel::osdep::AbsTime;
using qv::zel::osdep::AbsTimeMin;
using qv::zel::osdep::InternalEventLog;

constexpr char kModule[] = "qv/zel/osdep/Sample";

// A written row of the given description, line 7, priority 1000, no time.
std::string EventRow(const std::string& prefix, const std::string& description) {
    return Row(prefix, "", "1000", kModule, "7", description);
}

class InternalEventLogTest : public ::testing::Test {
  protected:
    std::u16string Path() const { return folder / u"log.html"; }
    InternalEventLog Open(std::uint32_t capacity, std::uint32_t minimumPriority = 0) const {
        return InternalEventLog(DllWString(Path().c_str()), capacity, minimumPriority);
    }
    static bool Log(InternalEventLog& log, const std::string& description,
                    std::uint32_t priority = 1000) {
        return log.LogEvent(AbsTimeMin, priority, kModule, 7, description.c_str());
    }
    // A log of `capacity` rows holding events "event 1" to "event <count>".
    void Fill(std::uint32_t capacity, std::uint32_t count) const {
        InternalEventLog log = Open(capacity);
        for (std::uint32_t i = 1; i <= count; ++i) {
            ASSERT_TRUE(Log(log, "event " + std::to_string(i)));
        }
    }

    qv::test::ScratchFolder folder;
};

TEST_F(InternalEventLogTest, NewFilesHoldBlankRowsAndTheirCounters) {
    for (std::uint32_t capacity : {0U, 1U, 3U}) {
        SCOPED_TRACE(capacity);
        std::filesystem::remove(qv::test::HostPathOf(Path()));
        {
            InternalEventLog log = Open(capacity);
            EXPECT_TRUE(log.IsOpen());
        }
        const std::string bytes = ReadBytes(Path());
        EXPECT_EQ(bytes.size(), 643U + 685U * capacity);
        EXPECT_EQ(bytes, File(0, capacity, capacity));
    }
    EXPECT_EQ(File(0, 3, 3).size(), 2698U);
}

TEST_F(InternalEventLogTest, EventsFillTheRowsInOrderThenWrapAround) {
    InternalEventLog log = Open(3);
    ASSERT_TRUE(Log(log, "event 1"));
    EXPECT_EQ(ReadBytes(Path()), File(1, 1, 3, {EventRow(kNewestPrefix, "event 1")}));
    EXPECT_EQ(ReadBytes(Path()).substr(618, 685), EventRow(kNewestPrefix, "event 1"));

    ASSERT_TRUE(Log(log, "event 2"));
    ASSERT_TRUE(Log(log, "event 3"));
    EXPECT_EQ(ReadBytes(Path()),
              File(3, 3, 3,
                   {EventRow(kOrdinaryPrefix, "event 1"), EventRow(kOrdinaryPrefix, "event 2"),
                    EventRow(kNewestPrefix, "event 3")}));

    // The fourth overwrites row 1, which takes the highlight from row 3.
    ASSERT_TRUE(Log(log, "event 4"));
    const std::string bytes = ReadBytes(Path());
    EXPECT_EQ(bytes, File(3, 1, 3,
                          {EventRow(kNewestPrefix, "event 4"), EventRow(kOrdinaryPrefix, "event 2"),
                           EventRow(kOrdinaryPrefix, "event 3")}));
    EXPECT_EQ(CountOf(bytes, "<a name=\"X\">"), 1U);
}

TEST_F(InternalEventLogTest, FilteredEventsAndLogsWithoutRowsWriteNothing) {
    {
        InternalEventLog log = Open(3, 500);
        EXPECT_TRUE(Log(log, "too low", 499));
        EXPECT_EQ(ReadBytes(Path()), File(0, 3, 3));
        EXPECT_TRUE(Log(log, "high enough", 500));
        EXPECT_EQ(ReadLog(Path()).Description(1), "high enough");
    }
    std::filesystem::remove(qv::test::HostPathOf(Path()));
    InternalEventLog empty = Open(0);
    EXPECT_TRUE(Log(empty, "nowhere to go"));
    EXPECT_EQ(ReadBytes(Path()), File(0, 0, 0));
}

TEST_F(InternalEventLogTest, AFileThatCannotBeOpenedLeavesTheLogClosed) {
    InternalEventLog log(DllWString((folder / u"no such folder\\log.html").c_str()), 3, 0);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_FALSE(Log(log, "lost"));
}

TEST_F(InternalEventLogTest, AReadOnlyFileLeavesTheLogClosed) {
    if (UnderWine()) {
        GTEST_SKIP() << "Wine lets the administrator write read-only files";
    }
    Fill(3, 1);
    const std::string before = ReadBytes(Path());
    const auto host = qv::test::HostPathOf(Path());
    std::filesystem::permissions(host, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    {
        InternalEventLog log = Open(3);
        EXPECT_FALSE(log.IsOpen());
        EXPECT_FALSE(Log(log, "lost"));
    }
    std::filesystem::permissions(host, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(ReadBytes(Path()), before);
}

TEST_F(InternalEventLogTest, ReopeningWithTheSameCapacityContinuesAfterTheNewestRow) {
    Fill(3, 2);
    InternalEventLog log = Open(3);
    ASSERT_TRUE(Log(log, "event 3"));
    EXPECT_EQ(ReadBytes(Path()),
              File(3, 3, 3,
                   {EventRow(kOrdinaryPrefix, "event 1"), EventRow(kOrdinaryPrefix, "event 2"),
                    EventRow(kNewestPrefix, "event 3")}));
    // A full ring goes on wrapping.
    ASSERT_TRUE(Log(log, "event 4"));
    EXPECT_TRUE(ReadLog(Path()).IsNewest(1));
}

TEST_F(InternalEventLogTest, ShrinkingAFullRingKeepsTheNewestRowsOldestFirst) {
    Fill(1000, 1003);  // rows 1 to 3 hold events 1001 to 1003, row 3 is the newest
    {
        const LogFile full = ReadLog(Path());
        ASSERT_EQ(full.InUse(), 1000U);
        ASSERT_EQ(full.Newest(), 3U);
    }
    InternalEventLog log = Open(10);
    const LogFile shrunk = ReadLog(Path());
    EXPECT_EQ(shrunk.bytes.size(), 643U + 685U * 10);
    EXPECT_EQ(shrunk.InUse(), 10U);
    EXPECT_EQ(shrunk.Newest(), 10U);
    EXPECT_EQ(shrunk.Capacity(), 10U);
    for (std::uint32_t r = 1; r <= 10; ++r) {
        SCOPED_TRACE(r);
        // Old rows 994 to 1000, then old rows 1 to 3.
        EXPECT_EQ(shrunk.RowBytes(r), EventRow(r == 10 ? kNewestPrefix : kOrdinaryPrefix,
                                               "event " + std::to_string(993 + r)));
    }
    EXPECT_EQ(CountOf(shrunk.bytes, "<a name=\"X\">"), 1U);
    EXPECT_EQ(shrunk.bytes.substr(shrunk.bytes.size() - kFooter.size()), kFooter);

    // The ring is full: the next event overwrites the oldest.
    ASSERT_TRUE(Log(log, "event 1004"));
    const LogFile next = ReadLog(Path());
    EXPECT_EQ(next.Description(1), "event 1004");
    EXPECT_TRUE(next.IsNewest(1));
    EXPECT_FALSE(next.IsNewest(10));
}

TEST_F(InternalEventLogTest, ShrinkingARingThatIsNotFullKeepsItsNewestRows) {
    Fill(10, 4);
    InternalEventLog log = Open(2);
    EXPECT_EQ(
        ReadBytes(Path()),
        File(2, 2, 2, {EventRow(kOrdinaryPrefix, "event 3"), EventRow(kNewestPrefix, "event 4")}));
}

TEST_F(InternalEventLogTest, GrowingKeepsTheRowsAndAddsBlankOnes) {
    Fill(10, 4);
    InternalEventLog log = Open(20);
    EXPECT_EQ(ReadBytes(Path()),
              File(4, 4, 20,
                   {EventRow(kOrdinaryPrefix, "event 1"), EventRow(kOrdinaryPrefix, "event 2"),
                    EventRow(kOrdinaryPrefix, "event 3"), EventRow(kNewestPrefix, "event 4")}));
    ASSERT_TRUE(Log(log, "event 5"));
    const LogFile grown = ReadLog(Path());
    EXPECT_EQ(grown.Description(5), "event 5");
    EXPECT_TRUE(grown.IsNewest(5));
    EXPECT_EQ(grown.InUse(), 5U);
}

TEST_F(InternalEventLogTest, ANewFileWithoutEventsResizesToAnEmptyRing) {
    Fill(5, 0);
    InternalEventLog log = Open(2);
    EXPECT_EQ(ReadBytes(Path()), File(0, 0, 2));
    ASSERT_TRUE(Log(log, "first"));
    EXPECT_EQ(ReadBytes(Path()), File(1, 1, 2, {EventRow(kNewestPrefix, "first")}));
}

TEST_F(InternalEventLogTest, CapacityIsCappedAt99999Rows) {
    {
        InternalEventLog log = Open(100000);
        ASSERT_TRUE(Log(log, "event 1"));
    }
    LogFile capped = ReadLog(Path());
    EXPECT_EQ(capped.bytes.size(), 643U + 685U * 99999);
    EXPECT_EQ(capped.Capacity(), 99999U);
    EXPECT_EQ(capped.InUse(), 1U);
    // Asking for more again is the same capacity: the file is continued.
    InternalEventLog again = Open(0xFFFFFFFF);
    ASSERT_TRUE(Log(again, "event 2"));
    capped = ReadLog(Path());
    EXPECT_EQ(capped.Description(1), "event 1");
    EXPECT_EQ(capped.Description(2), "event 2");
    EXPECT_EQ(capped.RowBytes(99999), BlankRow());
    EXPECT_EQ(capped.bytes.substr(capped.bytes.size() - kFooter.size()), kFooter);
}

// The bytes with `text` put in at `offset`.
std::string Damaged(std::string bytes, std::size_t offset, const std::string& text) {
    return bytes.replace(offset, text.size(), text);
}

// Files that are not logs of their stated size are rebuilt, as an empty or
// unreadable one is; nothing outside the rows is read or written.
TEST_F(InternalEventLogTest, DamagedFilesAreRebuiltFresh) {
    const std::string valid =
        File(2, 2, 3, {EventRow(kOrdinaryPrefix, "event 1"), EventRow(kNewestPrefix, "event 2")});
    const std::string body = valid.substr(54);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"shorter than the markers", valid.substr(0, 40)},
        {"cut behind the markers", valid.substr(0, 41)},
        {"cut by one byte", valid.substr(0, valid.size() - 1)},
        {"one byte too long", valid + "\n"},
        {"not a log", std::string(valid.size(), 'x')},
        {"markers that hold no numbers",
         "<!--  abc     -->\n<!--          -->\n<!--xyz" + std::string(7, ' ') + "-->\n" + body},
        {"rows in use above the capacity", Marker(4) + Marker(2) + Marker(3) + body},
        {"newest row above the capacity", Marker(2) + Marker(4) + Marker(3) + body},
        {"rows in use without a newest row", Marker(2) + Marker(0) + Marker(3) + body},
        {"a negative counter", "<!---1        -->\n" + Marker(2) + Marker(3) + body},
        {"a capacity beyond the format", Marker(2) + Marker(2) + Marker(4294967295U) + body},
        // Counters and length that fit do not make a log: what else is damaged
        // would stay in the file for good.
        {"a marker without its frame", Damaged(valid, 18, "<!-x")},
        {"a damaged header", Damaged(valid, 54, "<xtml>")},
        {"a damaged row prefix", Damaged(valid, 618 + 41, "+")},
        {"a row without its fixed texts", Damaged(valid, 618 + 674, "</td></tx>")},
        {"a damaged footer", Damaged(valid, valid.size() - 8, "</htm>")},
        {"two highlighted rows",
         File(2, 2, 3, {EventRow(kNewestPrefix, "event 1"), EventRow(kNewestPrefix, "event 2")})},
        {"the highlight on an older row",
         File(2, 2, 3, {EventRow(kNewestPrefix, "event 1"), EventRow(kOrdinaryPrefix, "event 2")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(Path(), c.bytes);
        InternalEventLog log = Open(3);
        EXPECT_EQ(ReadBytes(Path()), File(0, 3, 3));
        ASSERT_TRUE(Log(log, "after"));
        EXPECT_EQ(ReadBytes(Path()), File(1, 1, 3, {EventRow(kNewestPrefix, "after")}));
    }
    // Damage of another capacity than the one asked for is rebuilt too, rather
    // than read as rows that are not there.
    WriteBytes(Path(), Marker(9) + Marker(9) + Marker(3) + body);
    InternalEventLog log = Open(10);
    EXPECT_EQ(ReadBytes(Path()), File(0, 10, 10));
}

// An append that stopped after the rows-in-use marker leaves its row
// highlighted and the newest-row marker one behind. The file is still a log;
// a resize keeps its rows as the counters say, with the highlight on the row
// that is now the newest.
TEST_F(InternalEventLogTest, AFileLeftByAnInterruptedAppendIsContinuedAndResized) {
    const std::string interrupted =
        File(2, 1, 3, {EventRow(kOrdinaryPrefix, "event 1"), EventRow(kNewestPrefix, "event 2")});
    WriteBytes(Path(), interrupted);
    { InternalEventLog log = Open(3); }
    EXPECT_EQ(ReadBytes(Path()), interrupted);
    { InternalEventLog log = Open(5); }
    EXPECT_EQ(
        ReadBytes(Path()),
        File(2, 2, 5, {EventRow(kOrdinaryPrefix, "event 2"), EventRow(kNewestPrefix, "event 1")}));
    InternalEventLog log = Open(5);
    ASSERT_TRUE(Log(log, "event 3"));
    EXPECT_EQ(ReadLog(Path()).Newest(), 3U);
    EXPECT_EQ(ReadLog(Path()).Description(1), "event 2");
}

TEST_F(InternalEventLogTest, MarkersAreReadAsNumbersAtTheStartOfTheirFields) {
    // Leading blanks are skipped; the digits end at the first other byte.
    const std::string valid =
        File(2, 2, 3, {EventRow(kOrdinaryPrefix, "event 1"), EventRow(kNewestPrefix, "event 2")});
    std::string loose = valid;
    loose.replace(4, 10, "  2x      ");
    WriteBytes(Path(), loose);
    InternalEventLog log = Open(3);
    ASSERT_TRUE(Log(log, "event 3"));
    const LogFile file = ReadLog(Path());
    EXPECT_EQ(file.InUse(), 3U);
    EXPECT_EQ(file.Description(1), "event 1");
    EXPECT_EQ(file.Description(3), "event 3");
}

TEST_F(InternalEventLogTest, LongTextsAreCutToTheirCells) {
    InternalEventLog log = Open(1);
    const std::string description(300, 'd');
    const std::string module(256, 'm');
    ASSERT_TRUE(
        log.LogEvent(AbsTimeMin, 1234567, module.c_str(), 4294967295U, description.c_str()));
    const std::string row = ReadLog(Path()).RowBytes(1);
    EXPECT_EQ(row, Row(kNewestPrefix, "", "123456", std::string(255, 'm'), "429496",
                       std::string(255, 'd')));
    EXPECT_EQ(row.substr(674), "</td></tr>\n");
}

TEST_F(InternalEventLogTest, TextsAreEscapedForTheBrowser) {
    InternalEventLog log = Open(3);
    ASSERT_TRUE(log.LogEvent(AbsTimeMin, 1000, "a<b>&\"c\"", 1, "<script>x & y</script>"));
    EXPECT_EQ(ReadLog(Path()).RowBytes(1),
              Row(kNewestPrefix, "", "1000", "a&lt;b&gt;&amp;&quot;c&quot;", "1",
                  "&lt;script&gt;x &amp; y&lt;/script&gt;"));
    // The cell limit counts escaped bytes and never splits an entity.
    const std::string nearlyFull = std::string(252, 'a') + "<";
    ASSERT_TRUE(log.LogEvent(AbsTimeMin, 1000, "m", 1, nearlyFull.c_str()));
    EXPECT_EQ(ReadLog(Path()).Description(2), std::string(252, 'a'));
    const std::string exactlyFull = std::string(251, 'a') + "<";
    ASSERT_TRUE(log.LogEvent(AbsTimeMin, 1000, "m", 1, exactlyFull.c_str()));
    EXPECT_EQ(ReadLog(Path()).Description(3), std::string(251, 'a') + "&lt;");
}

TEST_F(InternalEventLogTest, TheTimeCellShowsLocalTimeWithMilliseconds) {
    InternalEventLog log = Open(1);
    // 2021-03-07 21:05:09.123 UTC is 4:05:09 PM in the tests' zone (UTC - 5 h).
    const AbsTime time = AbsTime::FromFileTime(132596247091230000);
    ASSERT_TRUE(log.LogEvent(time, 1000, kModule, 7, "timed"));
    EXPECT_EQ(ReadLog(Path()).RowBytes(1),
              Row(kNewestPrefix, "3/7/2021 4:05:09.123 PM", "1000", kModule, "7", "timed"));
}

}  // namespace
