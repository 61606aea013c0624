// A process that appends events to a log file, and a judge of the file
// afterwards, for the tests of many processes on one log.
//
//   qv_eventlog_writer append PATH ROWS COUNT NAME [--acks] [--way N]
//                             [--pauses PREFIX I,J,...]
//       opens the log with ROWS rows and writes the events "NAME 0" to
//       "NAME <COUNT - 1>"; with --acks prints each event's text on standard
//       output once LogEvent has reported it written. With --way, the last N
//       folders of PATH are the way the log holds and checks, as the module's
//       own folders below the common application-data folder; the rest is
//       given. With --pauses, before event I (and J...) makes the file
//       PREFIX.ready<K> (K counts the pauses from 1) and waits for
//       PREFIX.go<K>, as --pause below does. With --slow-moves MS (Linux: the
//       emulated platform's hook), every move of a file by its handle waits
//       MS milliseconds first, so that other processes act in the moment
//       before a resize's new file takes the log's place. Exits 0 when the
//       log was open and every event went in.
//   qv_eventlog_writer share-read PATH READY UNTIL
//       opens the file for reading, sharing it only for reading, as any user
//       may; makes the file READY, holds the file until the file UNTIL is
//       there (a minute at most), and exits 0 (2 when it could not be opened).
//   qv_eventlog_writer release-assert FOLDER MESSAGE
//       with release assertions set to go to the event log and the
//       installer's folder FOLDER, reports MESSAGE as a release assertion of
//       this program, under its own path.
//   qv_eventlog_writer check PATH ROWS COUNT NAME...
//       exits 0 when the file is a well-formed log of ROWS rows whose rows
//       hold exactly the events "NAME 0" to "NAME <COUNT - 1>" of each NAME,
//       each once, every process's in the order it wrote them, and nothing
//       else; otherwise prints what is wrong.
//   qv_eventlog_writer assert FOLDER NAME STEP...
//       reports release assertions as the program NAME does, into its log
//       below FOLDER (the installer's setting points there for the run; with
//       FOLDER "-" the setting holds no text, and the system's common
//       application-data folder counts). Each STEP is a message to report, or
//         --pause    prints "paused <N>" (N counts the pauses from 1), makes
//                    the file FOLDER.ready<N> and waits for the file
//                    FOLDER.go<N>: the host changes the
//                    way to the log meanwhile. The wait is for that answer,
//                    not for a time; the test's own time limit bounds it.
//         --held M   forgets the module's log and reports M while another
//                    opener holds the log file's lock, so that the log is
//                    built and finds its file busy
//   qv_eventlog_writer holds PATH ACKS...
//       exits 0 when the file is a readable log that holds every line of the
//       files ACKS (what append --acks printed) in a row of its own.
//   qv_eventlog_writer follow PATH
//       judges a follower of the log whose output (JSON lines) is its standard
//       input: waits for the rows the log holds, then appends events one at
//       a time, from a log of 4 rows and after a resize from one of 6, each
//       time waiting for the follower to print it, in order. Then closes its
//       input and appends once more, so that the follower meets a closed
//       pipe. Exits 0 when every event came through.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include "platform/emulated/Hooks.h"
#endif

#include "qv/zel/DllString.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/AppendInternalEvent.h"
#include "qv/zel/osdep/BinaryFile.h"
#include "qv/zel/osdep/InternalEventLog.h"
#include "qv/zel/osdep/ReleaseAssert.h"
#include "support/EventLogShape.h"
#include "support/ReleaseAssertFixture.h"

