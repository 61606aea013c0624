#include "qv/zel/osdep/InternalEventLog.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>

#include "platform/CRuntime.h"
#include "platform/File.h"
#include "qv/zel/osdep/AbsTimeToString.h"
#include "qv/zel/osdep/EventLogFormat.h"

namespace qv::zel::osdep {

namespace layout = eventlog;

namespace {

// How long a step waits for another process's step on the same file. A
// resize of the largest log takes well under it; a process that holds the
// lock longer is stuck, and its event is dropped rather than this one hung.
constexpr std::uint32_t kLockPatienceMs = 1000;

// Logs of up to this many rows (700 KB) are read through whenever they are
// opened, so that any damage is found; larger ones only when the parts an
// opening reads (the fixed parts, the markers, the rows next in use) show it.
constexpr std::uint32_t kFullCheckRows = 1024;

// Rows go out and are read this many at a time, so that a file of 99,999
// rows takes about a hundred calls and no buffer of its size.
constexpr std::uint64_t kRowsPerCall = 1024;

std::int32_t Offset(std::uint64_t position) {
    // Every position of a file of at most 99,999 rows fits.
    return static_cast<std::int32_t>(position);
}

bool WriteAll(BinaryFile& file, const void* data, std::size_t count) {
    return file.Write(data, count) == static_cast<std::int32_t>(count);
}

bool SeekTo(BinaryFile& file, std::uint64_t at) {
    return file.Seek(Offset(at), SEEK_SET) == Offset(at);
}

bool ReadAt(BinaryFile& file, std::uint64_t at, char* into, std::size_t count) {
    return SeekTo(file, at) && file.Read(into, count) == static_cast<std::int32_t>(count);
}

bool WriteAt(BinaryFile& file, std::uint64_t at, const void* data, std::size_t count) {
    return SeekTo(file, at) && WriteAll(file, data, count);
}

bool WriteMarkers(BinaryFile& file, const layout::Markers& markers) {
    return WriteAt(file, 0, markers.data(), markers.size());
}

bool SameMarkers(const char* head, const layout::Markers& markers) {
    return std::memcmp(head, markers.data(), markers.size()) == 0;
}

bool WriteBlankRows(BinaryFile& file, std::uint64_t count) {
    if (count == 0) {
        return true;
    }
    const std::uint64_t perWrite = std::min(count, kRowsPerCall);
    std::vector<char> block(perWrite * layout::kRowLength);
    for (std::uint64_t i = 0; i < perWrite; ++i) {
        std::memcpy(block.data() + i * layout::kRowLength, layout::kBlankRow.data(),
                    layout::kRowLength);
    }
    for (std::uint64_t left = count; left > 0;) {
        const std::uint64_t now = std::min(left, perWrite);
        if (!WriteAll(file, block.data(), now * layout::kRowLength)) {
            return false;
        }
        left -= now;
    }
    return true;
}

// A whole file from its start: the kept rows, oldest first, then blank
// rows. A new file (resized false) has the counters of an empty ring whose
// first event goes to row 1.
bool WriteLog(BinaryFile& file, std::uint32_t capacity, const std::vector<char>& rows,
              std::uint64_t keep, bool resized) {
    const auto kept = static_cast<std::uint32_t>(keep);
    const layout::Markers markers = resized ? layout::MakeMarkers(kept, kept, capacity)
                                            : layout::MakeMarkers(0, capacity, capacity);
    return WriteMarkers(file, markers) &&
           WriteAll(file, layout::kHeader.data(), layout::kHeader.size()) &&
           (keep == 0 || WriteAll(file, rows.data(), keep * layout::kRowLength)) &&
           WriteBlankRows(file, capacity - keep) &&
           WriteAll(file, layout::kFooter.data(), layout::kFooter.size());
}

// Unlocks the file when the step ends, however it ends.
class LockHeld {
  public:
    explicit LockHeld(BinaryFile& locked) : file(locked) {}
    ~LockHeld() { file.Unlock(); }
    LockHeld(const LockHeld&) = delete;
    LockHeld& operator=(const LockHeld&) = delete;

