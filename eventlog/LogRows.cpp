#include "eventlog/LogRows.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "eventlog/ReadAhead.h"
#include "eventlog/Text.h"
#include "platform/CRuntime.h"
#include "platform/Thread.h"

namespace qv::eventlog {

namespace {

// A file that changed under every one of these examinations is given up.
constexpr int kExamineAttempts = 8;
// Rows read at a time in the ring's order, as many as an examination reads.
constexpr std::uint32_t kRowsPerBlock = layout::kExaminedRowsPerRead;

// Holds the source's lock for a step.
class SourceLock {
  public:
    explicit SourceLock(Source& locked) : source(locked), held(locked.Lock()) {}
    ~SourceLock() {
        if (held) {
            source.Unlock();
        }
    }
    SourceLock(const SourceLock&) = delete;
    SourceLock& operator=(const SourceLock&) = delete;
    bool Held() const { return held; }

  private:
    Source& source;
    bool held;
};

// Reads a log of `length` bytes and `capacity` rows as an opening leaves it:
// what lies beyond a log cut short is read as the opening fills it up.
bool ReadLog(Source& source, std::uint64_t length, std::uint32_t capacity, std::uint64_t at,
             char* into, std::size_t count) {
    const std::size_t held =
        at >= length ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(count, length - at));
    if (held != 0 && !source.ReadAt(at, into, held)) {
        return false;
    }
    layout::PutFillUp(capacity, at + held, into + held, count - held);
    return true;
}

bool ReadBlock(Source& source, std::uint64_t length, std::uint32_t capacity, std::uint64_t at,
               std::size_t count, Block& into) {
    SourceLock lock(source);
    into.bytes.resize(count);
    // A capacity of 0: the file's own bytes, with no fill-up.
    return (capacity == 0 ? source.ReadAt(at, into.bytes.data(), count)
                          : ReadLog(source, length, capacity, at, into.bytes.data(), count)) &&
           source.ReadAt(0, into.markers, sizeof into.markers);
}

// How many of the oldest rows of `ring` appends have overwritten that took
// the markers to `now`; more than the ring holds when the markers are not
// a writer's over the same capacity.
std::int64_t Overwritten(std::uint32_t capacity, const layout::Ring& ring, const char* now) {
    layout::Counters c;
    if (!layout::TrustedMarkers(now, capacity, c) || c.newest == 0) {
        return std::int64_t{capacity} + 1;
    }
    // Appends go to the rows after the newest: in a full ring, the oldest.
    const std::int64_t appended =
        layout::RowsOnFrom(capacity, ring.newest, static_cast<std::uint32_t>(c.newest));
    return ring.inUse == capacity ? appended : appended - (std::int64_t{capacity} - ring.inUse);
}

}  // namespace

bool FileSource::Lock() {
    if (file.LockShared(patience)) {
        return true;
    }
    patience = 0;
    return false;
}