namespace {

namespace eventlog = qv::test::eventlog;

// The log at `path`, holding its folder, or with `way` folders held as the
// module's own.
std::unique_ptr<qv::zel::osdep::InternalEventLog> OpenLog(const std::string& path,
                                                          std::uint32_t rows, int way) {
    using qv::zel::DllWString;
    if (way == 0) {
        return std::make_unique<qv::zel::osdep::InternalEventLog>(DllWString(path.c_str()), rows,
                                                                  0);
    }
    std::vector<std::string> names;
    std::string given = path;
    for (int i = 0; i <= way; ++i) {
        const std::size_t slash = given.find_last_of("\\/");
        if (slash == std::string::npos) {
            return nullptr;
        }
        names.insert(names.begin(), given.substr(slash + 1));
        given.erase(slash);
    }
    const std::string file = names.back();
    names.pop_back();
    std::vector<DllWString> appended;
    for (const std::string& name : names) {
        appended.emplace_back(name.c_str());
    }
    return std::make_unique<qv::zel::osdep::InternalEventLog>(DllWString(given.c_str()), appended,
                                                              DllWString(file.c_str()), rows, 0);
}

void Pause(const std::u16string& folder, int n);
void Announce(int n);

int Append(const char* path, std::uint32_t rows, long count, const std::string& name, bool acks,
           int way, const std::string& pausePrefix, const std::vector<long>& pauses) {
    const auto opened = OpenLog(path, rows, way);
    if (!opened) {
        return 2;
    }
    qv::zel::osdep::InternalEventLog& log = *opened;
    long failed = 0;
    int paused = 0;
    for (long i = 0; i < count; ++i) {
        for (const long at : pauses) {
            if (at == i) {
                Pause(std::u16string(pausePrefix.begin(), pausePrefix.end()), ++paused);
            }
        }
        const std::string description = name + " " + std::to_string(i);
        if (!log.LogEvent(qv::zel::osdep::AbsTime::Now(), 1000, "qv/zel/osdep/Writer", 1,
                          description.c_str())) {
            ++failed;
        } else if (acks) {
            std::printf("%s\n", description.c_str());
            std::fflush(stdout);
        }
    }
    if (failed != 0) {
        std::fprintf(stderr, "%s: %ld of %ld events failed\n", name.c_str(), failed, count);
        return 1;
    }
    return 0;
}

int Check(const char* path, std::uint32_t rows, long count, const std::vector<std::string>& names) {
    const std::u16string windowsPath(path, path + std::strlen(path));
    const std::string bytes = eventlog::ReadBytes(windowsPath);
    eventlog::LogCounters counters;
    const std::string fault = eventlog::LogFileFault(bytes, rows, &counters);
    if (!fault.empty()) {
        std::fprintf(stderr, "the file is no log: %s\n", fault.c_str());
        return 1;
    }
    // The rows in time order, oldest first, and the next event each process
    // must have written.
    const eventlog::LogFile file{bytes};
    std::map<std::string, long> next;
    for (const std::string& name : names) {
        next[name] = 0;
    }
    int faults = 0;
    for (std::uint32_t i = 0; i < counters.inUse; ++i) {
        const std::uint32_t r =
            (counters.newest + counters.capacity - counters.inUse + i) % counters.capacity + 1;
        const std::string description = file.Description(r);
        const std::size_t space = description.rfind(' ');
        const auto it = next.find(description.substr(0, space));
        if (space == std::string::npos || it == next.end() ||
            description.substr(space + 1) != std::to_string(it->second)) {
            std::fprintf(stderr, "row %u holds \"%s\"\n", r, description.c_str());
            if (++faults > 10) {
                return 1;
            }
            continue;
        }
        ++it->second;
    }
    for (const auto& [name, written] : next) {
        if (written != count) {
            std::fprintf(stderr, "%ld rows of %s instead of %ld\n", written, name.c_str(), count);
            ++faults;
        }
    }
    return faults == 0 ? 0 : 1;
}

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

void Report(const std::string& message, const std::string& name) {
    qv::zel::osdep::AppendInternalEvent(message.c_str(), name.c_str(), "qv/zel/osdep/Writer", 1, 2);
}

// Tells the host of pause `n` on standard output, where the append mode
// prints its acknowledgements instead.
void Announce(int n) {
    std::printf("paused %d\n", n);
    std::fflush(stdout);
}

// Tells the host of pause `n` by the file FOLDER.ready<n> and waits for its
// answer.
void Pause(const std::u16string& folder, int n) {
    std::fflush(stdout);
    const std::u16string number = Wide(std::to_string(n));
    eventlog::WriteBytes(folder + u".ready" + number, "");
    const std::u16string go = folder + u".go" + number;
    while (!eventlog::Exists(go)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool ReportHeld(const std::string& message, const std::u16string& folder, const std::string& name) {
    const std::u16string log =
        folder + u"\\ZEL\\Error Logs\\" + Wide(name.substr(0, name.find('.'))) + u".html";
    qv::zel::osdep::BinaryFile holder;
    if (holder.TryOpenPlain(qv::zel::DllWString(log.c_str()),
                            qv::zel::osdep::BinaryFile::Missing::Fail) != 0 ||
        !holder.Lock(0)) {
        std::fprintf(stderr, "cannot hold the log\n");
        return false;
    }
    qv::test::ResetModuleLog();
    Report(message, name);
    return true;
}

int Assert(const std::string& folder, const std::string& name,
           const std::vector<std::string>& steps) {
    const qv::test::RegistryScratchKey installer(qv::platform::HKEY_LOCAL_MACHINE,
                                                 qv::test::kInstallerKey);
    if (folder == "-") {
        installer.SetDword(u"QVPUBAPPDATADIR", 0);
    } else {
        installer.SetString(u"QVPUBAPPDATADIR", Wide(folder));
    }
    int pauses = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i] == "--pause") {
            Announce(++pauses);
            Pause(Wide(folder), pauses);
        } else if (steps[i] == "--held" && i + 1 < steps.size()) {
            if (!ReportHeld(steps[++i], Wide(folder), name)) {
                return 1;
            }
        } else {
            Report(steps[i], name);
        }
    }
    return 0;
}

