// Linux only: the event log when the runtime's open, read, write or seek, the
// file's lock or its replacement fails, when the disk is full, and when memory
// runs out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/emulated/Hooks.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/InternalEventLog.h"
#include "support/AllocationGuard.h"
#include "support/EventLogFiles.h"
#include "support/EventLogShape.h"
#include "support/ScratchFolder.h"

namespace {

namespace emu = qv::platform::emulated;
using namespace qv::test::eventlog;
using emu::DescriptorCall;
using qv::zel::DllWString;
using qv::zel::osdep::AbsTime;
using qv::zel::osdep::AbsTimeMin;
using qv::zel::osdep::InternalEventLog;

constexpr char kModule[] = "qv/zel/osdep/Sample";
constexpr int kDiskFull = 28;  // ENOSPC

std::string EventRow(const std::string& prefix, const std::string& description) {
    return Row(prefix, "", "1000", kModule, "7", description);
}

class EventLogHookTest : public qv::test::AllocationGuardTest {
  protected:
    void TearDown() override {
        for (DescriptorCall kind :
             {DescriptorCall::Open, DescriptorCall::Read, DescriptorCall::Write,
              DescriptorCall::Seek, DescriptorCall::Lock, DescriptorCall::Replace}) {
            emu::FailDescriptorCall(kind, 0, 0);
        }
        emu::FailWritesAfterBytes(emu::kNoDiskLimit);
        AllocationGuardTest::TearDown();
    }
    std::u16string Path() const { return folder / u"log.html"; }
    InternalEventLog Open(std::uint32_t capacity) const {
        return InternalEventLog(DllWString(Path().c_str()), capacity, 0);
    }
    static bool Log(InternalEventLog& log, const std::string& description) {
        return log.LogEvent(AbsTimeMin, 1000, kModule, 7, description.c_str());
    }
    void Fill(std::uint32_t capacity, std::uint32_t count) const {
        InternalEventLog log = Open(capacity);
        for (std::uint32_t i = 1; i <= count; ++i) {
            ASSERT_TRUE(Log(log, "event " + std::to_string(i)));
        }
    }

