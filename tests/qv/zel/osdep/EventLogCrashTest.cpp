// Linux only: processes appending to one log are killed at random moments,
// in their appends, their openings and their resizes, round after round, and
// once a round one is watched until it can be killed in its resize. After each
// round the tests' own reader of the format must find a log, and in it every
// event a process was told had been written; at the end, some kill must have
// landed in a resize. In a second run another process meanwhile swaps the
// log's folder for a link and back, and plants links at every new file a
// resize writes beside the log: nothing may be written where they lead.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>  // renameat2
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

// `way`: how many folders of the path the writer holds as the module's own.
Writer Start(const std::string& path, std::uint32_t rows, const std::string& name, int way) {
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
    const std::string wayText = std::to_string(way);
    const char* argv[] = {program.c_str(), "append", path.c_str(), rowText.c_str(), count.c_str(),
                          name.c_str(),    "--acks", "--way",      wayText.c_str(), nullptr};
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

// Another process on the host, until `stop` has no writer: it moves every new
// file beside the log away and plants a link to `bait` in its place, plants
// one at the name a resize once used, and now and then swaps the folder for
// a link to `outside` for a moment.
pid_t StartAttacker(const std::string& logs, const std::string& outside, const std::string& bait,
                    const int (&stop)[2]) {
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    ::close(stop[1]);
    const std::string away = logs + ".away";
    const std::string taken = outside + ".taken/";
    for (unsigned round = 0;; ++round) {
        pollfd ended{stop[0], POLLIN, 0};
        if (::poll(&ended, 1, 0) != 0) {
            ::_exit(0);
        }
        if (DIR* d = ::opendir(logs.c_str())) {
            while (const dirent* e = ::readdir(d)) {
                const std::string name = e->d_name;
                if (name.size() > 4 && name.compare(name.size() - 4, 4, ".new") == 0 &&
                    e->d_type != DT_LNK) {
                    const std::string at = logs + "/" + name;
                    if (::rename(at.c_str(), (taken + name).c_str()) == 0) {
                        ::symlink(bait.c_str(), at.c_str());
                    }
                }
            }
            ::closedir(d);
        }
        ::symlink(bait.c_str(), (logs + "/crash.html.new").c_str());
        // The folder and the link trade names in one step, there and back:
        // were the name ever free, a writer starting then would make a new
        // folder there, the log's own could not come back, and the events in
        // it would be in no log at the path, by this process's doing.
        if (round % 16 == 0 && ::symlink(outside.c_str(), away.c_str()) == 0) {
            if (::renameat2(AT_FDCWD, away.c_str(), AT_FDCWD, logs.c_str(), RENAME_EXCHANGE) == 0) {
                ::usleep(500);
                ::renameat2(AT_FDCWD, away.c_str(), AT_FDCWD, logs.c_str(), RENAME_EXCHANGE);
            }
            ::unlink(away.c_str());
        }
    }
}

void RunRounds(bool hostile) {
    qv::test::ScratchFolder folder;
    qv::test::ScratchFolder outside;
    const std::u16string logs = folder / u"logs";
    const std::u16string windowsPath = logs + u"\\crash.html";
    const std::string path(windowsPath.begin(), windowsPath.end());
    const std::filesystem::path hostPath = qv::test::HostPathOf(windowsPath);
    const std::string bait = "33 bytes that are not the log...";
    eventlog::WriteBytes(outside / u"crash.html", bait);
    std::filesystem::create_directories(qv::test::HostPathOf(logs));
    std::filesystem::create_directories(qv::test::HostPathOf(outside.Path() + u".taken"));
    std::size_t intercepted = 0;
    std::mt19937 random(20261223);
    const auto start = std::chrono::steady_clock::now();
    int rounds = 0;
    int kills = 0;
    int resizing = 0;  // kills of a process that was writing a resized file
    std::size_t acknowledged = 0;
    for (; rounds < kRounds && std::chrono::steady_clock::now() - start < kTimeLimit; ++rounds) {
        SCOPED_TRACE(::testing::Message() << "round " << rounds + 1);
        std::filesystem::remove(qv::test::HostPathOf(windowsPath));
        int stop[2] = {-1, -1};
        pid_t attacker = -1;
        if (hostile && ::pipe2(stop, O_CLOEXEC) == 0) {
            attacker = StartAttacker(qv::test::HostPathOf(logs).string(),
                                     qv::test::HostPathOf(outside.Path()).string(),
                                     qv::test::HostPathOf(outside / u"crash.html").string(), stop);
            ASSERT_GT(attacker, 0);
            ::close(stop[0]);
        }
        // Processes start one after another, with another capacity each time,
        // and each of the running ones may be killed at any moment.
        std::vector<Writer> writers;
        for (int p = 0; p < kProcessesPerRound; ++p) {
            const std::string name = "r" + std::to_string(rounds) + "p" + std::to_string(p);
            writers.push_back(Start(path, kCapacities[p % 2], name, 1));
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
        if (attacker > 0) {
            ::close(stop[1]);
            ::waitpid(attacker, nullptr, 0);
            // What it took away, and the links it left.
            for (const auto& e : std::filesystem::directory_iterator(
                     qv::test::HostPathOf(outside.Path() + u".taken"))) {
                ++intercepted;
                std::filesystem::remove(e.path());
            }
            for (const auto& e : std::filesystem::directory_iterator(qv::test::HostPathOf(logs))) {
                if (std::filesystem::is_symlink(e.symlink_status())) {
                    std::filesystem::remove(e.path());
                }
            }
            ASSERT_FALSE(std::filesystem::is_symlink(qv::test::HostPathOf(logs)));
            std::vector<std::string> there;
            for (const auto& e :
                 std::filesystem::directory_iterator(qv::test::HostPathOf(outside.Path()))) {
                there.push_back(e.path().filename().string());
            }
            EXPECT_EQ(there, std::vector<std::string>{"crash.html"}) << "written outside";
            EXPECT_EQ(eventlog::ReadBytes(outside / u"crash.html"), bait);
        }

        std::string bytes = eventlog::ReadBytes(windowsPath);
        if (hostile && !bytes.empty()) {
            // A writer whose new file was taken away writes a log that held
            // no row where it stands; killed meanwhile, it leaves the file cut
            // short (nothing acknowledged can be in it), which the next opening
            // puts right. The next process does that here before the file is
            // judged, and every acknowledged event must still be there; a
            // resize, the only step that must leave the old file or the new
            // one whole, is judged as it stands in the run without the other
            // process.
            std::uint32_t named = 0;
            try {
                named = eventlog::LogFile{bytes}.Capacity();
            } catch (const std::exception&) {
                // torn markers: the first capacity stands in
            }
            const std::uint32_t capacity = named != 0 ? named : kCapacities[0];
            if (!eventlog::LogFileFault(bytes, capacity, nullptr, eventlog::LogState::Readable)
                     .empty()) {
                qv::zel::osdep::InternalEventLog next(qv::zel::DllWString(windowsPath.c_str()),
                                                      capacity, 0);
                bytes = eventlog::ReadBytes(windowsPath);
            }
        }
        const eventlog::LogFile file{bytes};
        if (hostile && bytes.empty()) {
            // Every writer met a link on its way, or was killed before it made
            // the log: none may have been told an event went in.
            for (const Writer& w : writers) {
                EXPECT_EQ(w.acknowledged, "");
            }
            continue;
        }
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
        // The next process finds a log it continues, and removes the new
        // files that killed resizes left beside it.
        eventlog::ExpectLogThatContinues(windowsPath, capacity);
        if (!hostile) {
            EXPECT_EQ(eventlog::ReplacementsBeside(windowsPath), std::vector<std::string>{});
        }
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    EXPECT_GT(rounds, 0);
    EXPECT_GT(kills, 0);
    // What the harness is for: a process stopped in the middle of a resize.
    // (In the hostile run the other process takes the resized files away from
    // beside the log, where the kills look for them.)
    if (!hostile) {
        EXPECT_GT(resizing, 0) << "no kill landed while a resized file was being written";
    }
    ::testing::Test::RecordProperty("rounds", rounds);
    ::testing::Test::RecordProperty("kills", kills);
    ::testing::Test::RecordProperty("killsWhileResizing", resizing);
    ::testing::Test::RecordProperty("acknowledged", static_cast<int>(acknowledged));
    std::printf(
        "%d rounds, %d processes killed (%d while a resized file was being written), %zu "
        "acknowledged rows found",
        rounds, kills, resizing, acknowledged);
    if (hostile) {
        std::printf(", %zu new files taken away and replaced by links", intercepted);
    }
    std::printf("\n");
}

TEST(EventLogCrashTest, KilledWritersLoseNoAcknowledgedRowAndLeaveALog) {
    RunRounds(false);
}

TEST(EventLogCrashTest, FoldersSwappedAndNewFilesPlantedMeanwhileChangeNothingElsewhere) {
    RunRounds(true);
}

}  // namespace