int ShareRead(const char* path, const char* ready, const char* until) {
    namespace seam = qv::platform;
    const std::u16string wide(path, path + std::strlen(path));
    const seam::HANDLE handle =
        seam::CreateFileW(wide.c_str(), seam::GENERIC_READ, seam::FILE_SHARE_READ, nullptr,
                          seam::OPEN_EXISTING, seam::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == seam::INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open %s: %u\n", path, seam::GetLastError());
        return 2;
    }
    eventlog::WriteBytes(std::u16string(ready, ready + std::strlen(ready)), "");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!eventlog::Exists(std::u16string(until, until + std::strlen(until))) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    seam::CloseHandle(handle);
    return 0;
}

int ReleaseAssertion(const std::string& folder, const char* message) {
    const qv::test::RegistryScratchKey installer(qv::platform::HKEY_LOCAL_MACHINE,
                                                 qv::test::kInstallerKey);
    installer.SetString(u"QVPUBAPPDATADIR", Wide(folder));
    const qv::test::RegistryScratchKey settings(qv::platform::HKEY_LOCAL_MACHINE,
                                                u"Software\\Quorvane\\Common\\ZEL Shared");
    settings.SetDword(u"ShowReleaseAsserts", 2);
    settings.SetDword(u"ReleaseAssertLogFileSize", 3);
    qv::zel::osdep::ReleaseAssert("false", message, "qv/zel/osdep/Writer", 1);
    return 0;
}

int Holds(const char* path, const std::vector<std::string>& ackFiles) {
    const std::u16string windowsPath(path, path + std::strlen(path));
    const std::string bytes = eventlog::ReadBytes(windowsPath);
    const eventlog::LogFile file{bytes};
    const std::uint32_t capacity = file.Capacity();
    const std::string fault =
        eventlog::LogFileFault(bytes, capacity, nullptr, eventlog::LogState::Readable);
    if (bytes.empty() || !fault.empty()) {
        std::fprintf(stderr, "the file is no log: %s\n", fault.c_str());
        return 1;
    }
    std::map<std::string, int> rows;
    for (std::uint32_t r = 1; r <= capacity; ++r) {
        ++rows[file.Description(r)];
    }
    int faults = 0;
    std::size_t acknowledged = 0;
    for (const std::string& ackFile : ackFiles) {
        std::ifstream in(ackFile);
        for (std::string line; std::getline(in, line);) {
            ++acknowledged;
            if (rows[line] != 1) {
                std::fprintf(stderr, "\"%s\" was acknowledged and is in %d rows\n", line.c_str(),
                             rows[line]);
                ++faults;
            }
        }
    }
    std::printf("%zu acknowledged rows, %d missing\n", acknowledged, faults);
    return faults == 0 ? 0 : 1;
}

}  // namespace

// The next line of the follower, or false at the end of its output.
bool NextLine(std::string& line) {
    char buffer[4096];
    if (std::fgets(buffer, sizeof buffer, stdin) == nullptr) {
        return false;
    }
    line = buffer;
    return true;
}