    qv::test::ScratchFolder folder;
};

// An append is: lock; seek to 0, read the markers; seek to the newest row,
// write its plain prefix; seek to the next row, write it; seek to 0, write
// the markers. A failure stops it there, and the next append, working from
// the file's own counters, puts its row where the failed one would have gone.
TEST_F(EventLogHookTest, AFailedStepOfAnAppendStopsItThereAndTheNextTakesItsRow) {
    const std::string e1 = EventRow(kOrdinaryPrefix, "event 1");
    const std::string before = File(1, 1, 3, {EventRow(kNewestPrefix, "event 1")});
    const std::string unlit = File(1, 1, 3, {e1});
    const std::string rowIn = File(1, 1, 3, {e1, EventRow(kNewestPrefix, "event 2")});
    struct Case {
        const char* what;
        DescriptorCall kind;
        std::uint64_t n;
        std::string afterFailure;
    };
    const Case cases[] = {
        {"the lock", DescriptorCall::Lock, 1, before},
        {"seek to the markers", DescriptorCall::Seek, 1, before},
        {"reading the markers", DescriptorCall::Read, 1, before},
        {"seek to the newest row", DescriptorCall::Seek, 2, before},
        {"its prefix", DescriptorCall::Write, 1, before},
        {"seek to the next row", DescriptorCall::Seek, 3, unlit},
        {"the row", DescriptorCall::Write, 2, unlit},
        {"seek back to the markers", DescriptorCall::Seek, 4, rowIn},
        {"the markers", DescriptorCall::Write, 3, rowIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(qv::test::HostPathOf(Path()));
        InternalEventLog log = Open(3);
        ASSERT_TRUE(Log(log, "event 1"));
        {
            emu::ScopedDescriptorFailure fail(c.kind, c.n, kDiskFull);
            EXPECT_FALSE(Log(log, "event 2"));
        }
        EXPECT_EQ(ReadBytes(Path()), c.afterFailure);
        EXPECT_TRUE(Log(log, "event 3"));
        EXPECT_EQ(ReadBytes(Path()), File(2, 2, 3, {e1, EventRow(kNewestPrefix, "event 3")}));
    }
}

TEST_F(EventLogHookTest, AFileThatCanNeitherBeOpenedNorCreatedLeavesTheLogClosed) {
    emu::ScopedDescriptorFailure fail(DescriptorCall::Open, 1, EACCES, true);
    InternalEventLog log = Open(3);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_FALSE(log.OpensAgain());
    EXPECT_FALSE(Log(log, "lost"));
    EXPECT_FALSE(Exists(Path()));
}

// A failing system is not a damaged file: an opening whose read, seek or lock
// fails leaves the file as it is and the log closed, and the next event opens
// it again and goes on after its rows.
TEST_F(EventLogHookTest, AFailedReadSeekOrLockWhileOpeningLeavesTheFileForTheNextEvent) {
    Fill(3, 2);
    const std::string before = ReadBytes(Path());
    struct Case {
        const char* what;
        DescriptorCall kind;
        std::uint64_t n;
    };
    const Case cases[] = {
        {"the lock", DescriptorCall::Lock, 1},
        {"the length", DescriptorCall::Seek, 1},
        {"the markers", DescriptorCall::Read, 1},
        {"seek to the rows", DescriptorCall::Seek, 3},
        {"the rows", DescriptorCall::Read, 2},
        {"the footer", DescriptorCall::Read, 3},
        {"the rows kept by the resize", DescriptorCall::Read, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(Path(), before);
        std::optional<InternalEventLog> log;
        {
            emu::ScopedDescriptorFailure fail(c.kind, c.n, EIO);
            log.emplace(DllWString(Path().c_str()), 5, 0);
        }
        EXPECT_FALSE(log->IsOpen());
        EXPECT_TRUE(log->OpensAgain());
        EXPECT_EQ(ReadBytes(Path()), before);
        // The next event opens the file, resizes it as asked and is written.
        ASSERT_TRUE(Log(*log, "event 3"));
        const LogFile file = ReadLog(Path());
        EXPECT_EQ(LogFileFault(file.bytes, 5), "");
        EXPECT_EQ(file.Description(1), "event 1");
        EXPECT_EQ(file.Description(3), "event 3");
        EXPECT_TRUE(file.IsNewest(3));
    }
}

// A resize writes a new file beside the old one and then puts it in place.
// Whatever fails on the way (a full disk at any byte, a failed write, the
// replacement itself) leaves the old file exactly as it was, with nothing
// beside it, and the log goes on in it with its capacity: an event is
// reported written only where the next reader finds it.
TEST_F(EventLogHookTest, AResizeThatFailsOnTheWayKeepsTheOldFileAndFollowsIt) {
    Fill(10, 4);
    const std::string before = ReadBytes(Path());
    struct Case {
        const char* what;
        std::uint64_t diskBytes;  // kNoDiskLimit: the disk is not full
        DescriptorCall kind;
        std::uint64_t n;
    };
    const std::uint64_t grown = 643 + 685 * 20;
    const Case cases[] = {
        {"a full disk before the first byte", 0, DescriptorCall::Open, 0},
        {"a full disk inside the markers", 30, DescriptorCall::Open, 0},
        {"a full disk inside the rows", 618 + 685 * 2 + 40, DescriptorCall::Open, 0},
        {"a full disk inside the blank rows", 618 + 685 * 7, DescriptorCall::Open, 0},
        {"a full disk inside the footer", grown - 3, DescriptorCall::Open, 0},
        {"a failed write", emu::kNoDiskLimit, DescriptorCall::Write, 3},
        {"the replacement", emu::kNoDiskLimit, DescriptorCall::Replace, 1},
        {"the new file cannot be created", emu::kNoDiskLimit, DescriptorCall::Open, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(Path(), before);
        std::optional<InternalEventLog> log;
        {
            emu::ScopedFullDisk full(c.diskBytes);
            emu::ScopedDescriptorFailure fail(c.kind, c.n, kDiskFull);
            log.emplace(DllWString(Path().c_str()), 20, 0);
        }
        ASSERT_TRUE(log->IsOpen());
        EXPECT_EQ(ReadBytes(Path()), before);
        EXPECT_FALSE(Exists(Path() + u".new"));
        {
            // Still full: the event does not go in, and says so.
            emu::ScopedFullDisk full(100);
            EXPECT_FALSE(Log(*log, "no room"));
        }
        ASSERT_TRUE(Log(*log, "event 5"));
        const LogFile file = ReadLog(Path());
        EXPECT_EQ(LogFileFault(file.bytes, 10), "");
        EXPECT_EQ(file.Description(4), "event 4");
        EXPECT_EQ(file.Description(5), "event 5");
        EXPECT_EQ(file.InUse(), 5U);
    }
}

// A file that is no log yet (just created, or unreadable as one) is written
// anew beside itself too; when that fails, it is written where it is, since
// it holds no row to lose.
TEST_F(EventLogHookTest, ANewFileThatCannotBeWrittenBesideTheOldIsWrittenInPlace) {
    for (const DescriptorCall kind : {DescriptorCall::Open, DescriptorCall::Replace}) {
        WriteBytes(Path(), "not a log");
        {
            emu::ScopedDescriptorFailure fail(kind, kind == DescriptorCall::Open ? 2 : 1, EACCES);
            InternalEventLog log = Open(3);
            EXPECT_TRUE(log.IsOpen());
            EXPECT_EQ(ReadBytes(Path()), File(0, 3, 3));
            EXPECT_TRUE(Log(log, "first"));
        }
        EXPECT_EQ(ReadBytes(Path()), File(1, 1, 3, {EventRow(kNewestPrefix, "first")}));
        EXPECT_FALSE(Exists(Path() + u".new"));
    }
}

// A pipe at the log's path would hold a writer for ever, a device takes any
// bytes: neither is a log, and opening one never waits.
TEST_F(EventLogHookTest, APipeOrADeviceAtThePathIsNoLogAndNothingWaits) {
    const std::filesystem::path host = qv::test::HostPathOf(Path());
    ASSERT_EQ(::mkfifo(host.c_str(), 0666), 0);
    {
        InternalEventLog log = Open(3);
        EXPECT_FALSE(log.IsOpen());
        EXPECT_FALSE(Log(log, "into the pipe"));
    }
    EXPECT_TRUE(std::filesystem::is_fifo(host));
    InternalEventLog device(DllWString(u"Z:\\dev\\null"), 3, 0);
    EXPECT_FALSE(device.IsOpen());
    EXPECT_FALSE(Log(device, "into the device"));
}

// Opening an intact log of the largest capacity reads its fixed parts, its
// markers and the two rows it is about to use, not its 68 MB; damage in
// those rows shows, and is mended.
TEST_F(EventLogHookTest, OpeningALargeLogReadsWhatItUses) {
    constexpr std::uint32_t kLargest = 99999;
    Fill(kLargest, 2);
    const std::uint64_t reads = emu::DescriptorCalls(DescriptorCall::Read);
    { InternalEventLog log = Open(kLargest); }
    EXPECT_LE(emu::DescriptorCalls(DescriptorCall::Read) - reads, 4U);

    std::string bytes = ReadBytes(Path());
    bytes.replace(618 + 685 + 41, 1, "+");  // the newest row's prefix
    WriteBytes(Path(), bytes);
    InternalEventLog log = Open(kLargest);
    ASSERT_TRUE(Log(log, "event 3"));
    const LogFile file = ReadLog(Path());
    EXPECT_EQ(file.RowBytes(2), EventRow(kOrdinaryPrefix, "event 2"));
    EXPECT_TRUE(file.IsNewest(3));
    EXPECT_EQ(file.InUse(), 3U);
}

// An append takes no storage of its own; building the time format from the
// user's pictures does, the first time and again after they change. An event
// whose format cannot be built is not written, and the next one builds it.
TEST_F(EventLogHookTest, OnlyBuildingTheTimeFormatTakesMemory) {
    const emu::ScopedLocaleAndTimeHooks restore;
    // 2021-03-07 21:05:09.123 UTC: 4:05:09 PM here (UTC - 5 h).
    const AbsTime time = AbsTime::FromFileTime(132596247091230000);
    InternalEventLog log = Open(5);
    const auto timed = [&](const char* description) {
        return log.LogEvent(time, 1000, kModule, 7, description);
    };
    {
        emu::ScopedAllocationFailure fail(1, true);
        EXPECT_TRUE(Log(log, "untimed"));
        EXPECT_FALSE(timed("no memory"));
    }
    EXPECT_EQ(ReadLog(Path()).InUse(), 1U);
    ASSERT_TRUE(timed("built"));
    {
        emu::ScopedAllocationFailure fail(1, true);
        EXPECT_TRUE(timed("no memory needed"));
        emu::SetUserLocaleInfo(qv::platform::LOCALE_STIMEFORMAT, "HH:mm:ss");
        EXPECT_FALSE(timed("no memory to build again"));
    }
    ASSERT_TRUE(timed("built again"));
    const LogFile file = ReadLog(Path());
    EXPECT_EQ(file.InUse(), 4U);
    EXPECT_EQ(file.RowBytes(3), Row(kOrdinaryPrefix, "3/7/2021 4:05:09.123 PM", "1000", kModule,
                                    "7", "no memory needed"));
    EXPECT_EQ(file.RowBytes(4),
              Row(kNewestPrefix, "3/7/2021 16:05:09.123", "1000", kModule, "7", "built again"));
}

TEST_F(EventLogHookTest, TheDescriptorHooksCountAndFailEveryKindOfCall) {
    const std::uint64_t writes = emu::DescriptorCalls(DescriptorCall::Write);
    const std::uint64_t locks = emu::DescriptorCalls(DescriptorCall::Lock);
    InternalEventLog log = Open(3);
    ASSERT_TRUE(Log(log, "counted"));
    // The new file: markers, header, rows, footer; the event: prefix, row, markers.
    EXPECT_EQ(emu::DescriptorCalls(DescriptorCall::Write) - writes, 4U + 3U);
    // The opening locks the file it found and the one that replaced it.
    EXPECT_EQ(emu::DescriptorCalls(DescriptorCall::Lock) - locks, 2U + 1U);
    // Sticky: every write from the second on fails.
    emu::ScopedDescriptorFailure fail(DescriptorCall::Write, 2, kDiskFull, true);
    EXPECT_FALSE(Log(log, "second write fails"));
    EXPECT_FALSE(Log(log, "and every one after"));
}

// A full disk takes the bytes that fit and fails the write.
TEST_F(EventLogHookTest, AFullDiskTearsTheWriteThatReachesIt) {
    InternalEventLog log = Open(3);
    ASSERT_TRUE(Log(log, "event 1"));
    {
        emu::ScopedFullDisk full(42 + 20);  // the old row's prefix, and part of the new row
        EXPECT_FALSE(Log(log, "event 2"));
    }
    const LogFile torn = ReadLog(Path());
    EXPECT_EQ(torn.RowBytes(2).substr(0, 20), kNewestPrefix.substr(0, 20));
    EXPECT_EQ(torn.RowBytes(2).substr(20), BlankRow().substr(20));
    EXPECT_EQ(torn.InUse(), 1U);
    // The next process mends the torn row; the next event takes its place.
    ExpectLogThatContinues(Path(), 3);
    EXPECT_EQ(ReadLog(Path()).Description(2), "next");
}

}  // namespace
