// A process that appends events to a log file, for the test of two processes
// on one file.
//
//   qv_eventlog_writer PATH ROWS COUNT NAME --announce   opens the log, writes
//       one event and prints "open"; goes on writing until it finds an event
//       of another process in the file, then writes COUNT more
//   qv_eventlog_writer PATH ROWS COUNT NAME --await      waits for a line on
//       standard input, then opens the log and writes COUNT events
//
// Exits 0 when the log was open and every event went in.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "qv/zel/DllString.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/BinaryFile.h"
#include "qv/zel/osdep/InternalEventLog.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s PATH ROWS COUNT NAME --announce|--await\n", argv[0]);
        return 2;
    }
    const qv::zel::DllWString path(argv[1]);
    const auto rows = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const long count = std::strtol(argv[3], nullptr, 10);
    const std::string name = argv[4];
    const bool announce = std::strcmp(argv[5], "--announce") == 0;

    if (!announce) {
        std::string line;
        std::getline(std::cin, line);
    }
    qv::zel::osdep::InternalEventLog log(path, rows, 0);
    if (!log.IsOpen()) {
        std::fprintf(stderr, "%s: the log is closed\n", name.c_str());
        return 1;
    }
    long failed = 0;
    const auto append = [&](long i) {
        const std::string description = name + " " + std::to_string(i);
        if (!log.LogEvent(qv::zel::osdep::AbsTime::Now(), 1000, "qv/zel/osdep/Writer", 1,
                          description.c_str())) {
            ++failed;
        }
    };
    long i = 0;
    if (announce) {
        append(i++);
        std::printf("open\n");
        std::fflush(stdout);
        // The other process's events show once it writes beside this one.
        qv::zel::osdep::BinaryFile reader;
        reader.Open(path, 0);
        std::string bytes(643 + 685 * static_cast<std::size_t>(rows), '\0');
        const auto othersWrote = [&] {
            reader.Seek(0, SEEK_SET);
            const std::int32_t got = reader.Read(&bytes[0], bytes.size());
            for (std::size_t at = 0;
                 got > 0 && (at = bytes.find("</td><td>", at)) != std::string::npos; at += 9) {
                const std::size_t text = at + 9;
                if (bytes.compare(text, 1, " ") != 0 &&
                    bytes.compare(text, name.size(), name) != 0 &&
                    bytes.compare(text, 19, "qv/zel/osdep/Writer") != 0) {
                    return true;
                }
            }
            return false;
        };
        constexpr long kPatience = 1000000;
        while (!othersWrote()) {
            if (i > kPatience) {
                std::fprintf(stderr, "%s: no other process wrote\n", name.c_str());
                return 1;
            }
            append(i++);
        }
    }
    for (const long end = i + count; i < end;) {
        append(i++);
    }
    if (failed != 0) {
        std::fprintf(stderr, "%s: %ld events failed\n", name.c_str(), failed);
        return 1;
    }
    return 0;
}
