// The reader's memory does not grow with the file: each mode reads a log
// larger than the bound (16 MiB) and peaks less than 8 MiB above what it
// takes for a small log (its blocks, read ahead and written behind), and,
// without sanitizers, under the bound. The peak is the system's own
// account of the finished process (Linux: the reader started as a program).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/InternalEventLog.h"
#include "support/ScratchFolder.h"

extern char** environ;

namespace {

constexpr long kBoundKiB = 16 * 1024;

void MakeLog(const std::u16string& path, std::uint32_t rows) {
    qv::zel::osdep::InternalEventLog log(qv::zel::DllWString(path.c_str()), rows, 0);
    const qv::zel::osdep::AbsTime now = qv::zel::osdep::AbsTime::Now();
    for (std::uint32_t i = 0; i < rows + 10; ++i) {
        const std::string text = "event <" + std::to_string(i) + "> & more";
        ASSERT_TRUE(log.LogEvent(now, 1000, "qv/zel/osdep/Memory", 61, text.c_str()));
    }
}

// The reader's peak resident size in KiB, run with `args`; a follower is
// stopped once it has printed `lines` lines. -1 when it could not be run.
long PeakKiB(const std::vector<std::string>& args, std::size_t lines, bool follow) {
    int out[2];
    if (::pipe(out) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> all{QV_EVENTLOG_READER};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, QV_EVENTLOG_READER, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return -1;
    }
    // Drained as a pipe to a reader is.
    char buffer[65536];
    std::size_t seen = 0;
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        for (ssize_t i = 0; i < n; ++i) {
            seen += buffer[i] == '\n' ? 1 : 0;
        }
        if (follow && seen >= lines) {
            ::kill(pid, SIGTERM);
            break;
        }
    }
    ::close(out[0]);
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) {
        return -1;
    }
    EXPECT_GE(seen, lines);
    return usage.ru_maxrss;
}

TEST(ReaderMemoryTest, EveryModeReadsALogLargerThanTheBoundInBoundedMemory) {
    qv::test::ScratchFolder scratch;
    const std::u16string small = scratch / u"small.html";
    const std::u16string large = scratch / u"large.html";
    MakeLog(small, 10);
    MakeLog(large, 30000);  // 20.5 MB
    const std::string smallPath(small.begin(), small.end());
    const std::string largePath(large.begin(), large.end());
    struct Mode {
        std::vector<std::string> options;
        std::size_t smallLines, largeLines;
    };
    const Mode modes[] = {
        {{}, 10, 30000},         {{"--json"}, 10, 30000},   {{"--check"}, 1, 1},
        {{"--last", "5"}, 5, 5}, {{"--follow"}, 10, 30000},
    };
    for (const Mode& m : modes) {
        const bool follow = !m.options.empty() && m.options[0] == "--follow";
        std::vector<std::string> args = m.options;
        args.push_back(smallPath);
        const long onSmall = PeakKiB(args, m.smallLines, follow);
        args.back() = largePath;
        const long onLarge = PeakKiB(args, m.largeLines, follow);
        SCOPED_TRACE((m.options.empty() ? "text" : m.options[0]) + ": " + std::to_string(onSmall) +
                     " KiB on the small log, " + std::to_string(onLarge) + " on the large one");
        ASSERT_GT(onSmall, 0);
        EXPECT_LE(onLarge, onSmall + 8192);
#if !QV_READER_SANITIZED
        EXPECT_LE(onLarge, kBoundKiB);
#endif
    }
}

}  // namespace
