// qv-eventlog: reads the event-log ring files for the people who support the
// product. Everything but the process's entry point, so that the fuzz target
// and the benchmark run the program's own code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qv/zel/DllString.h"
#include "qv/zel/osdep/EventLogFormat.h"

namespace qv::eventlog {

namespace layout = zel::osdep::eventlog;

// A log file read whole as one picture: no append went on while it was read.
struct Snapshot {
    std::string bytes;  // the first bytes of the file, at most the largest log's
    std::uint64_t length = 0;
    layout::Examination exam;
};

// Reads and examines the file at `path`. False with a one-line reason when
// the file cannot be opened as a regular file, cannot be read, or kept
// changing while it was read. Never writes and never waits on a pipe.
bool ReadSnapshot(const zel::DllWString& path, Snapshot& snapshot, std::string& error);

// Where a log's bytes come from, with the writers' lock over them.
class Source {
  public:
    virtual ~Source() = default;
    // The lock writers take, shared: false when it was not had in time.
    virtual bool Lock() = 0;
    virtual void Unlock() = 0;
    virtual bool ReadAt(std::uint64_t at, char* into, std::size_t count) = 0;
};

enum class Streamed {
    Done,
    NotApplicable,  // nothing printed: the file is to be read whole and examined
    ReadFailed,
    Overrun,  // appends overwrote rows not yet printed
    OutputFailed,
};

// The rows in use as JSON lines, oldest first, read a block at a time in
// the ring's order, each block under the lock: the shortcut of a log whose
// markers, header and newest row show the ring an opening would settle on
// without reading every row first. Calls `spill` when `out` has grown;
// `damaged` tells whether an examination would find anything.
Streamed StreamJsonRows(Source& source, std::uint64_t length, std::string& out,
                        const std::function<bool()>& spill, bool& damaged);

// Narrow text of the ANSI code page to UTF-8, through the OS layer's
// conversion.
void AppendUtf8(std::string_view ansi, std::string& out);

// One JSON object a row, ended by a line feed.
void AppendJsonRow(const char* row, std::uint32_t number, bool newest, std::string& out);

// The rows as aligned text lines, the newest marked with '*'.
void AppendTextRows(const std::string& bytes, const std::vector<std::uint32_t>& rows,
                    std::uint32_t newest, std::string& out);

// What --check prints: one line a finding, or the one line of a sound log.
std::vector<std::string> CheckLines(const layout::Examination& exam);

// The program: options in `args` (without the program's name); output to
// `out` and `err`. Returns the exit status.
int Run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace qv::eventlog
