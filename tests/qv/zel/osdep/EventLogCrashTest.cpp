// Linux only: processes appending to one log are killed at random moments,
// in their appends, their openings and their resizes, round after round, and
// once a round one is watched until it can be killed in its resize. After each
// round the tests' own reader of the format must find a log, and in it every
// event a process was told had been written; at the end, some kill must have
// landed in a resize.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "qv/zel/DllString.h"
#include "qv/zel/osdep/InternalEventLog.h"
#include "support/EventLogFiles.h"
#include "support/EventLogShape.h"
#include "support/ScratchFolder.h"

extern char** environ;

namespace {

namespace eventlog = qv::test::eventlog;
using namespace std::chrono_literals;

// Bounds of the whole run: rounds, and time (a slow machine runs fewer).
constexpr int kRounds = 12;
constexpr auto kTimeLimit = 30s;
constexpr int kProcessesPerRound = 5;
constexpr int kEventsPerProcess = 200;
// Capacities that take a resize long enough to be killed in, and hold every
// event of a round, so that a round's events all stay in the ring.
constexpr std::uint32_t kCapacities[] = {20000, 24000};

// A writer process whose standard output, the events it was told were
// written, comes through a pipe.
struct Writer {
    pid_t pid = -1;
    int output = -1;
    bool ended = false;
    bool killed = false;
    std::uint32_t rows = 0;  // the capacity it asks for
    std::string acknowledged;

