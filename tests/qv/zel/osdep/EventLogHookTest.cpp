// Linux only: the event log when the runtime's open, read, write or seek, the
// file's lock or its replacement fails, when the disk is full, and when memory
// runs out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/CRuntime.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/Io.h"
#include "platform/Thread.h"
#include "platform/emulated/Hooks.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/BinaryFile.h"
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

// Another process's handle on the file that holds the open mark, shared as
// every opener holds it or exclusively as a stuck or hostile one might.
class HeldOpenMark {
  public:
    HeldOpenMark(const std::u16string& path, bool exclusive) {
        namespace seam = qv::platform;
        handle = seam::CreateFileW(path.c_str(), seam::GENERIC_READ | seam::GENERIC_WRITE,
                                   seam::FILE_SHARE_READ | seam::FILE_SHARE_WRITE, nullptr,
                                   seam::OPEN_EXISTING, seam::FILE_ATTRIBUTE_NORMAL, nullptr);
        seam::OVERLAPPED at{};
        at.Offset = static_cast<seam::DWORD>(emu::kOpenMarkOffset);
        at.OffsetHigh = static_cast<seam::DWORD>(emu::kOpenMarkOffset >> 32);
        held = handle != seam::INVALID_HANDLE_VALUE &&
               seam::LockFileEx(handle,
                                seam::LOCKFILE_FAIL_IMMEDIATELY |
                                    (exclusive ? seam::LOCKFILE_EXCLUSIVE_LOCK : 0),
                                0, 1, 0, &at);
    }
    ~HeldOpenMark() { Release(); }
    HeldOpenMark(const HeldOpenMark&) = delete;
    HeldOpenMark& operator=(const HeldOpenMark&) = delete;

    bool Held() const { return held; }
    void Release() {
        if (handle != qv::platform::INVALID_HANDLE_VALUE) {
            qv::platform::CloseHandle(handle);
            handle = qv::platform::INVALID_HANDLE_VALUE;
        }
    }

  private:
    qv::platform::HANDLE handle = qv::platform::INVALID_HANDLE_VALUE;
    bool held = false;
};

// A mark held exclusively for longer than a replacement takes makes every
// opening of the file fail as a sharing violation, after about a second,
// instead of waiting as long as it is held; the log stays closed and the
// file as it is. A mark held shared, by a process that has the file open,
// keeps a resize from replacing the file: the log follows the file as it is,
// and a later opening resizes it.
TEST_F(EventLogHookTest, AnOpenMarkHeldElsewhereBoundsEveryOpening) {
    namespace seam = qv::platform;
    Fill(3, 1);
    const std::string before = ReadBytes(Path());
    {
        HeldOpenMark hostile(Path(), true);
        ASSERT_TRUE(hostile.Held());
        // Refused before anything happens to the file, even an open that
        // would cut it.
        EXPECT_EQ(seam::CreateFileW(Path().c_str(), seam::GENERIC_READ | seam::GENERIC_WRITE,
                                    seam::FILE_SHARE_READ | seam::FILE_SHARE_WRITE, nullptr,
                                    seam::TRUNCATE_EXISTING, seam::FILE_ATTRIBUTE_NORMAL, nullptr),
                  seam::INVALID_HANDLE_VALUE);
        EXPECT_EQ(seam::GetLastError(), seam::ERROR_SHARING_VIOLATION);
        int fd = -1;
        EXPECT_EQ(
            seam::_wsopen_s(&fd, Path().c_str(), seam::kO_RDWR | seam::kO_TRUNC | seam::kO_BINARY,
                            seam::kSH_DENYNO, seam::kS_IREAD | seam::kS_IWRITE),
            EACCES);
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(ReadBytes(Path()), before);
        InternalEventLog log = Open(3);
        EXPECT_FALSE(log.IsOpen());
        EXPECT_FALSE(Log(log, "while the mark is held"));
        EXPECT_EQ(ReadBytes(Path()), before);
    }
    {
        HeldOpenMark peer(Path(), false);
        ASSERT_TRUE(peer.Held());
        InternalEventLog log = Open(5);
        ASSERT_TRUE(log.IsOpen());
        EXPECT_TRUE(Log(log, "event 2"));
        EXPECT_EQ(LogFileFault(ReadBytes(Path()), 3), "");
    }
    InternalEventLog log = Open(5);
    EXPECT_EQ(
        ReadBytes(Path()),
        File(2, 2, 5, {EventRow(kOrdinaryPrefix, "event 1"), EventRow(kNewestPrefix, "event 2")}));
}

