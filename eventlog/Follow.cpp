#include "eventlog/Follow.h"

#include <algorithm>
#include <cstring>

#include "eventlog/Text.h"
#include "platform/File.h"
#include "platform/Thread.h"
#include "qv/zel/osdep/Handle.h"

namespace qv::eventlog {

namespace {

// How often the file is looked at, and how long a look waits for the lock
// before it reads without it.
constexpr std::uint32_t kPollMs = 50;
constexpr std::uint32_t kLookPatienceMs = 20;

constexpr std::size_t kBodyLength = layout::kRowLength - layout::kRowPrefixLength;

std::string_view Body(const char* row) {
    return std::string_view(row + layout::kRowPrefixLength, kBodyLength);
}

PrintOptions Unmarked(PrintOptions options) {
    options.marks = false;
    return options;
}

// The identity of the file at `path` (links followed, as the reader opens
// it); false when it cannot be asked.
bool IdentityOf(const zel::DllWString& path, Follower::Identity& identity) {
    const zel::osdep::Handle handle(platform::CreateFileW(
        path.Text(), platform::FILE_READ_ATTRIBUTES,
        platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE | platform::FILE_SHARE_DELETE,
        nullptr, platform::OPEN_EXISTING, platform::FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.IsOpen()) {
        return false;
    }
    platform::BY_HANDLE_FILE_INFORMATION info{};
    const bool known = platform::GetFileInformationByHandle(handle.Get(), &info) != 0;
    identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return known;
}

}  // namespace

Follower::Follower(const std::string& file, const PrintOptions& printOptions, std::FILE* out,
                   std::FILE* err)
    : shown(Shown(file)),
      path(PathOfArgument(file)),
      options(Unmarked(printOptions)),
      output(out),
      errors(err),
      printer(options, output) {}

void Follower::SayLost(std::uint32_t atLeast) {
    const std::string what =
        atLeast == 0 ? std::string("some rows may have been overwritten before they could be read")
        : atLeast == 1 ? std::string("at least 1 row was overwritten before it could be read")
                       : "at least " + std::to_string(atLeast) +
                             " rows were overwritten before they could be read";
    std::fprintf(errors, "qv-eventlog: %s: %s\n", shown.c_str(), what.c_str());
    std::fflush(errors);
}

void Follower::RememberNewest(Source& source) {
    newestRow = 0;
    newestBody.clear();
    if (ring.inUse == 0 || capacity == 0) {
        return;
    }
    char row[layout::kRowLength];
    if (source.ReadAt(layout::RowOffset(ring.newest), row, sizeof row) &&
        layout::LookAtRow(row).written) {
        newestRow = ring.newest;
        newestBody.assign(Body(row));
    }
}

int Follower::Start() {
    zel::osdep::BinaryFile file;
    std::string reason;
    if (!OpenForReading(file, path, reason)) {
        std::fprintf(errors, "qv-eventlog: %s: %s\n", shown.c_str(), reason.c_str());
        return 2;
    }
    if (!IdentityOf(path, identity)) {
        identity = {};
    }
    FileSource source(file);
    TextWidths widths;
    Examined examined;
    const Outcome outcome = ExamineSource(
        source, examined, [&](std::uint32_t first, std::uint32_t count, const char* rows) {
            widths.See(first, count, rows);
        });
    if (outcome != Outcome::Done) {
        std::fprintf(errors, "qv-eventlog: %s: %s\n", shown.c_str(), Describe(outcome));
        return 2;
    }
    if (!examined.exam.findings.empty()) {
        WarnDamaged(shown, errors);
    }
    const std::uint32_t from = FirstPrinted(examined, options.last);
    const std::size_t shownRows = !options.last || *options.last >= examined.order.size()
                                      ? examined.order.size()
                                      : static_cast<std::size_t>(*options.last);
    printer.widths = widths.Widest(examined.order, examined.order.size() - shownRows);
    const Outcome printed = PrintExamined(source, examined, from, printer);
    if (printed == Outcome::OutputFailed || !output.Flush()) {
        return 2;
    }
    if (printed != Outcome::Done) {
        std::fprintf(errors, "qv-eventlog: %s: %s\n", shown.c_str(), Describe(printed));
        return 2;
    }
    length = examined.exam.length;
    markers = examined.markers;
    capacity = examined.exam.capacity;
    ring = examined.exam.ring;
    sound = examined.exam.findings.empty();
    RememberNewest(source);
    return 0;
}

bool Follower::Resync(zel::osdep::BinaryFile& file, std::uint32_t lost) {
    FileSource source(file);
    Examined examined;
    // The rows that hold what the last row printed held, by their number.
    std::vector<std::uint32_t> matches;
    const Outcome outcome = ExamineSource(
        source, examined, [&](std::uint32_t first, std::uint32_t count, const char* rows) {
            if (newestRow == 0) {
                return;
            }
            if (first == 1) {
                matches.clear();  // an examination begun again
            }
            for (std::uint32_t i = 0; i < count; ++i) {
                if (Body(rows + std::size_t{i} * layout::kRowLength) == newestBody) {
                    matches.push_back(first + i);
                }
            }
        });
    if (outcome == Outcome::NoLog) {
        // Looked at again when it changes.
        length = static_cast<std::uint64_t>(std::max<std::int64_t>(source.Length(), 0));
        char head[layout::kMarkersLength] = {};
        markers =
            source.ReadAt(0, head, sizeof head) ? std::string(head, sizeof head) : std::string();
        sound = false;
        return true;
    }
    if (outcome != Outcome::Done) {
        markers.clear();  // looked at again on the next round
        return true;
    }
    const layout::Examination& exam = examined.exam;
    std::uint32_t from = 0;
    if (newestRow != 0) {
        // The last printed row where it stands latest in the ring's order.
        bool found = false;
        for (std::uint32_t r : matches) {
            if (exam.rows[r - 1].written) {
                const std::uint32_t p = layout::PositionOf(exam.capacity, exam.ring, r) + 1;
                if (p <= exam.ring.inUse && (!found || p > from)) {
                    from = p;
                    found = true;
                }
            }
        }
        if (!found && exam.ring.inUse == exam.capacity && exam.capacity != 0) {
            SayLost(lost);
        }
    }
    if (!exam.findings.empty()) {
        WarnDamaged(shown, errors);
    }
    const Outcome printed = PrintExamined(source, examined, from, printer);
    if (printed == Outcome::OutputFailed || !output.Flush()) {
        return false;
    }
    length = exam.length;
    markers = printed == Outcome::Done ? examined.markers : std::string();
    capacity = exam.capacity;
    ring = exam.ring;
    sound = exam.findings.empty();
    RememberNewest(source);
    return true;
}

bool Follower::PrintAppended(zel::osdep::BinaryFile& file, const layout::Ring& now,
                             const std::string& nowMarkers, std::uint32_t from) {
    FileSource source(file, kLookPatienceMs);
    bool moved = false;
    std::uint32_t lastRow = 0;
    std::string lastBody;
    const Outcome walked = WalkRing(
        source, length, capacity, now, nowMarkers, from,
        [&](const char* row, std::uint32_t r, const layout::RowLook& look) {
            if (!look.written) {
                return true;
            }
            lastRow = r;
            lastBody.assign(Body(row));
            return printer.Print(row, r, false);
        },
        moved);
    if (walked == Outcome::OutputFailed || !output.Flush()) {
        return false;
    }
    if (walked != Outcome::Done) {
        // Overwritten while they were read: the file is read anew after the
        // last row printed.
        if (lastRow != 0) {
            newestRow = lastRow;
            newestBody = lastBody;
        }
        return Resync(file, 0);
    }
    markers = nowMarkers;
    ring = now;
    RememberNewest(source);
    return true;
}

bool Follower::Look() {
    zel::osdep::BinaryFile file;
    std::string reason;
    Identity now{};
    if (!OpenForReading(file, path, reason) || !IdentityOf(path, now)) {
        return true;  // being replaced, or removed: looked at again on the next round
    }
    if (!(now == identity)) {
        identity = now;
        return Resync(file, 0);
    }
    FileSource source(file, kLookPatienceMs);
    char head[layout::kMarkersLength];
    char row[layout::kRowLength];
    std::int64_t nowLength = -1;
    bool read = false;
    {
        const bool locked = source.Lock();
        nowLength = source.Length();
        read = nowLength >= 0 && source.ReadAt(0, head, sizeof head) &&
               (newestRow == 0 || source.ReadAt(layout::RowOffset(newestRow), row, sizeof row));
        if (locked) {
            source.Unlock();
        }
    }
    if (!read) {
        return true;  // being written or cut: looked at again on the next round
    }
    const bool sameRow = newestRow == 0 || Body(row) == newestBody;
    const bool sameMarkers =
        markers.size() == sizeof head && std::memcmp(head, markers.data(), sizeof head) == 0;
    if (static_cast<std::uint64_t>(nowLength) == length && sameMarkers && sameRow) {
        return true;
    }
    layout::Counters c;
    if (!sound || static_cast<std::uint64_t>(nowLength) != length || markers.empty() ||
        !layout::TrustedMarkers(head, capacity, c) || c.newest == 0) {
        return Resync(file, 0);
    }
    const layout::Ring next{static_cast<std::uint32_t>(c.inUse),
                            static_cast<std::uint32_t>(c.newest)};
    // Appends since went to the rows after the newest. The newest row read
    // as it was tells that fewer than the ring holds went on.
    const std::uint32_t since =
        layout::RowsOnFrom(capacity, ring.newest, static_cast<std::uint32_t>(c.newest));
    if (!sameRow) {
        // A whole ring or more was written, or another file of the same
        // size took its place: the last row printed is looked for in the
        // file, and when it is gone, as many rows more than a ring as the
        // newest row moved were lost, or maybe whole rings more.
        return Resync(file, since);
    }
    if (newestRow == 0) {
        if (ring.inUse != 0) {
            return Resync(file, 0);  // its newest row could not be read
        }
        // From an empty ring: every row is new; a full one may have gone round.
        if (next.inUse == capacity) {
            SayLost(since);
        }
        return PrintAppended(file, next, std::string(head, sizeof head), 0);
    }
    return PrintAppended(file, next, std::string(head, sizeof head),
                         since >= next.inUse ? 0 : next.inUse - since);
}

int Follower::Run() {
    if (const int status = Start(); status != 0) {
        return status;
    }
    for (;;) {
        platform::Sleep(kPollMs);
        if (!Look()) {
            return 2;
        }
    }
}

}  // namespace qv::eventlog