  private:
    BinaryFile& file;
};

}  // namespace

InternalEventLog::InternalEventLog(const DllWString& logPath, std::uint32_t requestedRows,
                                   std::uint32_t lowestPriority)
    : path(logPath),
      replacementPath(logPath),
      wantedCapacity(std::min(requestedRows, layout::kMaxRowCapacity)),
      rowCapacity(wantedCapacity),
      minimumPriority(lowestPriority) {
    replacementPath.Append(u".new");
    OpenFile();
}

InternalEventLog::~InternalEventLog() {
    file.Close();
}

// Opens the file and settles it under its lock. A replaced file is opened
// again, to settle what now stands at the path; when the file could not be
// replaced, it is kept with its own capacity.
void InternalEventLog::OpenFile() {
    retryOpen = false;
    bool mayReplace = true;
    for (int round = 0; round < 4; ++round) {
        file.Close();
        if (file.TryOpenPlain(path, BinaryFile::Missing::Create) != 0) {
            // A file that kept being replaced is busy: the next event tries
            // again. Any other refusal: no file of its own to write, closed
            // for good.
            retryOpen = *platform::_errno() == EAGAIN;
            return;
        }
        if (!LockOpenedFile()) {
            break;
        }
        switch (Settle(mayReplace)) {
            case Settled::Yes:
                file.Unlock();
                return;
            case Settled::Replaced:
                continue;
            case Settled::NotReplaced:
                mayReplace = false;
                continue;
            case Settled::Failed:
                round = 4;
                break;
        }
    }
    // A failing system rather than a bad file: the next event tries again.
    file.Close();
    retryOpen = true;
}

// Locks the file just opened, and makes sure it still has its one name: one
// removed since, or given another name too, is not written (the next event
// opens what then stands at the path).
bool InternalEventLog::LockOpenedFile() {
    if (!file.Lock(kLockPatienceMs)) {
        return false;
    }
    if (file.Links() != 1) {
        file.Unlock();
        return false;
    }
    return true;
}

// Under the lock: makes the file a log that can be continued. A file whose
// rows cannot be located is written anew; one whose parts are damaged is
// mended in place; one of another capacity is resized by a new file that
// replaces it, or, when it cannot be replaced, followed as it is.
InternalEventLog::Settled InternalEventLog::Settle(bool mayReplace) {
    const std::int32_t length = file.Seek(0, SEEK_END);
    if (length < 0) {
        return Settled::Failed;
    }
    const auto bytes = static_cast<std::uint64_t>(length);
    char head[layout::kRowsOffset];
    std::optional<std::uint32_t> rows = layout::CapacityOfLength(bytes);
    if (!rows && bytes >= layout::kRowsOffset) {
        // Bytes lost or added at the end: cut back to the rows the markers name.
        if (!ReadAt(file, 0, head, sizeof head)) {
            return Settled::Failed;
        }
        rows = layout::CapacityOfRows(bytes, head);
        if (rows && !file.SetLength(static_cast<std::int64_t>(layout::FileLength(*rows)))) {
            return Settled::Failed;
        }
    }
    if (!rows) {
        const std::vector<char> none;
        if (mayReplace) {
            return Replace(none, 0, false) ? Settled::Replaced : Settled::NotReplaced;
        }
        // Another process holds the file: written where it is, under the lock.
        // Nothing in it could be read as a row.
        if (!file.SetLength(0) || !WriteLog(file, wantedCapacity, none, 0, false)) {
            return Settled::Failed;
        }
        rowCapacity = wantedCapacity;
        rowsInUse = 0;
        newestRow = wantedCapacity;
        return Settled::Yes;
    }
    const std::uint32_t capacity = *rows;
    if (!ReadAt(file, 0, head, sizeof head)) {
        return Settled::Failed;
    }
    if (capacity <= kFullCheckRows || !LooksIntact(capacity, head)) {
        if (!Mend(capacity, head)) {
            return Settled::Failed;
        }
    }
    if (capacity != wantedCapacity && mayReplace) {
        std::vector<char> kept;
        std::uint64_t keep = 0;
        if (!ReadKeptRows(kept, keep)) {
            return Settled::Failed;
        }
        return Replace(kept, keep, true) ? Settled::Replaced : Settled::NotReplaced;
    }
    return Settled::Yes;
}

// Whether the parts an opening of a large log reads are whole: the markers
// as a writer leaves them, with counters that fit the file, the header, the
// footer, the newest row and the next one.
bool InternalEventLog::LooksIntact(std::uint32_t capacity, const char* head) {
    const layout::Counters c = layout::ParseMarkers(head);
    if (!layout::Fits(c) || c.capacity != capacity || !layout::HoldsHeader(head)) {
        return false;
    }
    const auto inUse = static_cast<std::uint32_t>(c.inUse);
    const auto newest = static_cast<std::uint32_t>(c.newest);
    const layout::Markers exact = layout::MakeMarkers(inUse, newest, capacity);
    char footer[layout::kFooter.size()];
    if (!SameMarkers(head, exact) ||
        !ReadAt(file, layout::FileLength(capacity) - sizeof footer, footer, sizeof footer) ||
        !layout::IsFooter(footer)) {
        return false;
    }
    std::array<char, layout::kRowLength> row{};
    if (newest != 0 &&
        (!ReadRows(newest, 1, row.data()) || !layout::RowIsExact(row.data(), inUse > 0))) {
        return false;
    }
    const std::uint32_t next = newest % capacity + 1;
    if (!ReadRows(next, 1, row.data()) || !layout::RowIsExact(row.data(), false) ||
        layout::LookAtRow(row.data()).written != (inUse == capacity)) {
        return false;
    }
    rowCapacity = capacity;
    rowsInUse = inUse;
    newestRow = newest;
    return true;
}

// Reads every row and puts right in place what is not as a writer leaves it,
// keeping every row that holds an event: the highlight goes to the newest
// row alone, the counters are counted again from the rows, damaged fixed
// texts, blank rows, header, markers and footer are written again.
bool InternalEventLog::Mend(std::uint32_t capacity, const char* head) {
    const layout::Counters found = layout::ParseMarkers(head);
    // What each row is: bit 0 written, bit 1 highlighted, bit 2 not exact.
    std::vector<std::uint8_t> rows(capacity);
    std::vector<std::uint32_t> highlighted;
    bool anyWritten = false;
    {
        std::vector<char> block(std::min<std::uint64_t>(capacity, kRowsPerCall) *
                                layout::kRowLength);
        if (!SeekTo(file, layout::kRowsOffset)) {
            return false;
        }
        for (std::uint64_t first = 1; first <= capacity; first += kRowsPerCall) {
            const std::uint64_t count = std::min<std::uint64_t>(kRowsPerCall, capacity - first + 1);
            const std::size_t size = static_cast<std::size_t>(count * layout::kRowLength);
            if (file.Read(block.data(), size) != static_cast<std::int32_t>(size)) {
                return false;
            }
            for (std::uint64_t i = 0; i < count; ++i) {
                const layout::RowLook look =
                    layout::LookAtRow(block.data() + i * layout::kRowLength);
                const auto r = static_cast<std::uint32_t>(first + i);
                rows[r - 1] = static_cast<std::uint8_t>(
                    (look.written ? 1 : 0) | (look.highlighted ? 2 : 0) | (look.exact ? 0 : 4));
                anyWritten = anyWritten || look.written;
                if (look.highlighted && highlighted.size() < 4) {
                    highlighted.push_back(r);
                }
            }
        }
    }
    const auto written = [&](std::int64_t r) {
        return r >= 1 && r <= capacity && (rows[static_cast<std::size_t>(r - 1)] & 1) != 0;
    };

    // The newest row: the highlighted one where an append put it (on the row
    // the markers name, or on the next when the append stopped before its
    // counters), else the one the markers name, else a highlighted one, else
    // the last of the rows written from row 1 on.
    std::uint32_t newest = capacity;
    std::uint32_t inUse = 0;
    if (anyWritten) {
        const std::int64_t named = found.newest;
        const bool nameFits = named >= 0 && named <= capacity;
        const std::int64_t mark = highlighted.empty() ? -1 : highlighted[0];
        if (highlighted.size() == 1 && nameFits &&
            (mark == named || mark == named % capacity + 1)) {
            newest = highlighted[0];
        } else if (written(named)) {
            newest = static_cast<std::uint32_t>(named);
        } else if (!highlighted.empty()) {
            newest = highlighted[0];
        } else {
            newest = 1;
            while (!written(newest)) {
                ++newest;
            }
            while (written(newest + 1)) {
                ++newest;
            }
        }
        // A written row after the newest one is an older event: the ring has
        // gone round. So it has when the markers say so: rows after the newest
        // may have been blanked since.
        inUse = found.inUse == capacity ? capacity : newest;
        for (std::uint32_t r = newest + 1; r <= capacity && inUse != capacity; ++r) {
            if (written(r)) {
                inUse = capacity;
            }
        }
    } else if (SameMarkers(head, layout::MakeMarkers(0, 0, capacity))) {
        newest = 0;  // the empty ring a resize leaves
    }

    const layout::Markers markers = layout::MakeMarkers(inUse, newest, capacity);
    if (!SameMarkers(head, markers) && !WriteMarkers(file, markers)) {
        return false;
    }
    if (!layout::HoldsHeader(head) &&
        !WriteAt(file, layout::kHeaderOffset, layout::kHeader.data(), layout::kHeader.size())) {
        return false;
    }
    std::array<char, layout::kRowLength> row{};
    for (std::uint32_t r = 1; r <= capacity; ++r) {
        const std::uint8_t is = rows[r - 1];
        const bool highlight = r == newest && (is & 1) != 0;
        if ((is & 4) == 0 && ((is & 2) != 0) == highlight) {
            continue;
        }
        if (!ReadRows(r, 1, row.data())) {
            return false;
        }
        layout::NormalizeRow(row.data(), highlight);
        if (!WriteAt(file, layout::RowOffset(r), row.data(), row.size())) {
            return false;
        }
    }
    char footer[layout::kFooter.size()];
    const std::uint64_t footerAt = layout::FileLength(capacity) - sizeof footer;
    if (!ReadAt(file, footerAt, footer, sizeof footer)) {
        return false;
    }
    if (!layout::IsFooter(footer) &&
        !WriteAt(file, footerAt, layout::kFooter.data(), layout::kFooter.size())) {
        return false;
    }
    rowCapacity = capacity;
    rowsInUse = inUse;
    newestRow = newest;
    return true;
}

bool InternalEventLog::ReadRows(std::uint64_t firstRow, std::uint64_t count, char* into) {
    return count == 0 || ReadAt(file, layout::RowOffset(firstRow), into,
                                static_cast<std::size_t>(count * layout::kRowLength));
}

// The newest rows that fit the wanted capacity, oldest first, the newest of
// them highlighted.
bool InternalEventLog::ReadKeptRows(std::vector<char>& rows, std::uint64_t& keep) {
    const std::uint64_t n = rowsInUse;
    const std::uint64_t k = newestRow;
    keep = std::min<std::uint64_t>(n, wantedCapacity);
    // Block A is the older part when the kept rows wrap around the end of the
    // ring, block B ends with the newest row.
    std::uint64_t aFirst = 0, aCount = 0, bFirst = 0, bCount = 0;
    if (k < keep) {
        bFirst = 1;
        bCount = k;
        aCount = keep - k;
        aFirst = n - aCount + 1;
    } else {
        bFirst = k - keep + 1;
        bCount = keep;
    }
    rows.assign(keep * layout::kRowLength, ' ');
    char* a = rows.data();
    char* b = rows.data() + aCount * layout::kRowLength;
    if (!ReadRows(aFirst, aCount, a) || !ReadRows(bFirst, bCount, b)) {
        return false;
    }
    for (std::uint64_t i = 0; i < keep; ++i) {
        const std::string_view prefix =
            i + 1 == keep ? layout::kNewestRowPrefix : layout::kOrdinaryRowPrefix;
        std::memcpy(rows.data() + i * layout::kRowLength, prefix.data(), layout::kRowPrefixLength);
    }
    return true;
}

// Writes the new file beside the old one and puts it in its place, so that a
// stop or a failed write at any moment leaves the old file or the new one,
// each whole. Leaves the log's file closed; false when the old file stays.
bool InternalEventLog::Replace(const std::vector<char>& rows, std::uint64_t keep, bool resized) {
    // A copy a stopped process left behind, or whatever else took the name.
    platform::DeleteFileW(replacementPath.Text());
    BinaryFile fresh;
    bool built = fresh.TryOpenPlain(replacementPath, BinaryFile::Missing::Create,
                                    BinaryFile::Existing::Fail) == 0 &&
                 WriteLog(fresh, wantedCapacity, rows, keep, resized);
    const bool created = fresh.IsOpen();
    fresh.Close();
    // Windows replaces no file that is open, this log's own included.
    file.Close();
    if (built && !platform::MoveFileExW(replacementPath.Text(), path.Text(),
                                        platform::MOVEFILE_REPLACE_EXISTING)) {
        built = false;
    }
    if (!built && created) {
        platform::DeleteFileW(replacementPath.Text());
    }
    return built;
}

bool InternalEventLog::LogEvent(const AbsTime& time, std::uint32_t priority, const char* module,
                                std::uint32_t line, const char* description) noexcept {
    try {
        if (!IsOpen() && retryOpen) {
            OpenFile();
        }
        if (!IsOpen()) {
            return false;
        }
        if (priority < minimumPriority || rowCapacity == 0) {
            return true;
        }
        EventTimeText::Buffer text;
        const std::size_t length = timeText.Print(time, text);
        return AppendRow(std::string_view(text.data(), length), priority, module, line,
                         description);
    } catch (const std::exception&) {
        return false;
    }
}

// Under the lock, from the file's own counters: the old newest row loses its
// highlight, the new row goes in whole, then the counters.
bool InternalEventLog::AppendRow(std::string_view time, std::uint32_t priority, const char* module,
                                 std::uint32_t line, const char* description) {
    // No other process can replace or remove the file while this log holds
    // it open, so the lock alone makes it this log's for the step.
    if (!file.Lock(kLockPatienceMs)) {
        return false;
    }
    const LockHeld held(file);
    char head[layout::kMarkersLength];
    if (!ReadAt(file, 0, head, sizeof head)) {
        return false;
    }
    layout::Counters c = layout::ParseMarkers(head);
    // Counters that do not fit, or a capacity this log has not seen the file
    // with, are checked against the file first.
    if (!layout::Fits(c) || c.capacity != rowCapacity) {
        const std::int32_t length = file.Seek(0, SEEK_END);
        if (!layout::Fits(c) || length < 0 ||
            static_cast<std::uint64_t>(length) !=
                layout::FileLength(static_cast<std::uint64_t>(c.capacity))) {
            if (Settle(false) != Settled::Yes) {
                return false;
            }
            c = {rowsInUse, newestRow, rowCapacity};
        }
    }
    rowCapacity = static_cast<std::uint32_t>(c.capacity);
    rowsInUse = static_cast<std::uint32_t>(c.inUse);
    newestRow = static_cast<std::uint32_t>(c.newest);
    if (rowCapacity == 0) {
        return true;
    }

    const std::uint32_t nextNewest = newestRow + 1 > rowCapacity ? 1 : newestRow + 1;
    const std::uint32_t nextInUse = rowsInUse < rowCapacity ? rowsInUse + 1 : rowsInUse;
    const layout::Markers markers = layout::MakeMarkers(nextInUse, nextNewest, rowCapacity);
    const std::array<char, layout::kRowLength> row =
        layout::MakeNewestRow(time, priority, module, line, description);

    // A write after a failed seek would land anywhere in the file.
    if (newestRow != 0 && !WriteAt(file, layout::RowOffset(newestRow),
                                   layout::kOrdinaryRowPrefix.data(), layout::kRowPrefixLength)) {
        return false;
    }
    if (!WriteAt(file, layout::RowOffset(nextNewest), row.data(), row.size()) ||
        !WriteMarkers(file, markers)) {
        return false;
    }
    newestRow = nextNewest;
    rowsInUse = nextInUse;
    return true;
}

}  // namespace qv::zel::osdep