bool FileSource::ReadAt(std::uint64_t at, char* into, std::size_t count) {
    if (at > 0x7FFFFFFF ||
        file.Seek(static_cast<std::int32_t>(at), SEEK_SET) != static_cast<std::int32_t>(at)) {
        return false;
    }
    for (std::size_t got = 0; got < count;) {
        const std::int32_t n = file.Read(into + got, count - got);
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

const char* Describe(Outcome outcome) {
    switch (outcome) {
        case Outcome::NoLog:
            return "no event log";
        case Outcome::ReadFailed:
            return "cannot be read";
        case Outcome::Changed:
            return "kept changing while it was read";
        case Outcome::Overrun:
            return "appended to faster than it could be read";
        default:
            return "cannot be read";
    }
}

bool OpenForReading(zel::osdep::BinaryFile& file, const zel::DllWString& path,
                    std::string& reason) {
    if (file.TryOpenForReading(path) == 0) {
        return true;
    }
    switch (*platform::_errno()) {
        case ENOENT:
            reason = "no such file";
            break;
        case EACCES:
            reason = "no regular file, or it may not be read";
            break;
        default:
            reason = std::string("cannot be opened: ") + platform::strerror(*platform::_errno());
            break;
    }
    return false;
}

bool OpenArgumentForReading(zel::osdep::BinaryFile& file, const std::string& argument,
                            std::FILE* err) {
    std::string reason;
    if (OpenForReading(file, PathOfArgument(argument), reason)) {
        return true;
    }
    std::fprintf(err, "qv-eventlog: %s: %s\n", Shown(argument).c_str(), reason.c_str());
    return false;
}

Outcome ExamineSource(Source& source, Examined& examined, const layout::SeeRows& seen) {
    for (int attempt = 0; attempt < kExamineAttempts; ++attempt) {
        if (attempt != 0) {
            platform::Sleep(static_cast<platform::DWORD>(10 * attempt));
        }
        const std::int64_t length = source.Length();
        if (length < 0) {
            return Outcome::ReadFailed;
        }
        // Each read under the lock, with the markers: without the lock, or
        // between two reads, an append shows in them, as a writer puts its
        // markers last. The rows are read in order, each block while the
        // last one is examined.
        bool changed = false;
        bool readable = true;
        std::string markers;
        {
            ReadAhead ahead([&](std::uint64_t at, std::size_t count, Block& into) {
                return ReadBlock(source, static_cast<std::uint64_t>(length), 0, at, count, into);
            });
            const auto read = [&](std::uint64_t at, std::size_t count) -> const char* {
                const Block* block = ahead.Get(at, count);
                if (block == nullptr) {
                    return nullptr;
                }
                const char* now = block->markers;
                if (markers.empty()) {
                    markers.assign(now, layout::kMarkersLength);
                }
                changed =
                    markers.compare(0, layout::kMarkersLength, now, layout::kMarkersLength) != 0 ||
                    (at == 0 && count >= layout::kMarkersLength &&
                     std::memcmp(block->bytes.data(), now, layout::kMarkersLength) != 0);
                if (changed) {
                    return nullptr;
                }
                if (at >= layout::kRowsOffset &&
                    at + 2 * std::uint64_t{count} <= static_cast<std::uint64_t>(length)) {
                    ahead.Foresee(at + count, count);
                }
                return block->bytes.data();
            };
            examined.exam =
                layout::ExamineFile(static_cast<std::uint64_t>(length), read, readable, seen);
        }  // the reading ahead ends before the source is asked again
        if (readable && source.Length() != length) {
            changed = true;
        }
        if (changed) {
            continue;
        }
        if (!readable) {
            return Outcome::ReadFailed;
        }
        if (!examined.exam.isLog) {
            return Outcome::NoLog;
        }
        examined.markers = markers;
        examined.order =
            layout::RowsInTimeOrder(examined.exam.capacity, examined.exam.ring, examined.exam.rows);
        return Outcome::Done;
    }
    return Outcome::Changed;
}

Outcome WalkRing(Source& source, std::uint64_t length, std::uint32_t capacity,
                 const layout::Ring& ring, std::string_view markers, std::uint32_t from,
                 const RowVisit& visit, bool& moved) {
    moved = false;
    if (from >= ring.inUse) {
        return Outcome::Done;
    }
    // Each block read while the last one is shown.
    ReadAhead ahead([&](std::uint64_t at, std::size_t count, Block& into) {
        return ReadBlock(source, length, capacity, at, count, into);
    });
    const auto blockAt = [&](std::uint32_t p, std::uint32_t& first) {
        first = layout::RowAt(capacity, ring, p);
        return std::min({kRowsPerBlock, ring.inUse - p, capacity - first + 1});
    };
    for (std::uint32_t p = from; p < ring.inUse;) {
        std::uint32_t first = 0;
        const std::uint32_t count = blockAt(p, first);
        const Block* block =
            ahead.Get(layout::RowOffset(first), std::size_t{count} * layout::kRowLength);
        if (block == nullptr) {
            return Outcome::ReadFailed;
        }
        if (p + count < ring.inUse) {
            std::uint32_t nextFirst = 0;
            const std::uint32_t nextCount = blockAt(p + count, nextFirst);
            ahead.Foresee(layout::RowOffset(nextFirst),
                          std::size_t{nextCount} * layout::kRowLength);
        }
        if (markers.compare(0, layout::kMarkersLength, block->markers, layout::kMarkersLength) !=
            0) {
            moved = true;
            if (Overwritten(capacity, ring, block->markers) > p) {
                return Outcome::Overrun;
            }
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const char* row = block->bytes.data() + std::size_t{i} * layout::kRowLength;
            const layout::RowLook look = layout::LookAtRow(row);
            if (!visit(row, first + i, look)) {
                return Outcome::OutputFailed;
            }
        }
        p += count;
    }
    return Outcome::Done;
}

std::optional<layout::Ring> SoundRing(Source& source, std::uint64_t length, std::string& markers,
                                      bool& damaged, Outcome& failure) {
    damaged = false;
    failure = Outcome::Done;
    const std::optional<std::uint32_t> located = layout::CapacityOfLength(length);
    if (!located || *located == 0) {
        return std::nullopt;
    }
    const std::uint32_t capacity = *located;
    char head[layout::kRowsOffset];
    layout::Ring ring;
    {
        SourceLock lock(source);
        if (!source.ReadAt(0, head, sizeof head)) {
            failure = Outcome::ReadFailed;
            return std::nullopt;
        }
        layout::Counters c;
        if (!layout::TrustedMarkers(head, capacity, c) || c.inUse == 0 ||
            !layout::HoldsHeader(head)) {
            return std::nullopt;
        }
        ring = {static_cast<std::uint32_t>(c.inUse), static_cast<std::uint32_t>(c.newest)};
        char row[layout::kRowLength];
        if (!source.ReadAt(layout::RowOffset(ring.newest), row, sizeof row)) {
            failure = Outcome::ReadFailed;
            return std::nullopt;
        }
        if (!layout::LookAtRow(row).written) {
            return std::nullopt;
        }
    }
    markers.assign(head, layout::kMarkersLength);
    // An opening takes the markers' newest row when it holds an event,
    // unless the row after it is the one highlighted alone; and a ring not
    // full as long as no row after the newest holds one.
    const std::uint32_t next = layout::NextRow(capacity, ring.newest);
    const std::uint32_t last = ring.inUse == capacity ? next : capacity;
    std::vector<char> block(std::size_t{std::min(capacity, kRowsPerBlock)} * layout::kRowLength);
    for (std::uint32_t first = next; first <= last && first != ring.newest;) {
        const std::uint32_t count = std::min(kRowsPerBlock, last - first + 1);
        char now[layout::kMarkersLength];
        {
            SourceLock lock(source);
            if (!source.ReadAt(layout::RowOffset(first), block.data(),
                               std::size_t{count} * layout::kRowLength) ||
                !source.ReadAt(0, now, sizeof now)) {
                failure = Outcome::ReadFailed;
                return std::nullopt;
            }
        }
        if (markers.compare(0, sizeof now, now, sizeof now) != 0) {
            return std::nullopt;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const layout::RowLook look =
                layout::LookAtRow(block.data() + std::size_t{i} * layout::kRowLength);
            if (look.highlighted || (ring.inUse != capacity && look.written)) {
                return std::nullopt;
            }
            damaged = damaged || !look.exact;
        }
        first += count;
    }
    return ring;
}

}  // namespace qv::eventlog