int Follow(const char* path) {
    const qv::zel::DllWString log(path);
    std::string line;
    // The log holds rows "s 0", "s 1", "s 2" at the start.
    for (int i = 0; i < 3; ++i) {
        if (!NextLine(line) || line.find("\"s " + std::to_string(i) + "\"") == std::string::npos) {
            std::fprintf(stderr, "the follower began with: %s\n", line.c_str());
            return 1;
        }
    }
    const auto expect = [&](qv::zel::osdep::InternalEventLog& into, const std::string& text) {
        if (!into.LogEvent(qv::zel::osdep::AbsTime::Now(), 1000, "w", 1, text.c_str())) {
            std::fprintf(stderr, "%s was not written\n", text.c_str());
            return false;
        }
        if (!NextLine(line) || line.find("\"" + text + "\"") == std::string::npos) {
            std::fprintf(stderr, "after %s the follower printed: %s\n", text.c_str(), line.c_str());
            return false;
        }
        return true;
    };
    {
        qv::zel::osdep::InternalEventLog small(log, 4, 0);
        for (int i = 0; i < 3; ++i) {
            if (!expect(small, "f " + std::to_string(i))) {
                return 1;
            }
        }
    }
    qv::zel::osdep::InternalEventLog large(log, 6, 0);
    for (int i = 0; i < 3; ++i) {
        if (!expect(large, "g " + std::to_string(i))) {
            return 1;
        }
    }
    std::fclose(stdin);
    large.LogEvent(qv::zel::osdep::AbsTime::Now(), 1000, "w", 1, "end");
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "follow") == 0) {
        return Follow(argv[2]);
    }
    if (argc >= 6 && std::strcmp(argv[1], "append") == 0) {
        bool acks = false;
        int way = 0;
        std::string pausePrefix;
        std::vector<long> pauses;
        for (int i = 6; i < argc; ++i) {
            if (std::strcmp(argv[i], "--acks") == 0) {
                acks = true;
            } else if (std::strcmp(argv[i], "--way") == 0 && i + 1 < argc) {
                way = std::atoi(argv[++i]);
            } else if (std::strcmp(argv[i], "--slow-moves") == 0 && i + 1 < argc) {
                const auto ms = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
#ifndef _WIN32
                qv::platform::emulated::DelayDescriptorCalls(
                    qv::platform::emulated::DescriptorCall::Replace, ms);
#else
                static_cast<void>(ms);
                std::fprintf(stderr, "--slow-moves needs the emulated platform\n");
                return 2;
#endif
            } else if (std::strcmp(argv[i], "--pauses") == 0 && i + 2 < argc) {
                pausePrefix = argv[++i];
                for (char* at = argv[++i]; *at != '\0';) {
                    pauses.push_back(std::strtol(at, &at, 10));
                    at += *at == ',' ? 1 : 0;
                }
            }
        }
        return Append(argv[2], static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)),
                      std::strtol(argv[4], nullptr, 10), argv[5], acks, way, pausePrefix, pauses);
    }
    if (argc == 5 && std::strcmp(argv[1], "share-read") == 0) {
        return ShareRead(argv[2], argv[3], argv[4]);
    }
    if (argc == 4 && std::strcmp(argv[1], "release-assert") == 0) {
        return ReleaseAssertion(argv[2], argv[3]);
    }
    if (argc >= 4 && std::strcmp(argv[1], "holds") == 0) {
        return Holds(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    }
    if (argc >= 6 && std::strcmp(argv[1], "check") == 0) {
        return Check(argv[2], static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)),
                     std::strtol(argv[4], nullptr, 10),
                     std::vector<std::string>(argv + 5, argv + argc));
    }
    if (argc >= 4 && std::strcmp(argv[1], "assert") == 0) {
        return Assert(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
    }
    std::fprintf(
        stderr,
        "usage: %s append PATH ROWS COUNT NAME [--acks] [--way N] [--pauses PREFIX I,...]\n"
        "          [--slow-moves MS]\n"
        "       %s share-read PATH READY UNTIL\n"
        "       %s release-assert FOLDER MESSAGE\n"
        "       %s check PATH ROWS COUNT NAME...\n"
        "       %s assert FOLDER NAME [MESSAGE | --pause | --held MESSAGE]...\n"
        "       %s holds PATH ACKS...\n"
        "       %s follow PATH\n",
        argv[0], argv[0], argv[0], argv[0], argv[0], argv[0], argv[0]);
    return 2;
}
