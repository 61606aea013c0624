// A process that appends events to a log file, and a judge of the file
// afterwards, for the tests of many processes on one log.
//
//   qv_eventlog_writer append PATH ROWS COUNT NAME [--acks]
//       opens the log with ROWS rows and writes the events "NAME 0" to
//       "NAME <COUNT - 1>"; with --acks prints each event's text on standard
//       output once LogEvent has reported it written. Exits 0 when the log
//       was open and every event went in.
//   qv_eventlog_writer check PATH ROWS COUNT NAME...
//       exits 0 when the file is a well-formed log of ROWS rows whose rows
//       hold exactly the events "NAME 0" to "NAME <COUNT - 1>" of each NAME,
//       each once, every process's in the order it wrote them, and nothing
//       else; otherwise prints what is wrong.
//   qv_eventlog_writer follow PATH
//       judges a follower of the log whose output (JSON lines) is its standard
//       input: waits for the rows the log holds, then appends events one at
//       a time, from a log of 4 rows and after a resize from one of 6, each
//       time waiting for the follower to print it, in order. Then closes its
//       input and appends once more, so that the follower meets a closed
//       pipe. Exits 0 when every event came through.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "qv/zel/DllString.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/InternalEventLog.h"
#include "support/EventLogShape.h"

namespace {

namespace eventlog = qv::test::eventlog;

int Append(const char* path, std::uint32_t rows, long count, const std::string& name, bool acks) {
    qv::zel::osdep::InternalEventLog log(qv::zel::DllWString(path), rows, 0);
    long failed = 0;
    for (long i = 0; i < count; ++i) {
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
        const bool acks = argc == 7 && std::strcmp(argv[6], "--acks") == 0;
        return Append(argv[2], static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)),
                      std::strtol(argv[4], nullptr, 10), argv[5], acks);
    }
    if (argc >= 6 && std::strcmp(argv[1], "check") == 0) {
        return Check(argv[2], static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)),
                     std::strtol(argv[4], nullptr, 10),
                     std::vector<std::string>(argv + 5, argv + argc));
    }
    std::fprintf(stderr,
                 "usage: %s append PATH ROWS COUNT NAME [--acks]\n"
                 "       %s check PATH ROWS COUNT NAME...\n",
                 argv[0], argv[0]);
    return 2;
}
