// Linux only: processes appending to one log are killed at random moments,
// in their appends, their openings and their resizes, round after round.
// After each round the tests' own reader of the format must find a log, and
// in it every event a process was told had been written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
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
    std::mt19937 random(20261223);
    const auto start = std::chrono::steady_clock::now();
    int rounds = 0;
    int kills = 0;
    int resizing = 0;  // kills that found a resized file being written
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
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
            Writer& victim = writers[random() % writers.size()];
            if (random() % 2 == 0 && victim.pid > 0 && !victim.killed) {
                ::kill(victim.pid, SIGKILL);
                victim.killed = true;
                ++kills;
                // A new file beside the log: a resized one was being written (by
                // the victim, or by an earlier process killed at it).
                ::waitpid(victim.pid, nullptr, 0);
                victim.ended = true;
                resizing += eventlog::ReplacementsBeside(windowsPath).empty() ? 0 : 1;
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
    RecordProperty("rounds", rounds);
    RecordProperty("kills", kills);
    RecordProperty("killsWhileResizing", resizing);
    RecordProperty("acknowledged", static_cast<int>(acknowledged));
    std::printf(
        "%d rounds, %d processes killed (%d while a resized file was being written), %zu "
        "acknowledged rows found\n",
        rounds, kills, resizing, acknowledged);
}

}  // namespace