    // Reads what the process printed; it has ended, so the pipe ends too.
    void Collect() {
        char buffer[4096];
        for (ssize_t got; (got = ::read(output, buffer, sizeof buffer)) != 0;) {
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            acknowledged.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(output);
    }
};

Writer Start(const std::string& path, std::uint32_t rows, const std::string& name) {
    Writer w;
    w.rows = rows;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return w;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
    const std::string program = QV_EVENTLOG_WRITER;
    const std::string rowText = std::to_string(rows);
    const std::string count = std::to_string(kEventsPerProcess);
    const char* argv[] = {program.c_str(), "append",     path.c_str(), rowText.c_str(),
                          count.c_str(),   name.c_str(), "--acks",     nullptr};
    const int spawned = ::posix_spawn(&w.pid, program.c_str(), &actions, nullptr,
                                      const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        ::close(pipe[0]);
        w.pid = -1;
        return w;
    }
    w.output = pipe[0];
    return w;
}

// Whether the process holds open a regular file beside the log other than the
// log itself: the log's replacement being written, whatever its name. Linux names each
// descriptor's file in /proc; a file whose name is gone is "<name> (deleted)".
bool WritesBesideTheLog(pid_t pid, const std::filesystem::path& log) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = fs::canonical(log.parent_path(), error);
    const std::string name = log.filename().string();
    for (const fs::directory_entry& descriptor :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code unreadable;
        const fs::path target = fs::read_symlink(descriptor.path(), unreadable);
        if (unreadable || target.parent_path() != folder || target.filename() == name ||
            target.filename() == name + " (deleted)") {
            continue;
        }
        if (fs::is_regular_file(descriptor.path(), unreadable)) {  // the file itself
            return true;
        }
    }
    return false;
}

// The capacity in the third marker of the log's file; 0 for a file without.
std::uint32_t CapacityOf(const std::filesystem::path& log) {
    std::ifstream in(log, std::ios::binary);
    std::string markers(54, '\0');
    in.read(markers.data(), static_cast<std::streamsize>(markers.size()));
    try {
        return in ? eventlog::LogFile{markers}.Capacity() : 0;
    } catch (const std::exception&) {
        return 0;  // a torn file
    }
}

// Holds the process still while its open files are looked at, then kills it
// where it stands; with `onlyResizing`, only when it is writing a resized file
// (otherwise it goes on). Whether it was writing one: a file beside the log,
// the log's replacement, while the log has another capacity than it asks for
// (a replacement of the same capacity mends a torn file).
bool Stop(Writer& w, const std::filesystem::path& log, bool onlyResizing) {
    ::kill(w.pid, SIGSTOP);
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(w.pid), &info, WSTOPPED | WEXITED | WNOWAIT);
    const std::uint32_t capacity = CapacityOf(log);
    const bool resizing = WritesBesideTheLog(w.pid, log) && capacity != 0 && capacity != w.rows;
    if (onlyResizing && !resizing) {
        ::kill(w.pid, SIGCONT);
        return false;
    }
    ::kill(w.pid, SIGKILL);
    ::waitpid(w.pid, nullptr, 0);
    w.killed = w.ended = true;
    return resizing;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(EventLogCrashTest, KilledWritersLoseNoAcknowledgedRowAndLeaveALog) {
    qv::test::ScratchFolder folder;
    const std::u16string windowsPath = folder / u"crash.html";
    const std::string path(windowsPath.begin(), windowsPath.end());
    const std::filesystem::path hostPath = qv::test::HostPathOf(windowsPath);
    std::mt19937 random(20261223);
    const auto start = std::chrono::steady_clock::now();
    int rounds = 0;
    int kills = 0;
    int resizing = 0;  // kills of a process that was writing a resized file
    std::size_t acknowledged = 0;
    for (; rounds < kRounds && std::chrono::steady_clock::now() - start < kTimeLimit; ++rounds) {
        SCOPED_TRACE(::testing::Message() << "round " << rounds + 1);
        std::filesystem::remove(qv::test::HostPathOf(windowsPath));
        // Processes start one after another, with another capacity each time,
        // and each of the running ones may be killed at any moment.
        std::vector<Writer> writers;
        for (int p = 0; p < kProcessesPerRound; ++p) {
            const std::string name = "r" + std::to_string(rounds) + "p" + std::to_string(p);
            writers.push_back(Start(path, kCapacities[p % 2], name));
            // Once a round, the newest process is watched until it is caught
            // in its resize (it opens a file of the other capacity).
            if (p == kProcessesPerRound / 2) {
                Writer& resizer = writers.back();
                for (int look = 0; look < 500 && resizer.pid > 0 && !resizer.ended; ++look) {
                    if (Stop(resizer, hostPath, true)) {
                        ++kills;
                        ++resizing;
                        break;
                    }
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
            Writer& victim = writers[random() % writers.size()];
            if (random() % 2 == 0 && victim.pid > 0 && !victim.killed) {
                ++kills;
                resizing += Stop(victim, hostPath, false) ? 1 : 0;
            }
        }
        for (Writer& w : writers) {
            if (w.pid > 0) {
                int status = 0;
                while (!w.ended && ::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
                }
                w.Collect();
            }
        }

        const std::string bytes = eventlog::ReadBytes(windowsPath);
        const eventlog::LogFile file{bytes};
        ASSERT_GE(bytes.size(), 643U) << "no log after the round";
        const std::uint32_t capacity = file.Capacity();
        ASSERT_EQ(eventlog::LogFileFault(bytes, capacity, nullptr, eventlog::LogState::Readable),
                  "");
        std::map<std::string, int> rows;
        for (std::uint32_t r = 1; r <= capacity; ++r) {
            const std::string description = file.Description(r);
            if (!description.empty()) {
                ++rows[description];
            }
        }
        for (const auto& [description, count] : rows) {
            EXPECT_EQ(count, 1) << description << " is in the file more than once";
        }
        for (const Writer& w : writers) {
            for (const std::string& event : Lines(w.acknowledged)) {
                ++acknowledged;
                EXPECT_EQ(rows.count(event), 1U) << event << " was acknowledged and is lost";
            }
        }
        // The next process finds a log it continues.
        eventlog::ExpectLogThatContinues(windowsPath, capacity);
        if (HasFailure()) {
            break;
        }
    }
    EXPECT_GT(rounds, 0);
    EXPECT_GT(kills, 0);
    // What the harness is for: a process stopped in the middle of a resize.
    EXPECT_GT(resizing, 0) << "no kill landed while a resized file was being written";
    RecordProperty("rounds", rounds);
    RecordProperty("kills", kills);
    RecordProperty("killsWhileResizing", resizing);
    RecordProperty("acknowledged", static_cast<int>(acknowledged));
    std::printf(
        "%d rounds, %d processes killed (%d while writing a resized file), %zu "
        "acknowledged rows found\n",
        rounds, kills, resizing, acknowledged);
}

}  // namespace
