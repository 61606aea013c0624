// Linux only: the internal event log with its k-th descriptor call failing,
// or the process stopped right after it, for every k of a run that creates a
// log, fills and wraps it, grows it and shrinks it; a failure once for the
// k-th call alone, once for it and every later one (a full disk). An event
// reported written is in the file, and the next process that opens the file
// continues it or rebuilds it into a well-formed log.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/emulated/Hooks.h"
#include "qv/zel/DllString.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/InternalEventLog.h"
#include "support/EventLogShape.h"
#include "support/ScratchFolder.h"

namespace {

namespace emu = qv::platform::emulated;
using emu::DescriptorCall;
using qv::zel::DllWString;
using qv::zel::osdep::InternalEventLog;

constexpr int kDiskFull = 28;  // ENOSPC
constexpr int kIoError = 5;    // EIO
constexpr std::uint32_t kLastCapacity = 2;

struct Kind {
    const char* name;
    DescriptorCall call;
    int error;
};

const Kind kKinds[] = {
    {"open", DescriptorCall::Open, kIoError},    {"read", DescriptorCall::Read, kIoError},
    {"write", DescriptorCall::Write, kDiskFull}, {"seek", DescriptorCall::Seek, kIoError},
    {"lock", DescriptorCall::Lock, kIoError},    {"replace", DescriptorCall::Replace, kIoError},
};

class EventLogIoSweepTest : public ::testing::Test {
  protected:
    std::u16string Path() const { return folder / u"sweep.html"; }

    // Logs one event and checks its result against the calls it made: true
    // when none of them failed and the log is open or opens again, false
    // when it is closed for good; an event reported written is the file's
    // newest row. (An event whose failed call was one the log could do
    // without, such as the replacement of a file it then keeps, may still be
    // written.)
    void Log(InternalEventLog& log, const Kind& kind) {
        const std::uint64_t before = emu::DescriptorCalls(kind.call) - start;
        const bool usable = log.IsOpen() || log.OpensAgain();
        qv::zel::osdep::AbsTime time{};
        time.seconds = 3697977909 + events;
        const std::string text = "event " + std::to_string(++events);
        const bool written = log.LogEvent(time, 1000, "qv/zel/osdep/Sample", events, text.c_str());
        if (written && acknowledge >= 0) {
            const std::string line = text + "\n";
            EXPECT_EQ(::write(acknowledge, line.data(), line.size()),
                      static_cast<ssize_t>(line.size()));
        }
        const std::uint64_t after = emu::DescriptorCalls(kind.call) - start;
        const bool hit = failing > before && failing <= after;
        const bool stuck = sticky && failing != 0 && failing <= after && after > before;
        const std::string calls = text + ", calls " + std::to_string(before + 1) + " to " +
                                  std::to_string(after) + (usable ? "" : ", log closed");
        if (!usable) {
            EXPECT_FALSE(written) << calls;
        } else if (!hit && !stuck) {
            EXPECT_TRUE(written) << calls;
        }
        if (written) {
            const qv::test::eventlog::LogFile file = qv::test::eventlog::ReadLog(Path());
            EXPECT_EQ(file.Description(file.Newest()), text) << calls;
        }
    }

    // Creates a log of 3 rows, wraps it, grows it to 5 rows, shrinks it to 2.
    void Run(const Kind& kind) {
        std::filesystem::remove(qv::test::HostPathOf(Path()));
        events = 0;
        start = emu::DescriptorCalls(kind.call);
        const DllWString path(Path().c_str());
        {
            InternalEventLog log(path, 3, 0);
            for (int i = 0; i < 4; ++i) {
                Log(log, kind);
            }
        }
        {
            InternalEventLog log(path, 5, 0);
            Log(log, kind);
        }
        {
            InternalEventLog log(path, kLastCapacity, 0);
            Log(log, kind);
        }
    }

    // How many calls of that kind a run makes when none fails.
    std::uint64_t CallsOfARun(const Kind& kind) {
        failing = 0;
        sticky = false;
        const std::uint64_t before = emu::DescriptorCalls(kind.call);
        Run(kind);
        return emu::DescriptorCalls(kind.call) - before;
    }