// A refused file (a mark held exclusively, as a stuck or hostile process
// might, fails the opening as a sharing violation) is not opened again until
// a second has passed: the events meanwhile are dropped without a call. Then
// the log opens it and goes on; it is never closed for good.
TEST_F(EventLogHookTest, ARefusedFileIsOpenedAgainOnlyASecondLater) {
    Fill(3, 1);
    std::optional<InternalEventLog> log;
    {
        HeldOpenMark hostile(Path(), true);
        ASSERT_TRUE(hostile.Held());
        log.emplace(DllWString(Path().c_str()), 3, 0);
        ASSERT_FALSE(log->IsOpen());
        const std::uint64_t opens = emu::DescriptorCalls(DescriptorCall::Open);
        for (int i = 0; i < 5; ++i) {
            EXPECT_FALSE(Log(*log, "dropped"));
        }
        EXPECT_EQ(emu::DescriptorCalls(DescriptorCall::Open), opens);
        EXPECT_FALSE(log->OpensAgain());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_TRUE(log->OpensAgain());
    ASSERT_TRUE(Log(*log, "event 2"));
    EXPECT_EQ(
        ReadBytes(Path()),
        File(2, 2, 3, {EventRow(kOrdinaryPrefix, "event 1"), EventRow(kNewestPrefix, "event 2")}));
}

// A process that holds the log's lock for good costs another about a second
// for one event; after that, its events give up after a few attempts, until
// one has the lock again and the full patience is back. (The attempts are
// counted, not timed: each waits a fixed, growing pause.)
TEST_F(EventLogHookTest, AfterOneLockTimeoutTheNextEventsWaitOnlyBriefly) {
    InternalEventLog log = Open(3);
    ASSERT_TRUE(Log(log, "event 1"));
    qv::zel::osdep::BinaryFile holder;
    ASSERT_EQ(
        holder.TryOpenPlain(DllWString(Path().c_str()), qv::zel::osdep::BinaryFile::Missing::Fail),
        0);
    const auto attempts = [&](const char* description, bool written) {
        const std::uint64_t before = emu::DescriptorCalls(DescriptorCall::Lock);
        EXPECT_EQ(Log(log, description), written) << description;
        return emu::DescriptorCalls(DescriptorCall::Lock) - before;
    };
    ASSERT_TRUE(holder.Lock(0));
    EXPECT_GT(attempts("the first waits", false), 30U);
    EXPECT_LE(attempts("the next gives up soon", false), 6U);
    EXPECT_LE(attempts("and the one after", false), 6U);
    holder.Unlock();
    EXPECT_EQ(attempts("event 2", true), 1U);
    ASSERT_TRUE(holder.Lock(0));
    EXPECT_GT(attempts("waits again in full", false), 30U);
    holder.Unlock();
    EXPECT_TRUE(Log(log, "event 3"));
    // Dropped events are reported so, and no written one is lost.
    EXPECT_EQ(ReadBytes(Path()),
              File(3, 3, 3,
                   {EventRow(kOrdinaryPrefix, "event 1"), EventRow(kOrdinaryPrefix, "event 2"),
                    EventRow(kNewestPrefix, "event 3")}));
}

// An append is: lock (its names and length asked alongside); seek to 0, read
// the markers; seek to the newest row, read it; seek to it, write it plain
// with the next row after it (one write when the next row follows it, as
// here); seek to 0, write the markers. A failure stops it there, and the next
// append, working from the file's own counters, puts its row where the
// failed one would have gone.
TEST_F(EventLogHookTest, AFailedStepOfAnAppendStopsItThereAndTheNextTakesItsRow) {
    const std::string e1 = EventRow(kOrdinaryPrefix, "event 1");
    const std::string before = File(1, 1, 3, {EventRow(kNewestPrefix, "event 1")});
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
        {"seek to read the newest row", DescriptorCall::Seek, 2, before},
        {"reading the newest row", DescriptorCall::Read, 2, before},
        {"seek to the newest row", DescriptorCall::Seek, 3, before},
        {"the two rows", DescriptorCall::Write, 1, before},
        {"seek back to the markers", DescriptorCall::Seek, 4, rowIn},
        {"the markers", DescriptorCall::Write, 2, rowIn},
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
    EXPECT_FALSE(log.OpensAgain());  // not before a second has passed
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
        {"the new file cannot be created", emu::kNoDiskLimit, DescriptorCall::Open, 3},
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
        EXPECT_TRUE(ReplacementsBeside(Path()).empty());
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
            emu::ScopedDescriptorFailure fail(kind, kind == DescriptorCall::Open ? 3 : 1, EACCES);
            InternalEventLog log = Open(3);
            EXPECT_TRUE(log.IsOpen());
            EXPECT_EQ(ReadBytes(Path()), File(0, 3, 3));
            EXPECT_TRUE(Log(log, "first"));
        }
        EXPECT_EQ(ReadBytes(Path()), File(1, 1, 3, {EventRow(kNewestPrefix, "first")}));
        EXPECT_TRUE(ReplacementsBeside(Path()).empty());
    }
}

