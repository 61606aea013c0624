#include "eventlog/Follow.h"

#include <algorithm>
#include <cstring>

#include "eventlog/Text.h"
#include "platform/Thread.h"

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

// The counters of markers a writer left, when they are such over `capacity`.
bool WholeMarkers(const char* markers, std::uint32_t capacity, layout::Counters& c) {
    c = layout::ParseMarkers(markers);
    return layout::Fits(c) && c.capacity == capacity && c.newest != 0 &&
           std::memcmp(markers,
                       layout::MakeMarkers(static_cast<std::uint32_t>(c.inUse),
                                           static_cast<std::uint32_t>(c.newest), capacity)
                           .data(),
                       layout::kMarkersLength) == 0;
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

void Follower::SayLost(const std::string& what) {
    std::fprintf(errors, "qv-eventlog: %s: %s overwritten before they could be read\n",
                 shown.c_str(), what.c_str());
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
    std::string reason;
    if (!OpenForReading(held, path, reason)) {
        std::fprintf(errors, "qv-eventlog: %s: %s\n", shown.c_str(), reason.c_str());
        return 2;
    }
    byName = held.IsNamed(path);
    FileSource source(held);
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

bool Follower::Resync() {
    FileSource source(held);
    Examined examined;
    // The rows that hold what the last row printed held, by their number.
    std::vector<std::uint32_t> matches;
    const Outcome outcome = ExamineSource(
        source, examined, [&](std::uint32_t first, std::uint32_t count, const char* rows) {
            if (newestRow == 0) {
                return;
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
                const std::uint32_t p = PositionOf(exam.capacity, exam.ring, r) + 1;
                if (p <= exam.ring.inUse && (!found || p > from)) {
                    from = p;
                    found = true;
                }
            }
        }
        if (!found && exam.ring.inUse == exam.capacity && exam.capacity != 0) {
            SayLost("some rows may have been");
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

bool Follower::PrintAppended(const layout::Ring& now, const std::string& nowMarkers,
                             std::uint32_t from) {
    FileSource source(held, kLookPatienceMs);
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
        return Resync();
    }
    markers = nowMarkers;
    ring = now;
    RememberNewest(source);
    return true;
}

bool Follower::Look() {
    if (!held.IsOpen() || (byName ? !held.IsNamed(path) : held.Links() == 0)) {
        // Replaced or removed: what stands at the path now, when anything does.
        zel::osdep::BinaryFile fresh;
        std::string reason;
        if (!OpenForReading(fresh, path, reason)) {
            return true;
        }
        held.Swap(fresh);
        byName = held.IsNamed(path);
        return Resync();
    }
    FileSource source(held, kLookPatienceMs);
    char now[layout::kMarkersLength];
    char row[layout::kRowLength];
    std::int64_t nowLength = -1;
    bool read = false;
    {
        const bool locked = source.Lock();
        nowLength = source.Length();
        read = nowLength >= 0 && source.ReadAt(0, now, sizeof now) &&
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
        markers.size() == sizeof now && std::memcmp(now, markers.data(), sizeof now) == 0;
    if (static_cast<std::uint64_t>(nowLength) == length && sameMarkers && sameRow) {
        return true;
    }
    layout::Counters c;
    if (!sound || static_cast<std::uint64_t>(nowLength) != length || markers.empty() ||
        !WholeMarkers(now, capacity, c)) {
        return Resync();
    }
    const layout::Ring next{static_cast<std::uint32_t>(c.inUse),
                            static_cast<std::uint32_t>(c.newest)};
    // Appends since went to the rows after the newest. The newest row read
    // as it was tells that fewer than the ring holds went on.
    const std::uint32_t since =
        static_cast<std::uint32_t>((c.newest - std::int64_t{ring.newest} + capacity) % capacity);
    bool round = !sameRow;
    if (newestRow == 0) {
        if (ring.inUse != 0) {
            return Resync();  // its newest row could not be read
        }
        round = next.inUse == capacity;
    }
    if (round) {
        // Every row still there is new, and a whole ring or more was
        // written: as many rows more than a ring as the newest row moved,
        // or maybe whole rings more.
        SayLost(since == 1   ? std::string("at least 1 row was")
                : since != 0 ? "at least " + std::to_string(since) + " rows were"
                             : std::string("some rows may have been"));
        return PrintAppended(next, std::string(now, sizeof now), 0);
    }
    const std::uint32_t appended = newestRow == 0 ? next.inUse - ring.inUse : since;
    return PrintAppended(next, std::string(now, sizeof now),
                         appended >= next.inUse ? 0 : next.inUse - appended);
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
