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

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "qv/zel/DllString.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/AbsTimeToString.h"
#include "qv/zel/osdep/BinaryFile.h"
#include "qv/zel/osdep/HeldFolders.h"

namespace qv::zel::osdep {

class InternalEventLog {
  public:
    // Opens or creates the file and makes it hold requestedRows rows (at most
    // 99999): an existing file of that capacity is continued, one of another
    // capacity keeps its newest rows, and damage is mended in place. A file
    // that could not be read or locked for now leaves the log closed until the
    // next event tries again; one that cannot be opened, or is no regular file
    // of its own (a link, a second name, another process's sharing), leaves
    // it closed until an event at least a second later tries again.
    //
    // The folder the path names is held while the log is in use; the second
    // form holds the whole way to it (HeldFolders::Hold) and names the file in
    // the last folder.
    InternalEventLog(const DllWString& logPath, std::uint32_t requestedRows,
                     std::uint32_t lowestPriority);
    InternalEventLog(const DllWString& givenFolder, const std::vector<DllWString>& appendedFolders,
                     const DllWString& fileName, std::uint32_t requestedRows,
                     std::uint32_t lowestPriority);
    ~InternalEventLog();
    InternalEventLog(const InternalEventLog&) = delete;
    InternalEventLog& operator=(const InternalEventLog&) = delete;

    bool IsOpen() const noexcept { return file.IsOpen(); }
    // Whether the folders on the way to the file could be held: without
    // them, the log stays closed for good.
    bool HoldsItsWay() const noexcept { return way.IsHeld(); }
    // Whether a closed log tries to open its file again at the next event.
    bool OpensAgain() const noexcept;

    // Writes the event into the row after the file's newest one. True when
    // it was written, or skipped for a priority below the minimum or a log
    // without rows; false when the log is closed, the file's lock could not
    // be had in time, or a step failed. An event waits about a second for the
    // lock at most, all its steps together; after a wait that took longer
    // than a twentieth of that or failed, the next events wait only a few
    // milliseconds, until one has the lock at its first attempt again.
    bool LogEvent(const AbsTime& time, std::uint32_t priority, const char* module,
                  std::uint32_t line, const char* description) noexcept;

  private:
    enum class Opened { Settled, Refused, Busy, Failed };
    // Resizing: another process is putting a new file in this one's place.
    enum class Settled { Yes, Replaced, NotReplaced, Resizing, Failed };
    // Whether settling may put a new file in the old one's place, or writes
    // only in place (under an append's lock, or when a replacement failed).
    enum class Replacement { Allowed, InPlaceOnly };
    // The counters a whole file starts with: those of a new, empty log, or
    // those of the rows a resize keeps.
    enum class NewFile { Fresh, Resized };

    void OpenFile();
    Opened OpenAndSettle();
    bool LockOpenedFile();
    bool TakeLock();
    bool PauseForResize(std::uint32_t allowedMs, std::uint32_t& waitedMs);
    bool RemoveLeftovers();
    bool MayOpenAgainNow() const;
    Settled Settle(Replacement replacement);
    bool LooksIntact(std::uint32_t capacity, const char* head);
    bool Mend(std::uint32_t capacity, const char* head);
    bool ReadRows(std::uint64_t firstRow, std::uint64_t count, char* into);
    bool ReadKeptRows(std::vector<char>& rows, std::uint64_t& keep);
    Settled Replace(const std::vector<char>& rows, std::uint64_t keep, NewFile kind);
    static bool WriteLog(BinaryFile& to, std::uint32_t capacity, const std::vector<char>& rows,
                         std::uint64_t keep, NewFile kind);
    bool AppendRow(std::string_view time, std::uint32_t priority, const char* module,
                   std::uint32_t line, const char* description);

    HeldFolders way;  // to the file's folder, held while the log is in use
    DllWString path;
    BinaryFile file;
    std::uint32_t wantedCapacity;
    std::uint32_t rowCapacity;  // the file's, as last read
    std::uint32_t rowsInUse = 0;
    std::uint32_t newestRow = 0;
    std::uint32_t minimumPriority;
    bool retryOpen = false;
    // Set when the file was refused: the next attempt waits until a second
    // after it, so that no event pays for a refusal just seen.
    bool refused = false;
    std::chrono::steady_clock::time_point refusedAt;
    std::uint32_t lockPatienceMs;  // how long a step waits for the lock
    std::uint32_t lockBudgetMs;    // what is left of this event's patience
    bool carryBudget = true;       // the first event goes on with the opening's
    bool resizeMet = false;        // an append found another process's resize
    EventTimeText timeText;        // the user's pictures, resolved once
};

}  // namespace qv::zel::osdep
