// Linux only: the event log when the runtime's open, read, write or seek
// fails, and when memory runs out.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/EventLogFiles.h"
#include "platform/emulated/Hooks.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/InternalEventLog.h"
#include "support/AllocationGuard.h"
#include "support/ScratchFolder.h"

namespace {

namespace emu = qv::platform::emulated;
using namespace qv::test::eventlog;
using emu::DescriptorCall;
using qv::zel::DllWString;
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
        for (DescriptorCall kind : {DescriptorCall::Open, DescriptorCall::Read,
                                    DescriptorCall::Write, DescriptorCall::Seek}) {
            emu::FailDescriptorCall(kind, 0, 0);
        }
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

// An append is: seek to the newest row, write its plain prefix; seek to the
// next row, write it; seek to 0, write three markers. A failure stops it
// there; the counters move on once the old row has lost its highlight.
TEST_F(EventLogHookTest, AFailedStepOfAnAppendStopsItThere) {
    const std::string e1 = EventRow(kOrdinaryPrefix, "event 1");
    const std::string e2 = EventRow(kOrdinaryPrefix, "event 2");
    const std::string e3 = EventRow(kNewestPrefix, "event 3");
    const std::string blank = BlankRow();
    struct Case {
        const char* what;
        DescriptorCall kind;
        std::uint64_t n;
        std::string afterFailure;  // the file once event 2 has failed
        std::string afterNext;     // and once event 3 has been written
    };
    const Case cases[] = {
        {"seek to the newest row", DescriptorCall::Seek, 1,
         File(1, 1, 3, {EventRow(kNewestPrefix, "event 1")}), File(2, 2, 3, {e1, e3})},
        {"its prefix", DescriptorCall::Write, 1,
         File(1, 1, 3, {EventRow(kNewestPrefix, "event 1")}), File(2, 2, 3, {e1, e3})},
        {"seek to the next row", DescriptorCall::Seek, 2, File(1, 1, 3, {e1}),
         File(3, 3, 3, {e1, blank, e3})},
        {"the row", DescriptorCall::Write, 2, File(1, 1, 3, {e1}), File(3, 3, 3, {e1, blank, e3})},
        {"seek to the markers", DescriptorCall::Seek, 3,
         File(1, 1, 3, {e1, EventRow(kNewestPrefix, "event 2")}), File(3, 3, 3, {e1, e2, e3})},
        {"the first marker", DescriptorCall::Write, 3,
         File(1, 1, 3, {e1, EventRow(kNewestPrefix, "event 2")}), File(3, 3, 3, {e1, e2, e3})},
        {"the second marker", DescriptorCall::Write, 4,
         File(2, 1, 3, {e1, EventRow(kNewestPrefix, "event 2")}), File(3, 3, 3, {e1, e2, e3})},
        {"the third marker", DescriptorCall::Write, 5,
         File(2, 2, 3, {e1, EventRow(kNewestPrefix, "event 2")}), File(3, 3, 3, {e1, e2, e3})},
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
        EXPECT_EQ(ReadBytes(Path()), c.afterNext);
    }
}

TEST_F(EventLogHookTest, AFileThatCanNeitherBeOpenedNorCreatedLeavesTheLogClosed) {
    emu::ScopedDescriptorFailure fail(DescriptorCall::Open, 1, EACCES, true);
    InternalEventLog log = Open(3);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_FALSE(Log(log, "lost"));
    EXPECT_FALSE(Exists(Path()));
}

TEST_F(EventLogHookTest, AFreshFileThatCannotBeReopenedLeavesTheLogClosed) {
    WriteBytes(Path(), "");
    {
        // The first open succeeds, the truncating one fails.
        emu::ScopedDescriptorFailure fail(DescriptorCall::Open, 2, EACCES);
        InternalEventLog log = Open(3);
        EXPECT_FALSE(log.IsOpen());
        EXPECT_FALSE(Log(log, "lost"));
    }
    EXPECT_EQ(ReadBytes(Path()), "");
}

TEST_F(EventLogHookTest, AFailedMarkerOfANewFileSkipsTheOtherMarkersAndIsRebuiltLater) {
    {
        emu::ScopedDescriptorFailure fail(DescriptorCall::Write, 1, kDiskFull);
        InternalEventLog log = Open(3);
        EXPECT_TRUE(log.IsOpen());
    }
    EXPECT_EQ(ReadBytes(Path()), File(0, 3, 3).substr(54));
    InternalEventLog log = Open(3);
    EXPECT_EQ(ReadBytes(Path()), File(0, 3, 3));
}

TEST_F(EventLogHookTest, UnreadableMarkersGiveAFreshFile) {
    Fill(3, 2);
    emu::ScopedDescriptorFailure fail(DescriptorCall::Read, 2, EIO);
    InternalEventLog log = Open(3);
    EXPECT_EQ(ReadBytes(Path()), File(0, 3, 3));
}

TEST_F(EventLogHookTest, RowsThatCannotBeReadBackForAResizeGiveAFreshFile) {
    Fill(10, 4);
    emu::ScopedDescriptorFailure fail(DescriptorCall::Read, 4, EIO);  // after the markers
    InternalEventLog log = Open(2);
    EXPECT_EQ(ReadBytes(Path()), File(0, 2, 2));
}

TEST_F(EventLogHookTest, AResizeThatCannotReopenLeavesTheFileAsItWas) {
    Fill(10, 4);
    const std::string before = ReadBytes(Path());
    {
        emu::ScopedDescriptorFailure fail(DescriptorCall::Open, 2, EACCES);
        InternalEventLog log = Open(2);
        EXPECT_FALSE(log.IsOpen());
        EXPECT_FALSE(Log(log, "lost"));
    }
    EXPECT_EQ(ReadBytes(Path()), before);
}

TEST_F(EventLogHookTest, AResizeWhoseMarkersCannotBeWrittenClosesTheLog) {
    Fill(10, 4);
    {
        emu::ScopedDescriptorFailure fail(DescriptorCall::Write, 2, kDiskFull);
        InternalEventLog log = Open(2);
        EXPECT_FALSE(log.IsOpen());
        EXPECT_FALSE(Log(log, "lost"));
    }
    // The first marker went out; the next open rebuilds what is left.
    EXPECT_EQ(ReadBytes(Path()), Marker(2));
    InternalEventLog log = Open(2);
    EXPECT_EQ(ReadBytes(Path()), File(0, 2, 2));
}

TEST_F(EventLogHookTest, RunningOutOfMemoryFailsTheEventAndLeaksNothing) {
    InternalEventLog log = Open(3);
    const std::string before = ReadBytes(Path());
    for (std::uint64_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        emu::ScopedAllocationFailure fail(n, true);
        EXPECT_FALSE(Log(log, "no memory"));
    }
    EXPECT_EQ(ReadBytes(Path()), before);
    EXPECT_TRUE(Log(log, "memory again"));
    EXPECT_EQ(ReadLog(Path()).Description(1), "memory again");
}

TEST_F(EventLogHookTest, TheDescriptorHookCountsAndFailsEveryKindOfCall) {
    const std::uint64_t writes = emu::DescriptorCalls(DescriptorCall::Write);
    InternalEventLog log = Open(3);
    ASSERT_TRUE(Log(log, "counted"));
    const std::uint64_t made = emu::DescriptorCalls(DescriptorCall::Write) - writes;
    EXPECT_EQ(made, 3U + 1U + 1U + 1U + 5U);  // markers, header, rows, footer; the event
    // Sticky: every write from the second on fails.
    emu::ScopedDescriptorFailure fail(DescriptorCall::Write, 2, kDiskFull, true);
    EXPECT_FALSE(Log(log, "second write fails"));
    EXPECT_FALSE(Log(log, "and every one after"));
}

}  // namespace
