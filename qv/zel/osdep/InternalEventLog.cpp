#include "qv/zel/osdep/InternalEventLog.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <random>
#include <string_view>

#include "platform/CRuntime.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/Thread.h"
#include "qv/zel/osdep/AbsTimeToString.h"
#include "qv/zel/osdep/EventLogFormat.h"
#include "qv/zel/osdep/Handle.h"
#include "qv/zel/osdep/path.h"

namespace qv::zel::osdep {

namespace layout = eventlog;

namespace {

// How long a step waits for another process's step on the same file. A
// resize of the largest log takes well under it; a process that holds the
// lock longer is stuck, and its event is dropped rather than this one hung.
constexpr std::uint32_t kLockPatienceMs = 1000;
// After a step that waited in vain, or longer than this share of the
// patience, the next ones wait only briefly until the lock is had at the
// first attempt again: a process that holds it for good, or lets it go only
// now and then, must not stall this one's caller for up to a second at every
// event.
constexpr std::uint32_t kSlowLockMs = 50;
constexpr std::uint32_t kBriefLockPatienceMs = 4;
// While another process's resize puts its new file in place, an opening
// looks again after this pause, within the same patience.
constexpr std::uint32_t kResizePauseMs = 1;
// A file refused (another process's sharing, a second name, a link) is tried
// again at an event this long after the refusal at the earliest.
constexpr auto kRefusedRetryPause = std::chrono::seconds(1);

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

// Fills a log of `capacity` rows cut short at `from` (within its rows or its
// footer) up to its length, with what a blank log holds there: the rest of
// the row it was cut in, blank rows, the footer. Nothing before `from` is
// touched, so a stop on the way leaves a shorter file that loses nothing.
bool FillUp(BinaryFile& file, std::uint32_t capacity, std::uint64_t from) {
    const std::uint64_t footerAt = layout::FileLength(capacity) - layout::kFooter.size();
    if (!SeekTo(file, from)) {
        return false;
    }
    if (from < footerAt) {
        const std::uint64_t into = (from - layout::kRowsOffset) % layout::kRowLength;
        if (into != 0 && !WriteAll(file, layout::kBlankRow.data() + into,
                                   static_cast<std::size_t>(layout::kRowLength - into))) {
            return false;
        }
        const std::uint64_t whole = into == 0 ? from : from + layout::kRowLength - into;
        if (!WriteBlankRows(file, (footerAt - whole) / layout::kRowLength)) {
            return false;
        }
        from = footerAt;
    }
    return WriteAll(file, layout::kFooter.data() + (from - footerAt),
                    static_cast<std::size_t>(layout::FileLength(capacity) - from));
}

// Marks the old file, under its lock, for the moment between letting it go
// and putting the new one in its place: the capacity marker moved by a blank
// (MakeReplacedMarkers), or, on a file that holds no log, a length no log
// has. A writer that takes the lock meanwhile finds the mark, and the new
// file held beside it, and writes nothing into a file about to go (Settle).
// A resize stopped there leaves a file that every reader reads as before and
// the next opening puts right.
bool MarkAsReplaced(BinaryFile& file, bool holdsLog, std::uint32_t inUse, std::uint32_t newest,
                    std::uint32_t capacity) {
    if (holdsLog) {
        return WriteMarkers(file, layout::MakeReplacedMarkers(inUse, newest, capacity));
    }
    const std::int32_t length = file.Seek(0, SEEK_END);
    if (length < 0) {
        return false;
    }
    std::uint64_t marked = static_cast<std::uint64_t>(length) + 1;
    if (layout::CapacityOfLength(marked)) {
        ++marked;  // rows are longer than two bytes
    }
    return file.SetLength(static_cast<std::int64_t>(marked));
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

constexpr std::size_t kReplacementDigits = 16;

// Whether `name` is one a resize gives its new file beside the log `log`.
bool IsReplacementName(std::u16string_view name, std::u16string_view log) {
    constexpr std::u16string_view kEnd = u".new";
    if (name.size() != log.size() + 1 + kReplacementDigits + kEnd.size() ||
        !SameFileName(name.substr(0, log.size()), log) || name[log.size()] != u'.' ||
        !SameFileName(name.substr(name.size() - kEnd.size()), kEnd)) {
        return false;
    }
    for (const char16_t c : name.substr(log.size() + 1, kReplacementDigits)) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

// A name beside the log for a new file, "<log>.<16 hexadecimal digits>.new",
// that no other process can know beforehand.
DllWString ReplacementName(const DllWString& path) {
    std::uint64_t bits = 0;
    try {
        std::random_device source;
        bits = (std::uint64_t{source()} << 32) ^ source();
    } catch (const std::exception&) {
        // No source of the system's: what differs between processes and calls.
    }
    static std::atomic<std::uint64_t> calls{0};
    bits ^=
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) *
            0x9E3779B97F4A7C15ULL ^
        (calls.fetch_add(1) + 1) * 0xC2B2AE3D27D4EB4FULL ^ reinterpret_cast<std::uintptr_t>(&bits);
    char16_t digits[kReplacementDigits];
    for (int i = kReplacementDigits - 1; i >= 0; --i) {
        digits[i] = u"0123456789abcdef"[bits & 15];
        bits >>= 4;
    }
    DllWString name(path);
    name.Append(u".");
    name.Append(DllWString(digits, kReplacementDigits));
    name.Append(u".new");
    return name;
}

}  // namespace

// A whole file from its start: the kept rows, oldest first, then blank
// rows. A fresh file has the counters of an empty ring whose first event
// goes to row 1.
bool InternalEventLog::WriteLog(BinaryFile& to, std::uint32_t capacity,
                                const std::vector<char>& rows, std::uint64_t keep, NewFile kind) {
    const auto kept = static_cast<std::uint32_t>(keep);
    const layout::Markers markers = kind == NewFile::Resized
                                        ? layout::MakeMarkers(kept, kept, capacity)
                                        : layout::MakeMarkers(0, capacity, capacity);
    return WriteMarkers(to, markers) &&
           WriteAll(to, layout::kHeader.data(), layout::kHeader.size()) &&
           (keep == 0 || WriteAll(to, rows.data(), keep * layout::kRowLength)) &&
           WriteBlankRows(to, capacity - keep) &&
           WriteAll(to, layout::kFooter.data(), layout::kFooter.size());
}

InternalEventLog::InternalEventLog(const DllWString& logPath, std::uint32_t requestedRows,
                                   std::uint32_t lowestPriority)
    : path(logPath),
      wantedCapacity(std::min(requestedRows, layout::kMaxRowCapacity)),
      rowCapacity(wantedCapacity),
      minimumPriority(lowestPriority),
      lockPatienceMs(kLockPatienceMs),
      lockBudgetMs(kLockPatienceMs) {
    // The folder as the caller names it; a path without one is refused.
    const auto slash = static_cast<std::uint32_t>(
        path.Size() - LastName(std::u16string_view(path.Text(), path.Size())).size());
    if (slash > 1 && way.Hold(DllWString(path, 0, slash - 1), {}, HeldFolders::Missing::Fail)) {
        OpenFile();
    }
}

InternalEventLog::InternalEventLog(const DllWString& givenFolder,
                                   const std::vector<DllWString>& appendedFolders,
                                   const DllWString& fileName, std::uint32_t requestedRows,
                                   std::uint32_t lowestPriority)
    : wantedCapacity(std::min(requestedRows, layout::kMaxRowCapacity)),
      rowCapacity(wantedCapacity),
      minimumPriority(lowestPriority),
      lockPatienceMs(kLockPatienceMs),
      lockBudgetMs(kLockPatienceMs) {
    if (way.Hold(givenFolder, appendedFolders, HeldFolders::Missing::Create)) {
        path = JoinPath(way.Path(), fileName);
        OpenFile();
    }
}

InternalEventLog::~InternalEventLog() {
    file.Close();
}

void InternalEventLog::OpenFile() {
    retryOpen = false;
    refused = false;
    const Opened opened = OpenAndSettle();
    if (opened == Opened::Failed) {
        file.Close();
    }
    // A file that kept being replaced is busy, and a failing system is not a
    // bad file: the next event tries again. A refused file is not written,
    // but what refused it (a reader's sharing, a link or a second name) may
    // be gone a moment later: a later event tries again, never followed.
    retryOpen = opened != Opened::Settled;
    if (opened == Opened::Refused) {
        refused = true;
        refusedAt = std::chrono::steady_clock::now();
    }
}

bool InternalEventLog::MayOpenAgainNow() const {
    return !refused || std::chrono::steady_clock::now() - refusedAt >= kRefusedRetryPause;
}

bool InternalEventLog::OpensAgain() const noexcept {
    try {
        return retryOpen && MayOpenAgainNow();
    } catch (...) {
        return false;
    }
}

// Opens the file and settles it under its lock. A replaced file is opened
// again, to settle what now stands at the path; when the file could not be
// replaced, it is kept with its own capacity. Failed when a step failed, or
// the file was still being replaced after four rounds.
InternalEventLog::Opened InternalEventLog::OpenAndSettle() {
    Replacement replacement = Replacement::Allowed;
    // A resize puts its new file in place a moment after it marks the old
    // one: a wait longer than a small share of the patience is one for a
    // process that is stuck there, or gone.
    const std::uint32_t resizePatienceMs = std::min(lockPatienceMs, kSlowLockMs);
    std::uint32_t waited = 0;
    for (int round = 0; round < 4;) {
        file.Close();
        if (file.TryOpenPlain(path, BinaryFile::Missing::Create, BinaryFile::Existing::Open,
                              &way) != 0) {
            return *platform::_errno() == EAGAIN ? Opened::Busy : Opened::Refused;
        }
        if (!LockOpenedFile()) {
            return Opened::Failed;
        }
        if (round == 0 && waited == 0) {
            RemoveLeftovers();
        }
        switch (Settle(replacement)) {
            case Settled::Yes:
                file.Unlock();
                return Opened::Settled;
            case Settled::Replaced:
                ++round;
                continue;
            case Settled::NotReplaced:
                replacement = Replacement::InPlaceOnly;
                ++round;
                continue;
            case Settled::Resizing:
                // Let go at once: Windows puts no file in place of one that
                // is open.
                file.Close();
                if (!PauseForResize(resizePatienceMs, waited)) {
                    return Opened::Busy;
                }
                continue;
            case Settled::Failed:
                return Opened::Failed;
        }
    }
    return Opened::Failed;
}

// Waits a moment for another process's resize, at most `allowedMs` in all
// (`waitedMs` so far), out of what is left of the event's patience. A wait
// that runs out makes the next events wait only briefly, as a slow lock
// does. False when the time is spent.
bool InternalEventLog::PauseForResize(std::uint32_t allowedMs, std::uint32_t& waitedMs) {
    if (waitedMs >= allowedMs || lockBudgetMs < kResizePauseMs) {
        lockPatienceMs = kBriefLockPatienceMs;
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    platform::Sleep(kResizePauseMs);
    const auto paused = static_cast<std::uint32_t>(std::max<std::int64_t>(
        kResizePauseMs, std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count()));
    waitedMs += paused;
    lockBudgetMs -= std::min(paused, lockBudgetMs);
    return true;
}

// Locks the file just opened, and makes sure it is still the log at its
// path: one removed since, given another name too, or moved away is not
// written (the next event opens what then stands at the path).
bool InternalEventLog::LockOpenedFile() {
    if (!TakeLock()) {
        return false;
    }
    if (!file.StillAt(path, &way)) {
        file.Unlock();
        return false;
    }
    return true;
}

// Removes the new files that resizes stopped on the way (a process killed,
// say) left beside the log, which no later resize would take as its own. Run
// under the log's lock; a file that a resize under way holds cannot be opened
// for deleting, and stays. What fails is left as it is: the log goes on.
// Whether a file of that name stays because another process holds it.
bool InternalEventLog::RemoveLeftovers() {
    const auto slash = static_cast<std::uint32_t>(
        path.Size() - LastName(std::u16string_view(path.Text(), path.Size())).size());
    if (slash == 0) {
        return false;
    }
    const DllWString folder(path, 0, slash);
    const DllWString logName(path, slash, path.Size() - slash);
    DllWString pattern(path);
    pattern.Append(u".????????????????.new");
    platform::WIN32_FIND_DATAW entry{};
    FindHandle search(platform::FindFirstFileW(pattern.Text(), &entry));
    if (!search.IsOpen()) {
        return false;
    }
    std::vector<DllWString> found;
    do {
        const std::u16string_view name(entry.cFileName);
        if ((entry.dwFileAttributes &
             (platform::FILE_ATTRIBUTE_DIRECTORY | platform::FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
            IsReplacementName(name, std::u16string_view(logName.Text(), logName.Size()))) {
            found.push_back(JoinPath(folder, DllWString(entry.cFileName)));
        }
    } while (platform::FindNextFileW(search.Get(), &entry));
    search.Close();
    bool held = false;
    for (const DllWString& leftover : found) {
        if (!BinaryFile::DeleteUnheld(leftover, &way) &&
            platform::GetLastError() == platform::ERROR_SHARING_VIOLATION) {
            held = true;
        }
    }
    return held;
}

// Waits what is left of the event's patience at most, and only briefly while
// the lock keeps being hard to get.
bool InternalEventLog::TakeLock() {
    std::uint32_t waited = 0;
    const bool had = file.Lock(std::min(lockPatienceMs, lockBudgetMs), &waited);
    lockBudgetMs -= std::min(waited, lockBudgetMs);
    if (!had || waited > kSlowLockMs) {
        lockPatienceMs = kBriefLockPatienceMs;
    } else if (waited == 0) {
        lockPatienceMs = kLockPatienceMs;
    }
    return had;
}

// Under the lock: makes the file a log that can be continued. A file whose
// rows cannot be located is written anew; one whose parts are damaged is
// mended in place; one of another capacity is resized by a new file that
// replaces it, or, when it cannot be replaced, followed as it is.
InternalEventLog::Settled InternalEventLog::Settle(Replacement replacement) {
    const std::int32_t length = file.Seek(0, SEEK_END);
    if (length < 0) {
        return Settled::Failed;
    }
    const auto bytes = static_cast<std::uint64_t>(length);
    char head[layout::kRowsOffset];
    const bool hasHead = bytes >= layout::kRowsOffset;
    if (hasHead && !ReadAt(file, 0, head, sizeof head)) {
        return Settled::Failed;
    }
    // A resize's mark (MarkAsReplaced), or what may be one, with a new file
    // held beside it: another process is putting that file in this one's
    // place, and a row written here now would go with this file.
    if (((hasHead && layout::MarksReplacement(head)) || !layout::CapacityOfLength(bytes)) &&
        RemoveLeftovers()) {
        return Settled::Resizing;
    }
    // Bytes lost or added at the end: the file is cut back or filled up to
    // the rows it shows, keeping those it has.
    const layout::Located located = layout::LocateRows(
        bytes, hasHead ? head : nullptr, [&](std::uint64_t at, char* into, std::size_t count) {
            return ReadAt(file, at, into, count);
        });
    if (located.readFailed) {
        return Settled::Failed;
    }
    const std::optional<std::uint32_t> rows = located.capacity;
    if (rows && layout::FileLength(*rows) != bytes) {
        const std::uint64_t whole = layout::FileLength(*rows);
        if (whole < bytes ? !file.SetLength(static_cast<std::int64_t>(whole))
                          : !FillUp(file, *rows, bytes)) {
            return Settled::Failed;
        }
    }
    if (!rows) {
        const std::vector<char> none;
        if (replacement == Replacement::Allowed) {
            // A new file that could not be written (a full disk) is not
            // written in place either: the old file stays as it is.
            return Replace(none, 0, NewFile::Fresh);
        }
        // Another process holds the file: written where it is, under the lock.
        // Nothing in it could be read as a row.
        if (!file.SetLength(0) || !WriteLog(file, wantedCapacity, none, 0, NewFile::Fresh)) {
            return Settled::Failed;
        }
        rowCapacity = wantedCapacity;
        rowsInUse = 0;
        newestRow = wantedCapacity;
        return Settled::Yes;
    }
    const std::uint32_t capacity = *rows;
    if (capacity <= kFullCheckRows || !LooksIntact(capacity, head)) {
        if (!Mend(capacity, head)) {
            return Settled::Failed;
        }
    }
    if (capacity != wantedCapacity && replacement == Replacement::Allowed) {
        std::vector<char> kept;
        std::uint64_t keep = 0;
        if (!ReadKeptRows(kept, keep)) {
            return Settled::Failed;
        }
        const Settled replaced = Replace(kept, keep, NewFile::Resized);
        return replaced == Settled::Failed ? Settled::NotReplaced : replaced;
    }
    return Settled::Yes;
}

// Whether the parts an opening of a large log reads are whole: the markers
// as a writer leaves them, with counters that fit the file, the header, the
// footer, the newest row and the next one.
bool InternalEventLog::LooksIntact(std::uint32_t capacity, const char* head) {
    layout::Counters c;
    if (!layout::TrustedMarkers(head, capacity, c) || !layout::HoldsHeader(head)) {
        return false;
    }
    const auto inUse = static_cast<std::uint32_t>(c.inUse);
    const auto newest = static_cast<std::uint32_t>(c.newest);
    char footer[layout::kFooter.size()];
    if (!ReadAt(file, layout::FileLength(capacity) - sizeof footer, footer, sizeof footer) ||
        !layout::IsFooter(footer)) {
        return false;
    }
    std::array<char, layout::kRowLength> row{};
    if (newest != 0 && (!ReadRows(newest, 1, row.data()) ||
                        !layout::RowIsExact(row.data(), inUse > 0 ? layout::RowRole::Newest
                                                                  : layout::RowRole::Older))) {
        return false;
    }
    const std::uint32_t next = layout::NextRow(capacity, newest);
    if (!ReadRows(next, 1, row.data()) || !layout::RowIsExact(row.data(), layout::RowRole::Older) ||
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
    std::vector<layout::RowLook> rows(capacity);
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
                rows[first + i - 1] = layout::LookAtRow(block.data() + i * layout::kRowLength);
            }
        }
    }
    const layout::Ring ring = layout::SettleRing(capacity, head, rows);
    const std::uint32_t newest = ring.newest;
    const std::uint32_t inUse = ring.inUse;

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
        const layout::RowLook& is = rows[r - 1];
        const bool highlight = r == newest && is.written;
        if (is.exact && is.highlighted == highlight) {
            continue;
        }
        if (!ReadRows(r, 1, row.data())) {
            return false;
        }
        layout::NormalizeRow(row.data(),
                             highlight ? layout::RowRole::Newest : layout::RowRole::Older);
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
// each whole. The new file has a name no other process can guess, is made
// only if no file has it, and is moved by its own handle: a file that another
// process put beside the log never takes its place, and no file this process
// did not make is deleted. Leaves the log's file closed. Replaced;
// NotReplaced when the new file could not be made or put in place; Failed
// when it could not be written. The old file stays unless replaced.
InternalEventLog::Settled InternalEventLog::Replace(const std::vector<char>& rows,
                                                    std::uint64_t keep, NewFile kind) {
    BinaryFile fresh;
    DllWString freshPath;
    for (int attempt = 0; attempt < 4 && !fresh.IsOpen(); ++attempt) {
        freshPath = ReplacementName(path);
        if (fresh.TryOpenPlain(freshPath, BinaryFile::Missing::Create, BinaryFile::Existing::Fail,
                               &way) != 0 &&
            *platform::_errno() != EEXIST) {
            break;
        }
    }
    bool built = fresh.IsOpen() && WriteLog(fresh, wantedCapacity, rows, keep, kind);
    const bool created = fresh.IsOpen();
    const bool written = built;
    if (built &&
        !MarkAsReplaced(file, kind == NewFile::Resized, rowsInUse, newestRow, rowCapacity)) {
        built = false;
    }
    // Windows replaces no file that is open, this log's own included.
    file.Close();
    // Windows lets no one rename the file while it is open here; a system
    // that moves it by the name it remembers is checked first, and what took
    // the name is left alone.
    const bool ownName = fresh.IsOpen() && fresh.IsNamed(freshPath);
    if (built && (!ownName || !fresh.MoveTo(path))) {
        built = false;
    }
    if (!built && ownName) {
        fresh.Delete();
    }
    return built ? Settled::Replaced : created && !written ? Settled::Failed : Settled::NotReplaced;
}

bool InternalEventLog::LogEvent(const AbsTime& time, std::uint32_t priority, const char* module,
                                std::uint32_t line, const char* description) noexcept {
    try {
        // The first event after the log was made shares the patience its
        // opening had.
        if (carryBudget) {
            carryBudget = false;
        } else {
            lockBudgetMs = kLockPatienceMs;
        }
        if (!IsOpen() && retryOpen && MayOpenAgainNow()) {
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
        const std::string_view when(text.data(), length);
        resizeMet = false;
        if (AppendRow(when, priority, module, line, description)) {
            return true;
        }
        if (!resizeMet) {
            return false;
        }
        OpenFile();
        return IsOpen() && AppendRow(when, priority, module, line, description);
    } catch (const std::exception&) {
        return false;
    }
}

// Under the lock, from the file's own counters: the old newest row loses its
// highlight, the new row goes in whole, then the counters.
bool InternalEventLog::AppendRow(std::string_view time, std::uint32_t priority, const char* module,
                                 std::uint32_t line, const char* description) {
    // No other process can replace or remove the file while this log holds
    // it open, so the lock alone makes it this log's for the step. Where the
    // host moves it or its folder all the same, the file is not the log at
    // the path any more: a row written there would be reported written and
    // be in no log that another process makes at the path meanwhile. The
    // next event opens what stands there then.
    // Where the file is: asked first, outside the lock, which then covers the
    // append's own calls alone (the answer takes the system several, and a
    // move can come at any moment, lock or no lock). Its names and length:
    // asked in one call under the lock.
    if (!file.StillNamed(path, &way)) {
        file.Close();
        retryOpen = true;
        return false;
    }
    if (!TakeLock()) {
        return false;
    }
    const LockHeld held(file);
    std::int64_t length = file.LengthWithOneName();
    if (length == -2) {
        file.Close();  // which lets the lock go
        retryOpen = true;
        return false;
    }
    // Counters that do not fit, or a file not as long as they say (cut short
    // while this log held it, say, where a row written past its end would be
    // lost with the rest), are settled with the file first.
    if (length < 0) {
        length = file.Seek(0, SEEK_END);
    }
    if (length < 0) {
        return false;
    }
    layout::Counters c;   // a file too short for its markers fits none
    bool marked = false;  // by another process's resize (MarkAsReplaced)
    if (static_cast<std::uint64_t>(length) >= layout::kMarkersLength) {
        char head[layout::kMarkersLength];
        if (!ReadAt(file, 0, head, sizeof head)) {
            return false;
        }
        c = layout::ParseMarkers(head);
        marked = layout::MarksReplacement(head);
    }
    if (!layout::Fits(c) || marked ||
        static_cast<std::uint64_t>(length) !=
            layout::FileLength(static_cast<std::uint64_t>(c.capacity))) {
        const Settled settled = Settle(Replacement::InPlaceOnly);
        if (settled == Settled::Resizing) {
            // The event goes to the new file, opened again at once.
            file.Close();
            retryOpen = true;
            resizeMet = true;
            return false;
        }
        if (settled != Settled::Yes) {
            return false;
        }
        c = {rowsInUse, newestRow, rowCapacity};
    }
    rowCapacity = static_cast<std::uint32_t>(c.capacity);
    rowsInUse = static_cast<std::uint32_t>(c.inUse);
    newestRow = static_cast<std::uint32_t>(c.newest);
    if (rowCapacity == 0) {
        return true;
    }

    const std::uint32_t nextNewest = layout::NextRow(rowCapacity, newestRow);
    const std::uint32_t nextInUse = rowsInUse < rowCapacity ? rowsInUse + 1 : rowsInUse;
    const layout::Markers markers = layout::MakeMarkers(nextInUse, nextNewest, rowCapacity);
    const std::array<char, layout::kRowLength> row =
        layout::MakeNewestRow(time, priority, module, line, description);

    // A write after a failed seek would land anywhere in the file. The row
    // that loses the highlight is read first: damage in it that the opening
    // did not read (a large log is read in part) is mended with it. When the
    // new row follows it, both go out in one write (the old one's bytes as
    // they were but for what is mended); a torn write leaves the old row
    // standing.
    bool rowWritten = false;
    if (newestRow != 0) {
        std::array<char, 2 * layout::kRowLength> rows{};
        char* old = rows.data();
        if (!ReadRows(newestRow, 1, old)) {
            return false;
        }
        const bool whole = layout::LookAtRow(old).exact;
        layout::NormalizeRow(old, layout::RowRole::Older);
        rowWritten = nextNewest == newestRow + 1;
        if (rowWritten) {
            std::memcpy(old + layout::kRowLength, row.data(), row.size());
        }
        const std::size_t count = rowWritten ? rows.size()
                                  : whole    ? layout::kRowPrefixLength
                                             : layout::kRowLength;
        if (!WriteAt(file, layout::RowOffset(newestRow), old, count)) {
            return false;
        }
    }
    if ((!rowWritten && !WriteAt(file, layout::RowOffset(nextNewest), row.data(), row.size())) ||
        !WriteMarkers(file, markers)) {
        return false;
    }
    newestRow = nextNewest;
    rowsInUse = nextInUse;
    return true;
}

}  // namespace qv::zel::osdep