    qv::test::ScratchFolder folder;
    std::uint64_t start = 0;
    std::uint64_t failing = 0;  // the failing call of the run, 1-based; 0: none
    bool sticky = false;
    std::uint32_t events = 0;
    int acknowledge = -1;  // where a stopped child reports its written events
};

TEST_F(EventLogIoSweepTest, EveryFailedCallOfARunLeavesALogTheNextProcessCanContinue) {
    for (const Kind& kind : kKinds) {
        const std::uint64_t calls = CallsOfARun(kind);
        ASSERT_FALSE(HasFailure()) << "a run without failures";
        EXPECT_GT(calls, 0U) << kind.name;
        for (const bool stick : {false, true}) {
            for (std::uint64_t k = 1; k <= calls; ++k) {
                SCOPED_TRACE(::testing::Message() << kind.name << " call " << k
                                                  << (stick ? " and every later one" : " alone")
                                                  << " of " << calls << " fails");
                failing = k;
                sticky = stick;
                {
                    emu::ScopedDescriptorFailure fail(kind.call, k, kind.error, stick);
                    Run(kind);
                }
                qv::test::eventlog::ExpectLogThatContinues(Path(), kLastCapacity);
                if (HasFailure()) {
                    return;
                }
            }
        }
        RecordProperty(std::string(kind.name) + "Calls", static_cast<int>(calls));
    }
}

// The process stops (as if killed) right after the k-th call of each kind,
// for every k of the run: the file it leaves is a log whose newest row is the
// last event it was told had been written, or a later one, and the next
// process continues it.
TEST_F(EventLogIoSweepTest, AProcessStoppedAfterAnyCallLeavesItsLastAcknowledgedEvent) {
    int stopped = 0;
    for (const Kind& kind : kKinds) {
        const std::uint64_t calls = CallsOfARun(kind);
        ASSERT_FALSE(HasFailure()) << "a run without failures";
        for (std::uint64_t k = 1; k <= calls; ++k) {
            SCOPED_TRACE(::testing::Message()
                         << "stopped after " << kind.name << " call " << k << " of " << calls);
            std::filesystem::remove(qv::test::HostPathOf(Path()));
            int acks[2];
            ASSERT_EQ(::pipe(acks), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(acks[0]);
                acknowledge = acks[1];
                emu::StopProcessAfterDescriptorCall(kind.call, k);
                Run(kind);
                ::_exit(0);
            }
            ::close(acks[1]);
            std::string last;
            char buffer[256];
            std::string all;
            for (ssize_t got; (got = ::read(acks[0], buffer, sizeof buffer)) > 0;) {
                all.append(buffer, static_cast<std::size_t>(got));
            }
            ::close(acks[0]);
            int status = 0;
            ::waitpid(child, &status, 0);
            stopped += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 1 : 0;
            if (const std::size_t end = all.rfind('\n'); end != std::string::npos) {
                const std::size_t begin = all.rfind('\n', end - 1);
                last = all.substr(begin == std::string::npos ? 0 : begin + 1,
                                  end - (begin == std::string::npos ? 0 : begin + 1));
            }
            if (!last.empty()) {
                const std::string bytes = qv::test::eventlog::ReadBytes(Path());
                const qv::test::eventlog::LogFile file{bytes};
                ASSERT_EQ(qv::test::eventlog::LogFileFault(bytes, file.Capacity(), nullptr,
                                                           qv::test::eventlog::LogState::Readable),
                          "");
                const std::uint32_t newest = file.Newest();
                const std::string found = newest == 0 ? "" : file.Description(newest);
                const auto number = [](const std::string& event) {
                    return std::stoul(event.substr(event.rfind(' ') + 1));
                };
                EXPECT_TRUE(!found.empty() && number(found) >= number(last))
                    << last << " acknowledged, the newest row holds \"" << found << "\"";
            }
            qv::test::eventlog::ExpectLogThatContinues(Path(), kLastCapacity);
            if (HasFailure()) {
                return;
            }
        }
    }
    EXPECT_GT(stopped, 0) << "no run was stopped";
    RecordProperty("stopped", stopped);
}

}  // namespace
