// The internal event log: the most recent events of an executable in one HTML
// file, a ring of fixed-size rows rewritten in place (EventLogFormat.h).
//
// Several processes of one program share the file, may be stopped at any
// moment, and its folder can be written by every user. So every step works
// under a byte-range lock on the file, from the counters it reads there;
// opening mends what it finds damaged and keeps every row it can read; a new
// or resized file is written beside the old one and then takes its place; and
// only a regular file with one name, never a link, is written.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "qv/zel/DllString.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/AbsTimeToString.h"
#include "qv/zel/osdep/BinaryFile.h"

namespace qv::zel::osdep {

class InternalEventLog {
  public:
    // Opens or creates the file and makes it hold requestedRows rows (at most
    // 99999): an existing file of that capacity is continued, one of another
    // capacity keeps its newest rows, and damage is mended in place. A file
    // that cannot be opened, or is no regular file of its own, leaves the log
    // closed; one that could not be read or locked for now leaves it closed
    // until the next event tries again.
    InternalEventLog(const DllWString& logPath, std::uint32_t requestedRows,
                     std::uint32_t lowestPriority);
    ~InternalEventLog();
    InternalEventLog(const InternalEventLog&) = delete;
    InternalEventLog& operator=(const InternalEventLog&) = delete;

    bool IsOpen() const noexcept { return file.IsOpen(); }
    // Whether a closed log tries to open its file again at the next event.
    bool OpensAgain() const noexcept { return retryOpen; }

    // Writes the event into the row after the file's newest one. True when
    // it was written, or skipped for a priority below the minimum or a log
    // without rows; false when the log is closed, the file's lock could not
    // be had in time, or a step failed.
    bool LogEvent(const AbsTime& time, std::uint32_t priority, const char* module,
                  std::uint32_t line, const char* description) noexcept;

  private:
    enum class Settled { Yes, Replaced, NotReplaced, Failed };

    void OpenFile();
    bool LockOpenedFile();
    Settled Settle(bool mayReplace);
    bool LooksIntact(std::uint32_t capacity, const char* head);
    bool Mend(std::uint32_t capacity, const char* head);
    bool ReadRows(std::uint64_t firstRow, std::uint64_t count, char* into);
    bool ReadKeptRows(std::vector<char>& rows, std::uint64_t& keep);
    bool Replace(const std::vector<char>& rows, std::uint64_t keep, bool resized);
    bool AppendRow(std::string_view time, std::uint32_t priority, const char* module,
                   std::uint32_t line, const char* description);

    DllWString path;
    DllWString replacementPath;  // where a new or resized file is written first
    BinaryFile file;
    std::uint32_t wantedCapacity;
    std::uint32_t rowCapacity;  // the file's, as last read
    std::uint32_t rowsInUse = 0;
    std::uint32_t newestRow = 0;
    std::uint32_t minimumPriority;
    bool retryOpen = false;
    EventTimeText timeText;  // the user's pictures, resolved once
};

}  // namespace qv::zel::osdep
