// The internal event log's file, byte for byte: new files, the ring, reopening
// with the same, a smaller and a larger capacity, and damaged files.
#include "qv/zel/osdep/InternalEventLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/File.h"
#include "platform/Registry.h"
#include "platform/Thread.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/BinaryFile.h"
#include "support/EventLogFiles.h"
#include "support/EventLogShape.h"
#include "support/ScratchFolder.h"
#include "support/WineDifference.h"

namespace {

using namespace qv::test::eventlog;
using qv::zel::DllWString;
using qv::zel::osdep::AbsTime;
using qv::zel::osdep::AbsTimeMin;
using qv::zel::osdep::BinaryFile;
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
    Fill(3, 1);
    const std::string before = ReadBytes(Path());
    const ReadOnlyFile readOnly(Path());
    {
        InternalEventLog log = Open(3);
        // Wine run by the host's administrator: the log takes the file, as it
        // takes any it may write.
        EXPECT_EQ(log.IsOpen(), readOnly.Writable());
        EXPECT_EQ(Log(log, "event 2"), readOnly.Writable());
    }
    if (readOnly.Writable()) {
        EXPECT_EQ(ReadLog(Path()).Description(2), "event 2");
    } else {
        EXPECT_EQ(ReadBytes(Path()), before);
    }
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

// Names differ only in case to users, not to the file system: a log made
// under one case is continued under another, and keeps its name.
TEST_F(InternalEventLogTest, ALogIsContinuedByItsNameInAnotherCase) {
    const std::pair<std::u16string, std::u16string> names[] = {
        {u"LOG.HTML", u"log.html"},
        {u"\u00c4pfel.html", u"\u00e4PFEL.html"},
        {u"\u00dcber.html", u"\u00fcber.html"},  // Über, über
    };
    for (const auto& [made, asked] : names) {
        SCOPED_TRACE(std::string(asked.begin(), asked.end()));
        {
            InternalEventLog first(DllWString((folder / made).c_str()), 3, 0);
            ASSERT_TRUE(Log(first, "event 1"));
        }
        InternalEventLog log(DllWString((folder / asked).c_str()), 3, 0);
        ASSERT_TRUE(Log(log, "event 2"));
        EXPECT_EQ(ReadBytes(folder / made), File(2, 2, 3,
                                                 {EventRow(kOrdinaryPrefix, "event 1"),
                                                  EventRow(kNewestPrefix, "event 2"), BlankRow()}));
    }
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

// Opening mends a damaged file in place and keeps every row it can read:
// one highlight, on the newest row; counters counted again from the rows;
// the fixed parts written again. Only a file whose rows cannot be located is
// written anew.
TEST_F(InternalEventLogTest, DamagedFilesAreMendedKeepingEveryReadableRow) {
    const std::string e1 = EventRow(kOrdinaryPrefix, "event 1");
    const std::string valid = File(2, 2, 3, {e1, EventRow(kNewestPrefix, "event 2")});
    const std::string body = valid.substr(54);
    const std::string fresh = File(0, 3, 3);
    struct Case {
        const char* what;
        std::string bytes;
        std::string mended;
    };
    const Case cases[] = {
        {"empty", "", fresh},
        {"shorter than the markers", valid.substr(0, 40), fresh},
        {"cut behind the markers", valid.substr(0, 41), fresh},
        {"not a log", std::string(valid.size(), 'x'), fresh},
        {"cut by one byte", valid.substr(0, valid.size() - 1), valid},
        {"one byte too long", valid + "\n", valid},
        {"markers that hold no numbers",
         "<!--  abc     -->\n<!--          -->\n<!--xyz" + std::string(7, ' ') + "-->\n" + body,
         valid},
        {"rows in use above the capacity", Marker(4) + Marker(2) + Marker(3) + body, valid},
        {"a wrong rows-in-use marker", Marker(1) + Marker(2) + Marker(3) + body, valid},
        {"newest row above the capacity", Marker(2) + Marker(4) + Marker(3) + body, valid},
        {"rows in use without a newest row", Marker(2) + Marker(0) + Marker(3) + body, valid},
        {"a negative counter", "<!---1        -->\n" + Marker(2) + Marker(3) + body, valid},
        {"a capacity beyond the format", Marker(2) + Marker(2) + Marker(4294967295U) + body, valid},
        {"a marker without its frame", Damaged(valid, 18, "<!-x"), valid},
        {"a damaged header", Damaged(valid, 54, "<xtml>"), valid},
        {"a damaged row prefix", Damaged(valid, 618 + 41, "+"), valid},
        {"a torn row prefix", Damaged(valid, 618 + 685, kOrdinaryPrefix.substr(0, 20)), valid},
        {"a row without its fixed texts", Damaged(valid, 618 + 674, "</td></tx>"), valid},
        {"a stray byte in a blank row", Damaged(valid, 618 + 685 * 2 + 100, "x"), valid},
        {"a damaged footer", Damaged(valid, valid.size() - 8, "</htm>"), valid},
        {"two highlighted rows",
         File(2, 2, 3, {EventRow(kNewestPrefix, "event 1"), EventRow(kNewestPrefix, "event 2")}),
         valid},
        {"the highlight on an older row",
         File(2, 2, 3, {EventRow(kNewestPrefix, "event 1"), EventRow(kOrdinaryPrefix, "event 2")}),
         valid},
        {"no highlight", File(2, 2, 3, {e1, EventRow(kOrdinaryPrefix, "event 2")}), valid},
        // A blank row among the rows in use is a row of the ring all the same.
        {"a blank row in use", File(2, 2, 3, {BlankRow(), EventRow(kNewestPrefix, "event 2")}),
         File(2, 2, 3, {BlankRow(), EventRow(kNewestPrefix, "event 2")})},
        {"a full ring with a blank row", File(3, 2, 3, {e1, EventRow(kNewestPrefix, "event 2")}),
         File(3, 2, 3, {e1, EventRow(kNewestPrefix, "event 2")})},
        // Damaged markers are not believed: the rows in use are counted.
        {"damaged markers of a full ring over a blank row",
         "<!--3x        -->\n" + Marker(2) + Marker(3) + body, valid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(Path(), c.bytes);
        InternalEventLog log = Open(3);
        EXPECT_EQ(ReadBytes(Path()), c.mended);
        ASSERT_TRUE(Log(log, "after"));
        EXPECT_EQ(LogFileFault(ReadBytes(Path()), 3), "");
        EXPECT_EQ(ReadLog(Path()).Description(c.mended == fresh ? 1 : 3), "after");
    }
    // The rows of a damaged file of another capacity than the one asked for
    // are kept by the resize.
    WriteBytes(Path(), Marker(9) + Marker(9) + Marker(3) + body);
    InternalEventLog log = Open(10);
    EXPECT_EQ(ReadBytes(Path()), File(2, 2, 10, {e1, EventRow(kNewestPrefix, "event 2")}));
}

// A log cut short (its blank rows, its footer, part of a row gone) keeps the
// rows it still has: the rest is made blank and the footer written again, so
// that the markers' capacity holds. Where the cut leaves the length of a
// smaller log, the missing footer tells the two apart.
TEST_F(InternalEventLogTest, ALogCutShortKeepsTheRowsItStillHas) {
    std::vector<std::string> rows;
    for (int i = 1; i <= 10; ++i) {
        rows.push_back(
            EventRow(i == 10 ? kNewestPrefix : kOrdinaryPrefix, "event " + std::to_string(i)));
    }
    const std::string whole = File(10, 10, 50, rows);
    std::vector<std::string> torn = rows;
    torn[9] = EventRow(kNewestPrefix, "eve");
    struct Case {
        const char* what;
        std::size_t length;
        std::string mended;
    };
    const Case cases[] = {
        {"behind the written rows", 618 + 685 * 10, whole},
        {"inside a blank row", 618 + 685 * 30 + 100, whole},
        {"at the length of a log of 20 rows", 643 + 685 * 20, whole},
        {"inside the footer", whole.size() - 10, whole},
        {"inside the newest row's description", 618 + 685 * 9 + 419 + 3, File(10, 10, 50, torn)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(Path(), whole.substr(0, c.length));
        InternalEventLog log = Open(50);
        ASSERT_TRUE(log.IsOpen());
        EXPECT_EQ(ReadBytes(Path()), c.mended);
        ASSERT_TRUE(Log(log, "event 11"));
        EXPECT_EQ(ReadLog(Path()).Description(11), "event 11");
        EXPECT_EQ(LogFileFault(ReadBytes(Path()), 50), "");
    }
    // Cut short and opened for another capacity: the rows go to the resized file.
    WriteBytes(Path(), whole.substr(0, 618 + 685 * 12));
    InternalEventLog log = Open(20);
    EXPECT_EQ(ReadBytes(Path()), File(10, 10, 20, rows));
}

// When the capacity marker and the length disagree (a marker without digits
// or naming another number, and a byte more or less at the end), the file
// shows its capacity: the footer after its last row that stands, or that
// row. No intact row is lost, the marker alone or the length alone as much
// as both.
TEST_F(InternalEventLogTest, AMarkerAndALengthThatDisagreeKeepEveryIntactRow) {
    constexpr std::uint32_t kRows = 100;
    Fill(kRows, kRows);
    const std::string whole = ReadBytes(Path());
    const auto withCapacityMarker = [&](const std::string& marker) {
        return whole.substr(0, 36) + marker + whole.substr(54);
    };
    const std::string markers[] = {"<!--          -->\n", "<!--x         -->\n", Marker(5),
                                   Marker(kRows), Marker(400)};
    for (const std::string& marker : markers) {
        for (const int change : {-1, 0, 1}) {
            SCOPED_TRACE(::testing::Message() << marker.substr(0, 14) << ", " << change << " byte");
            std::string bytes = withCapacityMarker(marker);
            if (change < 0) {
                bytes.pop_back();
            } else if (change > 0) {
                bytes += "\n";
            }
            WriteBytes(Path(), bytes);
            { InternalEventLog log = Open(kRows); }
            EXPECT_EQ(ReadBytes(Path()), whole);
        }
    }
    // Cut short inside row 61 with a marker of 5 rows: the 60 rows that stand
    // are the log's, and go to the resized file.
    WriteBytes(Path(), withCapacityMarker(Marker(5)).substr(0, 618 + 685 * 60 + 300));
    InternalEventLog log = Open(kRows);
    const LogFile file = ReadLog(Path());
    EXPECT_EQ(LogFileFault(file.bytes, kRows), "");
    EXPECT_EQ(file.InUse(), 60U);
    for (std::uint32_t r = 1; r <= 60; ++r) {
        EXPECT_EQ(file.Description(r), "event " + std::to_string(r));
    }
}

// Logs that have the file open find it cut short (to nothing, to three
// rows, to the length of a smaller log) before they write a row past its
// end: each settles the file first, in place and with its capacity, and no
// event they report written is lost.
TEST_F(InternalEventLogTest, WritersIntoALogCutShortLoseNoRow) {
    for (const std::size_t cut :
         {std::size_t{0}, std::size_t{618 + 685 * 3}, std::size_t{643 + 685 * 20}}) {
        SCOPED_TRACE(cut);
        std::filesystem::remove(qv::test::HostPathOf(Path()));
        std::vector<std::string> written;
        {
            InternalEventLog writers[] = {Open(50), Open(50), Open(50)};
            for (int i = 1; i <= 3; ++i) {
                ASSERT_TRUE(Log(writers[0], "before " + std::to_string(i)));
            }
            {
                BinaryFile cutter;
                ASSERT_EQ(
                    cutter.TryOpenPlain(DllWString(Path().c_str()), BinaryFile::Missing::Fail), 0);
                ASSERT_TRUE(cutter.SetLength(static_cast<std::int64_t>(cut)));
            }
            for (int i = 0; i < 15; ++i) {
                const std::string event = "w" + std::to_string(i % 3) + " " + std::to_string(i);
                ASSERT_TRUE(Log(writers[i % 3], event));
                written.push_back(event);
            }
        }
        const LogFile file = ReadLog(Path());
        ASSERT_EQ(LogFileFault(file.bytes, 50), "");
        InternalEventLog next = Open(50);
        EXPECT_EQ(ReadBytes(Path()), file.bytes);
        const std::uint32_t first = cut == 0 ? 1 : 4;
        EXPECT_EQ(file.InUse(), first + 14);
        for (std::uint32_t i = 0; i < 15; ++i) {
            EXPECT_EQ(file.Description(first + i), written[i]);
        }
        if (cut != 0) {
            EXPECT_EQ(file.Description(3), "before 3");
        }
    }
}

// An append that stopped after its row went in, before its counters, leaves
// that row highlighted after the newest one the markers name. Its row is
// kept as the newest.
TEST_F(InternalEventLogTest, ARowWrittenBeforeAStopIsKeptAsTheNewest) {
    const std::string e1 = EventRow(kOrdinaryPrefix, "event 1");
    WriteBytes(Path(), File(1, 1, 3, {e1, EventRow(kNewestPrefix, "event 2")}));
    { InternalEventLog log = Open(3); }
    EXPECT_EQ(ReadBytes(Path()), File(2, 2, 3, {e1, EventRow(kNewestPrefix, "event 2")}));
    InternalEventLog log = Open(5);
    ASSERT_TRUE(Log(log, "event 3"));
    EXPECT_EQ(ReadBytes(Path()),
              File(3, 3, 5,
                   {e1, EventRow(kOrdinaryPrefix, "event 2"), EventRow(kNewestPrefix, "event 3")}));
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

// An append works from the file's own counters: markers damaged or a file
// rewritten while the log holds it are mended or followed, keeping its rows.
TEST_F(InternalEventLogTest, AnAppendMendsOrFollowsAFileChangedUnderIt) {
    const std::string e1 = EventRow(kOrdinaryPrefix, "event 1");
    InternalEventLog log = Open(3);
    ASSERT_TRUE(Log(log, "event 1"));
    ASSERT_TRUE(Log(log, "event 2"));
    std::string damaged = ReadBytes(Path());
    damaged.replace(0, 54, std::string(54, '#'));
    WriteBytes(Path(), damaged);
    ASSERT_TRUE(Log(log, "event 3"));
    EXPECT_EQ(ReadBytes(Path()),
              File(3, 3, 3,
                   {e1, EventRow(kOrdinaryPrefix, "event 2"), EventRow(kNewestPrefix, "event 3")}));
    // Another capacity, written in place by some other program.
    WriteBytes(Path(), File(1, 1, 5, {EventRow(kNewestPrefix, "other")}));
    ASSERT_TRUE(Log(log, "event 4"));
    EXPECT_EQ(
        ReadBytes(Path()),
        File(2, 2, 5, {EventRow(kOrdinaryPrefix, "other"), EventRow(kNewestPrefix, "event 4")}));
}

// The row an append takes the highlight from is read first: damage that
// came to it while the log was open (no opening reads it again, and one of a
// large log reads only a few parts) is mended with it.
TEST_F(InternalEventLogTest, AnAppendMendsTheRowItTakesTheHighlightFrom) {
    InternalEventLog log = Open(3);
    ASSERT_TRUE(Log(log, "event 1"));
    ASSERT_TRUE(Log(log, "event 2"));
    std::string damaged = ReadBytes(Path());
    damaged.replace(618 + 685 + 674, 10, "</td></tx>");  // row 2's closing texts
    damaged.replace(618 + 685 + 95, 3, "<b>");           // inside its fixed texts
    WriteBytes(Path(), damaged);
    ASSERT_TRUE(Log(log, "event 3"));
    EXPECT_EQ(ReadBytes(Path()),
              File(3, 3, 3,
                   {EventRow(kOrdinaryPrefix, "event 1"), EventRow(kOrdinaryPrefix, "event 2"),
                    EventRow(kNewestPrefix, "event 3")}));
}

// Appends and openings wait a short while for the file's lock, then give up
// rather than hang: the event is dropped, the file left as it is, and the
// log goes on once the lock is free.
TEST_F(InternalEventLogTest, ALockHeldElsewhereDropsTheEventInsteadOfHanging) {
    Fill(3, 1);
    const std::string before = ReadBytes(Path());
    BinaryFile holder;
    ASSERT_EQ(holder.TryOpenPlain(DllWString(Path().c_str()), BinaryFile::Missing::Fail), 0);
    ASSERT_TRUE(holder.Lock(0));
    {
        InternalEventLog log = Open(3);
        EXPECT_FALSE(log.IsOpen());
        EXPECT_TRUE(log.OpensAgain());
        EXPECT_FALSE(Log(log, "while locked"));
        EXPECT_EQ(ReadBytes(Path()), before);
        holder.Unlock();
        EXPECT_TRUE(Log(log, "event 2"));
        ASSERT_TRUE(holder.Lock(0));
        EXPECT_FALSE(Log(log, "locked again"));
        holder.Unlock();
        EXPECT_TRUE(Log(log, "event 3"));
    }
    EXPECT_EQ(ReadBytes(Path()),
              File(3, 3, 3,
                   {EventRow(kOrdinaryPrefix, "event 1"), EventRow(kOrdinaryPrefix, "event 2"),
                    EventRow(kNewestPrefix, "event 3")}));
}

// A reader that holds the lock shared and lets it go only now and then costs
// an event one wait: after a wait longer than a small share of the patience,
// the next events wait only briefly (and are dropped while the lock is
// held), until one has the lock at its first attempt again.
TEST_F(InternalEventLogTest, AReaderThatLetsTheLockGoNowAndThenCostsOneWait) {
    InternalEventLog log = Open(5);
    ASSERT_TRUE(Log(log, "event 1"));
    BinaryFile reader;
    ASSERT_EQ(reader.TryOpenForReading(DllWString(Path().c_str())), 0);
    // Held shared, then let go 200 ms later: beyond the small share, well
    // within the patience.
    const auto holdAWhile = [&reader] {
        EXPECT_TRUE(reader.LockShared(0));
        return std::thread([&reader] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            reader.Unlock();
        });
    };
    std::thread letGo = holdAWhile();
    EXPECT_TRUE(Log(log, "waited for"));
    letGo.join();
    letGo = holdAWhile();
    EXPECT_FALSE(Log(log, "dropped after a brief wait"));
    letGo.join();
    EXPECT_TRUE(Log(log, "had at once"));
    letGo = holdAWhile();
    EXPECT_TRUE(Log(log, "waited for again"));
    letGo.join();
    EXPECT_EQ(ReadBytes(Path()),
              File(4, 4, 5,
                   {EventRow(kOrdinaryPrefix, "event 1"), EventRow(kOrdinaryPrefix, "waited for"),
                    EventRow(kOrdinaryPrefix, "had at once"),
                    EventRow(kNewestPrefix, "waited for again")}));
}

// The new files that resizes stopped on the way leave beside the log are
// removed by the next opening: regular files of one name, of exactly the name
// a resize gives, that no process has open. Nothing else is touched.
TEST_F(InternalEventLogTest, AnOpeningRemovesTheNewFilesThatStoppedResizesLeft) {
    namespace fs = std::filesystem;
    namespace seam = qv::platform;
    Fill(3, 1);
    const std::u16string log = Path();
    const std::u16string elsewhere = folder / u"elsewhere.txt";
    WriteBytes(elsewhere, "not the log's");
    const std::u16string removed[] = {log + u".0123456789abcdef.new",
                                      log + u".FEDCBA9876543210.new"};
    const std::u16string kept[] = {
        log + u".0123456789abcde.new",                // 15 digits
        log + u".0123456789abcdef0.new",              // 17
        log + u".0123456789abcdeg.new",               // not hexadecimal
        log + u".0123456789abcdef.old",               //
        log + u".new",                                //
        folder / u"other.html.0123456789abcdef.new",  // another log's
        log + u".1111111111111111.new",               // a folder
        log + u".2222222222222222.new",               // a second name of another file
        log + u".3333333333333333.new",               // held open, as by a resize under way
    };
    for (const std::u16string& name : removed) {
        WriteBytes(name, "left behind");
    }
    for (std::size_t i = 0; i < std::size(kept) - 3; ++i) {
        WriteBytes(kept[i], "not left behind");
    }
    fs::create_directory(qv::test::HostPathOf(kept[6]));
    fs::create_hard_link(qv::test::HostPathOf(elsewhere), qv::test::HostPathOf(kept[7]));
    WriteBytes(kept[8], "being written");
    const seam::HANDLE resizing =
        seam::CreateFileW(kept[8].c_str(), seam::GENERIC_READ | seam::GENERIC_WRITE | seam::DELETE,
                          seam::FILE_SHARE_READ | seam::FILE_SHARE_WRITE, nullptr,
                          seam::OPEN_EXISTING, seam::FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(resizing, seam::INVALID_HANDLE_VALUE);
    {
        InternalEventLog opened = Open(3);
        EXPECT_TRUE(Log(opened, "event 2"));
    }
    seam::CloseHandle(resizing);
    for (const std::u16string& name : removed) {
        EXPECT_FALSE(Exists(name)) << "left: " << ReplacementsBeside(log).size();
    }
    for (const std::u16string& name : kept) {
        EXPECT_TRUE(Exists(name)) << &name - kept;
    }
    EXPECT_EQ(ReadBytes(elsewhere), "not the log's");
    EXPECT_EQ(ReadLog(log).Description(2), "event 2");
}

// Another process's resize caught between letting the old file go and moving
// its new file in: the old file carries the resize's mark (its capacity's
// digits moved by a blank) and the new file is held beside it. No row goes
// into the old file, which the move takes away with every row in it: a log
// that held the file lets it go, so that the move can be made, and a log
// opened meanwhile writes nothing. Once the new file is in place, both
// append to it. A resize stopped there for good leaves a mark that the next
// event mends, keeping every row.
TEST_F(InternalEventLogTest, AFileAnotherProcessIsReplacingTakesNoRow) {
    Fill(3, 2);
    const std::string before = ReadBytes(Path());
    std::string marked = before;
    marked.replace(2 * 18 + 4, 10, " 3        ");
    const DllWString fresh((Path() + u".0123456789abcdef.new").c_str());
    const std::string e2 = EventRow(kOrdinaryPrefix, "event 2");
    {
        InternalEventLog holder = Open(3);
        WriteBytes(Path(), marked);
        BinaryFile replacement;
        ASSERT_EQ(replacement.TryOpenPlain(fresh, BinaryFile::Missing::Create,
                                           BinaryFile::Existing::Fail),
                  0);
        ASSERT_EQ(replacement.Write(before.data(), before.size()),
                  static_cast<std::int32_t>(before.size()));
        EXPECT_FALSE(Log(holder, "event 3"));
        InternalEventLog starting = Open(3);
        EXPECT_FALSE(Log(starting, "event 3"));
        EXPECT_EQ(ReadBytes(Path()), marked);
        ASSERT_TRUE(replacement.MoveTo(DllWString(Path().c_str())))
            << "the old file is still held open";
        replacement.Close();
        EXPECT_TRUE(Log(holder, "event 3"));
        EXPECT_TRUE(Log(starting, "event 4"));
    }
    const std::string e3 = EventRow(kOrdinaryPrefix, "event 3");
    EXPECT_EQ(ReadBytes(Path()), File(3, 1, 3, {EventRow(kNewestPrefix, "event 4"), e2, e3}));

    marked = ReadBytes(Path());
    marked.replace(2 * 18 + 4, 10, " 3        ");
    WriteBytes(Path(), marked);
    WriteBytes(std::u16string(fresh.Text(), fresh.Size()), "let go by a resize that stopped");
    {
        InternalEventLog next = Open(3);
        EXPECT_TRUE(Log(next, "event 5"));
    }
    EXPECT_EQ(ReadBytes(Path()),
              File(3, 2, 3,
                   {EventRow(kOrdinaryPrefix, "event 4"), EventRow(kNewestPrefix, "event 5"), e3}));
    EXPECT_EQ(ReplacementsBeside(Path()), std::vector<std::string>{});
}

// Two logs on one file, as two processes of one program have them: each
// appends after the file's newest row, whatever its own capacity. A file that
// another opener holds is not replaced, so a log asking for another capacity
// follows the file's until it is opened again.
TEST_F(InternalEventLogTest, LogsSharingAFileAppendAfterItsNewestRowAndFollowItsCapacity) {
    InternalEventLog first = Open(4);
    ASSERT_TRUE(Log(first, "event 1"));
    InternalEventLog second = Open(2);
    ASSERT_TRUE(second.IsOpen());
    EXPECT_EQ(LogFileFault(ReadBytes(Path()), 4), "");
    for (int i = 2; i <= 5; ++i) {
        ASSERT_TRUE(Log(i % 2 == 0 ? second : first, "event " + std::to_string(i)));
    }
    EXPECT_EQ(ReadBytes(Path()),
              File(4, 1, 4,
                   {EventRow(kNewestPrefix, "event 5"), EventRow(kOrdinaryPrefix, "event 2"),
                    EventRow(kOrdinaryPrefix, "event 3"), EventRow(kOrdinaryPrefix, "event 4")}));
}

// A file in the way that is not a regular file with one name of its own is
// never written: the log stays closed and nothing changes anywhere.
TEST_F(InternalEventLogTest, OnlyARegularFileWithOneNameIsALog) {
    namespace fs = std::filesystem;
    const fs::path host = qv::test::HostPathOf(Path());
    const std::u16string elsewhere = folder / u"elsewhere.txt";
    const fs::path target = qv::test::HostPathOf(elsewhere);
    struct Case {
        const char* what;
        void (*make)(const fs::path& log, const fs::path& target);
        bool symbolic;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& log, const fs::path&) { fs::create_directory(log); },
         false},
        {"a hard link",
         [](const fs::path& log, const fs::path& target) { fs::create_hard_link(target, log); },
         false},
        {"a symbolic link",
         [](const fs::path& log, const fs::path& target) { fs::create_symlink(target, log); },
         true},
        {"a link to nothing",
         [](const fs::path& log, const fs::path& target) {
             fs::create_symlink(target.string() + ".missing", log);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(elsewhere, "33 bytes that are not the log...");
        fs::remove_all(host);
        bool made = true;
        try {
            c.make(host, target);
        } catch (const fs::filesystem_error& e) {
            made = false;
            std::printf("[   NOTE   ] %s not made: %s\n", c.what, e.what());
        }
        // The host makes the links for the Windows build (LinkedLog.cmake).
        ASSERT_EQ(made, !c.symbolic ||
                            qv::test::AsDocumented(true, false, "Wine makes no symbolic links"));
        {
            // With nothing in the way the log makes a file of its own.
            InternalEventLog log = Open(3);
            EXPECT_EQ(log.IsOpen(), !made);
            EXPECT_EQ(Log(log, "nowhere"), !made);
        }
        EXPECT_EQ(ReadBytes(elsewhere), "33 bytes that are not the log...");
        EXPECT_FALSE(fs::exists(target.string() + ".missing"));
        EXPECT_TRUE(ReplacementsBeside(Path()).empty());
        fs::remove_all(host);
    }
}

#ifndef _WIN32
// The host can move a folder the log holds, which Windows forbids: the log
// then gives up rather than follow the folder, and writes nothing there nor
// where a link in its place leads; once the folder is back, it goes on.
TEST_F(InternalEventLogTest, ALogWhoseFolderTheHostMovesGivesUp) {
    namespace fs = std::filesystem;
    const std::u16string logs = folder / u"logs";
    const std::u16string path = logs + u"\\log.html";
    const std::u16string moved = folder / u"moved\\log.html";
    qv::test::ScratchFolder outside;
    WriteBytes(outside / u"log.html", "33 bytes that are not the log...");
    fs::create_directory(qv::test::HostPathOf(logs));
    {
        InternalEventLog log(DllWString(path.c_str()), 5, 0);
        ASSERT_TRUE(Log(log, "event 1"));
    }
    const std::string before = ReadBytes(path);
    // Opened while another process holds the lock: closed for now, its
    // folder held, and the file opened again at the next event.
    InternalEventLog log = [&] {
        BinaryFile holder;
        EXPECT_EQ(holder.TryOpenPlain(DllWString(path.c_str()), BinaryFile::Missing::Fail), 0);
        EXPECT_TRUE(holder.Lock(0));
        return InternalEventLog(DllWString(path.c_str()), 3, 0);
    }();
    ASSERT_FALSE(log.IsOpen());
    ASSERT_TRUE(log.OpensAgain());
    fs::rename(qv::test::HostPathOf(logs), qv::test::HostPathOf(folder / u"moved"));
    fs::create_directory_symlink(qv::test::HostPathOf(outside.Path()), qv::test::HostPathOf(logs));

    EXPECT_FALSE(Log(log, "nowhere"));
    EXPECT_EQ(ReadBytes(moved), before);
    EXPECT_TRUE(ReplacementsBeside(moved).empty());
    EXPECT_EQ(ReadBytes(outside / u"log.html"), "33 bytes that are not the log...");
    EXPECT_TRUE(ReplacementsBeside(outside / u"log.html").empty());

    fs::remove(qv::test::HostPathOf(logs));
    fs::rename(qv::test::HostPathOf(folder / u"moved"), qv::test::HostPathOf(logs));
    ASSERT_TRUE(Log(log, "event 2"));
    const LogFile file = ReadLog(path);
    EXPECT_EQ(file.Capacity(), 3U);
    EXPECT_EQ(file.Description(1), "event 1");
    EXPECT_EQ(file.Description(2), "event 2");
}

// So it does while it has the file open: an event is not reported written
// into a file that is no longer the log at its path, where a log another
// process makes at the path meanwhile would never hold it. Once the file is
// back, the next event goes in.
TEST_F(InternalEventLogTest, AnOpenLogWhoseFileTheHostMovesAwayWritesNoMore) {
    namespace fs = std::filesystem;
    const std::u16string logs = folder / u"logs";
    const std::u16string path = logs + u"\\log.html";
    const fs::path hostLogs = qv::test::HostPathOf(logs);
    const fs::path hostFile = qv::test::HostPathOf(path);
    qv::test::ScratchFolder outside;
    struct Case {
        const char* what;
        std::u16string moved;  // where the log's file ends up
        std::function<void()> away;
        std::function<void()> back;
    };
    const fs::path movedLogs = qv::test::HostPathOf(folder / u"moved");
    const Case cases[] = {
        {"the folder moved, a link in its place", folder / u"moved\\log.html",
         [&] {
             fs::rename(hostLogs, movedLogs);
             fs::create_directory_symlink(qv::test::HostPathOf(outside.Path()), hostLogs);
         },
         [&] {
             fs::remove(hostLogs);
             fs::rename(movedLogs, hostLogs);
         }},
        {"the folder moved, another folder made in its place", folder / u"moved\\log.html",
         [&] {
             fs::rename(hostLogs, movedLogs);
             fs::create_directory(hostLogs);
         },
         [&] {
             fs::remove(hostLogs);
             fs::rename(movedLogs, hostLogs);
         }},
        {"the file renamed in its folder", logs + u"\\renamed.html",
         [&] { fs::rename(hostFile, hostLogs / "renamed.html"); },
         [&] { fs::rename(hostLogs / "renamed.html", hostFile); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(hostLogs);
        fs::create_directory(hostLogs);
        InternalEventLog log(DllWString(path.c_str()), 3, 0);
        ASSERT_TRUE(Log(log, "event 1"));
        const std::string before = ReadBytes(path);
        c.away();
        EXPECT_FALSE(Log(log, "nowhere"));
        EXPECT_TRUE(ReadBytes(c.moved) == before) << "written where the file went";
        EXPECT_FALSE(fs::exists(hostFile) && fs::file_size(hostFile) != 0) << "a log at the path";
        c.back();
        ASSERT_TRUE(Log(log, "event 2"));
        const LogFile file = ReadLog(path);
        EXPECT_EQ(file.Description(1), "event 1");
        EXPECT_EQ(file.Description(2), "event 2");
        EXPECT_EQ(file.Description(3), "");
    }
}
#endif

}  // namespace
