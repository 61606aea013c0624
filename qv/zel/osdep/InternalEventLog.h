// The internal event log: the most recent events of an executable in one HTML
// file, a ring of fixed-size rows rewritten in place (EventLogFormat.h).
#pragma once

#include <cstdint>

#include "qv/zel/DllString.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/BinaryFile.h"

namespace qv::zel::osdep {

class InternalEventLog {
  public:
    // Opens or creates the file and makes it hold requestedRows rows (at most
    // 99999): an existing file of that capacity is continued, one of another
    // capacity keeps its newest rows, and one that cannot be read as a log is
    // rebuilt. A file that cannot be opened leaves the log closed.
    InternalEventLog(const DllWString& path, std::uint32_t requestedRows,
                     std::uint32_t lowestPriority);
    ~InternalEventLog();
    InternalEventLog(const InternalEventLog&) = delete;
    InternalEventLog& operator=(const InternalEventLog&) = delete;

    bool IsOpen() const noexcept { return file.IsOpen(); }

    // Writes the event into the row after the newest one. True when it was
    // written, or skipped for a priority below the minimum or a log without
    // rows; false when the log is closed or a step failed.
    bool LogEvent(const AbsTime& time, std::uint32_t priority, const char* module,
                  std::uint32_t line, const char* description) noexcept;

  private:
    bool ReadCounters(std::uint32_t& storedCapacity);
    void BuildFresh(const DllWString& path);
    void Resize(const DllWString& path);
    bool Reopen(const DllWString& path);
    bool ReadRows(std::uint64_t firstRow, std::uint64_t count, char* into);
    bool WriteMarkers(std::uint32_t first, std::uint32_t second, std::uint32_t third);
    void WriteBlankRows(std::uint64_t count);
    bool AppendRow(const DllString& time, const DllString& priority, const char* module,
                   const DllString& line, const char* description);

    BinaryFile file;
    std::uint32_t rowCapacity;
    std::uint32_t rowsInUse = 0;
    std::uint32_t newestRow = 0;
    std::uint32_t minimumPriority;
};

}  // namespace qv::zel::osdep