// A log cut short is filled up in place; when that fails (a full disk on the
// way, the read of its end), the rows it has stay as they are, the log stays
// closed, and the next event fills it up and goes on after its rows.
TEST_F(EventLogHookTest, ALogCutShortThatCannotBeFilledUpKeepsItsRowsForTheNextEvent) {
    Fill(50, 10);
    const std::string whole = ReadBytes(Path());
    struct Case {
        const char* what;
        std::size_t length;
        std::uint64_t diskBytes;  // kNoDiskLimit: the disk is not full
        DescriptorCall kind;
        std::uint64_t n;
    };
    const Case cases[] = {
        {"a full disk before the first byte", 618 + 685 * 10, 0, DescriptorCall::Open, 0},
        {"a full disk inside the blank rows", 618 + 685 * 10 + 300, 685 * 5, DescriptorCall::Open,
         0},
        {"a full disk inside the footer", whole.size() - 20, 10, DescriptorCall::Open, 0},
        {"reading the end", 643 + 685 * 20, emu::kNoDiskLimit, DescriptorCall::Read, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string cut = whole.substr(0, c.length);
        WriteBytes(Path(), cut);
        std::optional<InternalEventLog> log;
        {
            emu::ScopedFullDisk full(c.diskBytes);
            emu::ScopedDescriptorFailure fail(c.kind, c.n, EIO);
            log.emplace(DllWString(Path().c_str()), 50, 0);
        }
        EXPECT_FALSE(log->IsOpen());
        EXPECT_TRUE(log->OpensAgain());
        const std::string after = ReadBytes(Path());
        EXPECT_EQ(after.substr(0, c.length), cut);
        EXPECT_LT(after.size(), whole.size());
        ASSERT_TRUE(Log(*log, "event 11"));
        const LogFile file = ReadLog(Path());
        EXPECT_EQ(LogFileFault(file.bytes, 50), "");
        EXPECT_EQ(file.bytes.substr(54, 564 + 685 * 9), whole.substr(54, 564 + 685 * 9));
        EXPECT_EQ(file.Description(10), "event 10");
        EXPECT_EQ(file.Description(11), "event 11");
    }
}

// A new file that cannot be written beside the old one for want of space is
// not written in its place either (where it would fill the disk with half a
// log): the old file stays as it is, and the next event tries again.
TEST_F(EventLogHookTest, ANewFileThatDoesNotFitOnTheDiskKeepsTheOldFile) {
    const std::string notALog = "not a log";
    WriteBytes(Path(), notALog);
    {
        std::optional<InternalEventLog> log;
        {
            emu::ScopedFullDisk full(1000);
            log.emplace(DllWString(Path().c_str()), 50, 0);
            EXPECT_FALSE(log->IsOpen());
            EXPECT_TRUE(log->OpensAgain());
            EXPECT_FALSE(Log(*log, "no room"));
        }
        EXPECT_EQ(ReadBytes(Path()), notALog);
        EXPECT_FALSE(Exists(Path() + u".new"));
        EXPECT_TRUE(Log(*log, "room again"));
    }
    EXPECT_EQ(ReadBytes(Path()), File(1, 1, 50, {EventRow(kNewestPrefix, "room again")}));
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
        emu::ScopedFullDisk full(685 + 20);  // the old row, and part of the new row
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
