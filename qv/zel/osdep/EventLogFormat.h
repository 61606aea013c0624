// The bytes of the internal event log file: an HTML page that is also a ring
// of fixed-size rows, with the ring's counters in three comment lines at its
// start. Every row has the same length, so an event rewrites one row in place
// and the file never grows.
//
//   offset 0     marker 1: rows in use
//   offset 18    marker 2: the newest row (1-based, 0 for none)
//   offset 36    marker 3: the row capacity R
//   offset 54    the header
//   offset 618   rows 1 to R
//   offset 618 + 685 R   the footer; 643 + 685 R bytes in all
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::zel::osdep::eventlog {

constexpr std::uint32_t kMaxRowCapacity = 99999;

// ---- markers ----

constexpr std::size_t kMarkerLength = 18;
constexpr std::size_t kMarkerCount = 3;
// The number field: 10 bytes from offset 4, digits left-aligned, spaces behind.
constexpr std::size_t kMarkerDigitsOffset = 4;
constexpr std::size_t kMarkerDigitsLength = 10;
constexpr std::string_view kBlankMarker = "<!--          -->\n";
static_assert(kBlankMarker.size() == kMarkerLength);
constexpr std::size_t kMarkersLength = kMarkerLength * kMarkerCount;

// ---- header ----

constexpr std::size_t kHeaderOffset = kMarkersLength;

// The six lines, each with its own length.
constexpr std::string_view kHeaderLines[] = {
    "<html>\n",
    "<head><meta name=\"GENERATOR\" content=\"QV Internal Event Log for Tarnvel\">"
    "<title>Internal Event Log </title></head>\n",
    "<body>\n",
    "<a href=\"#X\"><font color=\"#912B65\"><center><b>Click here to view the most recent "
    "Internal Event.</b></center></font></a>\n",
    "<table border>\n",
    "<tr bgcolor=\"#006696\" align=center><td><font color=\"#FFFFFF\"><b>Time</b></font></td>"
    "<td><font color=\"#FFFFFF\"><b>Priority</b></font></td><td><font color=\"#FFFFFF\">"
    "<b>Module</b></font></td><td><font color=\"#FFFFFF\"><b>Line</b></font></td><td>"
    "<font color=\"#FFFFFF\"><b>Description</b></font></td></tr>\n",
};
static_assert(kHeaderLines[0].size() == 7 && kHeaderLines[1].size() == 115 &&
              kHeaderLines[2].size() == 7 && kHeaderLines[3].size() == 121 &&
              kHeaderLines[4].size() == 15 && kHeaderLines[5].size() == 299);

constexpr std::size_t kHeaderLength = 564;

namespace detail {

constexpr std::array<char, kHeaderLength> MakeHeader() {
    std::array<char, kHeaderLength> header{};
    std::size_t at = 0;
    for (std::string_view line : kHeaderLines) {
        for (char c : line) {
            header[at++] = c;
        }
    }
    return header;
}

constexpr std::size_t HeaderLinesLength() {
    std::size_t length = 0;
    for (std::string_view line : kHeaderLines) {
        length += line.size();
    }
    return length;
}

}  // namespace detail

static_assert(detail::HeaderLinesLength() == kHeaderLength);
constexpr std::array<char, kHeaderLength> kHeader = detail::MakeHeader();

// ---- rows ----

constexpr std::size_t kRowsOffset = kHeaderOffset + kHeaderLength;
static_assert(kRowsOffset == 618);
constexpr std::size_t kRowLength = 685;

// The fixed texts and cells of a row, in order; a blank row has every cell
// filled with spaces.
constexpr std::string_view kRowOpen = "<tr bgcolor=\"#FFFFFF\"><td>";
constexpr std::string_view kCenteredCell = "</td><td align=center>";
constexpr std::string_view kNextCell = "</td><td>";
constexpr std::string_view kRowClose = "</td></tr>\n";
static_assert(kRowOpen.size() == 26 && kCenteredCell.size() == 22 && kNextCell.size() == 9 &&
              kRowClose.size() == 11);

struct Cell {
    std::size_t offset;  // within the row
    std::size_t length;
};

// The time cell's first 16 bytes belong to the row prefix.
constexpr Cell kTimeCell = {26, 64};
constexpr Cell kPriorityCell = {112, 6};
constexpr Cell kModuleCell = {127, 255};
constexpr Cell kLineCell = {404, 6};
constexpr Cell kDescriptionCell = {419, 255};
constexpr std::size_t kRowCloseOffset = 674;

// The first 42 bytes of a written row. The newest row is gold and carries the
// anchor that the header's link jumps to.
constexpr std::size_t kRowPrefixLength = 42;
constexpr std::string_view kNewestRowPrefix = "<tr bgcolor=\"#FFD700\"><td><a name=\"X\"></a>";
constexpr std::string_view kOrdinaryRowPrefix = "<tr bgcolor=\"#FFFFFF\"><td>                ";
static_assert(kNewestRowPrefix.size() == kRowPrefixLength &&
              kOrdinaryRowPrefix.size() == kRowPrefixLength);

// Where the texts of a written row go, and how long they may be.
constexpr Cell kTimeText = {kRowPrefixLength, 48};
static_assert(kTimeText.offset + kTimeText.length == kTimeCell.offset + kTimeCell.length);

namespace detail {

constexpr std::array<char, kRowLength> MakeBlankRow() {
    std::array<char, kRowLength> row{};
    std::size_t at = 0;
    const auto put = [&](std::string_view text) {
        for (char c : text) {
            row[at++] = c;
        }
    };
    const auto blanks = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            row[at++] = ' ';
        }
    };
    put(kRowOpen);
    blanks(kTimeCell.length);
    put(kCenteredCell);
    blanks(kPriorityCell.length);
    put(kNextCell);
    blanks(kModuleCell.length);
    put(kCenteredCell);
    blanks(kLineCell.length);
    put(kNextCell);
    blanks(kDescriptionCell.length);
    put(kRowClose);
    return row;
}

}  // namespace detail

constexpr std::array<char, kRowLength> kBlankRow = detail::MakeBlankRow();

// The cell layout above adds up to the row.
static_assert(kTimeCell.offset == kRowOpen.size());
static_assert(kPriorityCell.offset == kTimeCell.offset + kTimeCell.length + kCenteredCell.size());
static_assert(kModuleCell.offset == kPriorityCell.offset + kPriorityCell.length + kNextCell.size());
static_assert(kLineCell.offset == kModuleCell.offset + kModuleCell.length + kCenteredCell.size());
static_assert(kDescriptionCell.offset == kLineCell.offset + kLineCell.length + kNextCell.size());
static_assert(kRowCloseOffset == kDescriptionCell.offset + kDescriptionCell.length);
static_assert(kRowCloseOffset + kRowClose.size() == kRowLength);

// ---- footer ----

constexpr std::string_view kFooter = "</table>\n</body>\n</html>\n";
static_assert(kFooter.size() == 25);

// ---- the whole file ----

constexpr std::uint64_t FileLength(std::uint64_t rowCapacity) {
    return kRowsOffset + kRowLength * rowCapacity + kFooter.size();
}
static_assert(FileLength(0) == 643 && FileLength(1000) == 685643);

// File offset of row r (1-based).
constexpr std::uint64_t RowOffset(std::uint64_t row) {
    return kRowsOffset + kRowLength * (row - 1);
}
static_assert(RowOffset(1) == 618 && RowOffset(2) == 685 * 2 - 67);

// ---- reading and writing the parts ----

// The three markers. They go out in one write, so that no stop leaves them
// half old, half new.
using Markers = std::array<char, kMarkersLength>;

// Each marker holds its value's decimal digits from byte 4 of a blank marker.
Markers MakeMarkers(std::uint32_t inUse, std::uint32_t newest, std::uint32_t capacity);

// The markers a resize leaves on the old file while it puts the new one in
// its place: MakeMarkers' with the capacity's digits one byte further on, the
// same numbers to every reader, in a form no append or opening leaves.
Markers MakeReplacedMarkers(std::uint32_t inUse, std::uint32_t newest, std::uint32_t capacity);
// Whether `head` (at least kMarkersLength bytes) holds markers of that form.
bool MarksReplacement(const char* head);

// The counters the markers hold, as they are read: they may not fit a ring.
struct Counters {
    std::int64_t inUse = 0;
    std::int64_t newest = 0;
    std::int64_t capacity = 0;
};

// The numbers of the markers' fields in `head` (the file's first
// kMarkersLength bytes), each read as the C runtime's atoi reads text:
// leading blanks skipped, an optional sign, digits up to the first other byte
// (no digits give 0), within the field's 10 bytes or up to a NUL. Values
// beyond 32 bits come back unclipped within 64 bits, so that they are told
// from a counter.
Counters ParseMarkers(const char* head);

// Counters a ring of their capacity can have: rows 1 to rows-in-use hold the
// events until the ring is full, and the newest row is the last of them.
bool Fits(const Counters& c);

// Whether the markers in `head` (the file's first kMarkersLength bytes) can
// be trusted: their counters, in `c`, fit a ring of `capacity` rows, and the
// bytes are those a writer writes for them.
bool TrustedMarkers(const char* head, std::uint32_t capacity, Counters& c);

// The capacity of a file of `length` bytes, when that is a log's length.
std::optional<std::uint32_t> CapacityOfLength(std::uint64_t length);

// The capacity the markers in `head` (the file's first kRowsOffset bytes)
// name, when a file of `length` bytes holds all of its rows, or holds the
// header whole: bytes lost or added at the end leave the rows where they
// stand, and a log cut short keeps the rows it still has.
std::optional<std::uint32_t> CapacityOfRows(std::uint64_t length, const char* head);

// Reads `count` bytes of the file from offset `at` into `into`; false when
// they cannot be read.
using ReadFileBytes = std::function<bool(std::uint64_t at, char* into, std::size_t count)>;

struct Located {
    bool readFailed = false;                // a read the location needed failed
    std::optional<std::uint32_t> capacity;  // none: the file's rows cannot be found
};

// The capacity of the rows of a file of `length` bytes whose first
// kRowsOffset bytes are `head` (null for a file shorter than that). A length
// and markers that agree give it; a log cut short at the length of a smaller
// one is told apart by its footer. Where the length is no log's, the file
// shows it: a footer after the last row that stands, else the markers' when
// no row stands beyond it, else the last row that stands; so that a file cut
// back or filled up to it loses no row that can be read. Reads what it looks
// at through `read`, in blocks.
Located LocateRows(std::uint64_t length, const char* head, const ReadFileBytes& read);

// Whether `head` (the file's first kRowsOffset bytes) holds the header.
bool HoldsHeader(const char* head);

// Whether `tail` (the file's last kFooter.size() bytes) is the footer.
bool IsFooter(const char* tail);

// What a row of the file is.
struct RowLook {
    bool written = false;      // it holds an event: a text in a cell
    bool highlighted = false;  // a written row with the newest row's prefix
    bool exact = false;        // its prefix and fixed texts are whole
    bool standing = false;     // at least half of its prefix and fixed texts are whole
};

RowLook LookAtRow(const char* row);

// Which prefix a written row must have: the newest row's, or an older one's.
enum class RowRole { Older, Newest };

// Whether the row stands as a writer leaves it in that role.
bool RowIsExact(const char* row, RowRole role);

// Makes the row stand as it must: its texts kept, its fixed parts whole, the
// highlight only on the newest row, and a row without texts blank.
void NormalizeRow(char* row, RowRole role);

// The newest row of an event. The time, module and description are escaped
// for HTML, so that a message cannot put markup into the page, each escaped
// character in whole or not at all; the priority and line go in as decimal
// digits. What does not fit its cell is cut.
std::array<char, kRowLength> MakeNewestRow(std::string_view time, std::uint32_t priority,
                                           std::string_view module, std::uint32_t line,
                                           std::string_view description);

// ---- reading a file ----

// The texts of a written row's cells as they stand in it (escaped), without
// the spaces that fill up each cell; texts that end in spaces lose them.
struct RowTexts {
    std::string_view time;
    std::string_view priority;
    std::string_view module;
    std::string_view line;
    std::string_view description;
};

RowTexts TextsOfRow(const char* row);

// The length of the escape MakeNewestRow puts in that `text` starts with,
// with the character it stands for in `plain`; 0 when it starts with none.
std::size_t EscapeAt(std::string_view text, char& plain);

// Appends `cell` to `out` with the escapes MakeNewestRow puts in undone. An
// '&' that starts no such escape stays as it is.
void AppendUnescaped(std::string_view cell, std::string& out);

// The counters an opening settles a file's rows on.
struct Ring {
    std::uint32_t inUse = 0;
    std::uint32_t newest = 0;
};

// The ring's arithmetic, for a capacity above 0. Rows 1 to capacity go round:
// an append writes the row after the newest, which in a full ring is the
// oldest.

// The row after `row`: after the last row, and after none (0), row 1.
constexpr std::uint32_t NextRow(std::uint32_t capacity, std::uint32_t row) {
    return row % capacity + 1;
}

// How many rows on from row `from` row `to` lies, 0 to capacity - 1: the
// appends that took the newest row from one to the other within a round.
constexpr std::uint32_t RowsOnFrom(std::uint32_t capacity, std::uint32_t from, std::uint32_t to) {
    return static_cast<std::uint32_t>((std::uint64_t{to} + capacity - from) % capacity);
}

// The row at `position` of the ring's events, oldest first (0).
constexpr std::uint32_t RowAt(std::uint32_t capacity, const Ring& ring, std::uint32_t position) {
    return static_cast<std::uint32_t>(
        (std::uint64_t{ring.newest} + capacity - ring.inUse + position) % capacity + 1);
}

// The position of `row` among the ring's events, oldest first (0).
constexpr std::uint32_t PositionOf(std::uint32_t capacity, const Ring& ring, std::uint32_t row) {
    return RowsOnFrom(capacity, RowAt(capacity, ring, 0), row);
}

// From the markers as they stand in `head` (the file's first kMarkersLength
// bytes) and the looks of rows 1 to capacity: the newest row is the
// highlighted one where an append put it, else the one the markers name,
// else a highlighted one, else the last of the rows written from row 1 on;
// the ring is full when a written row follows it, or when whole markers (as a
// writer leaves them) say so: damaged ones are not believed, the rows are
// counted. Markers exactly those of the empty ring a resize leaves, over no
// written row, settle on that ring.
Ring SettleRing(std::uint32_t capacity, const char* head, const std::vector<RowLook>& rows);

// In time order, oldest first, the rows of a settled ring that hold an
// event: those a ring of its counters has in use and that are written.
std::vector<std::uint32_t> RowsInTimeOrder(std::uint32_t capacity, const Ring& ring,
                                           const std::vector<RowLook>& rows);

// What an examination of a file's bytes finds wrong, as an opening would
// put it right.
enum class Damage {
    Length,         // bytes lost or added after the rows the markers name
    Markers,        // not the counters of the rows, or not as a writer writes them
    Header,         // not the header
    RowFixedParts,  // rows whose prefix or fixed texts are damaged, texts readable
    RowUnreadable,  // rows with texts whose fixed parts are mostly gone: blanked
    Highlight,      // the highlight on a row that is not the newest, or missing
    Footer,         // not the footer
};

struct Finding {
    Damage what = Damage::Length;
    std::uint32_t firstRow = 0;  // the rows concerned, for the row findings
    std::uint32_t lastRow = 0;
};

struct Examination {
    // Whether the file is an event log at all: its rows can be located and
    // its header, its footer or one of its rows stands.
    bool isLog = false;
    std::uint64_t length = 0;
    std::uint32_t capacity = 0;
    Counters found;                 // the markers as read
    Ring ring;                      // the counters as an opening settles them
    std::vector<RowLook> rows;      // rows 1 to capacity
    std::vector<Finding> findings;  // empty for a well-formed log
};

// Examines a file of `length` bytes whose first bytes are `bytes` (all of
// them, or at least FileLength(kMaxRowCapacity) of a longer file). Reads
// nothing else and writes nothing.
Examination Examine(std::string_view bytes, std::uint64_t length);

// The `count` bytes of a file from `offset`, in room of the reader's that
// stays as it is until the next read; null when they cannot be read.
using ReadRange = std::function<const char*(std::uint64_t offset, std::size_t count)>;
// Shown rows `first` to `first + count - 1` of a file as an examination
// reads them, `count` rows of kRowLength bytes at `rows`.
using SeeRows = std::function<void(std::uint32_t first, std::uint32_t count, const char* rows)>;

// Rows an examination reads at a time: about 1.4 MB.
constexpr std::uint32_t kExaminedRowsPerRead = 2048;

// Examines a file of `length` bytes through `read`, its rows a block at a
// time, so that a file of any size is examined in little memory; `seen`,
// when given, is shown each block. A log cut short is examined as the
// opening that fills it up again finds it (PutFillUp): its rows keep what
// they hold and the rest is blank. False in `readable` when a read failed.
Examination ExamineFile(std::uint64_t length, const ReadRange& read, bool& readable,
                        const SeeRows& seen = nullptr);

// The bytes at `offset` (and `count` on) of a log of `capacity` rows that an
// opening writes where its file was cut short: the rest of the row there,
// blank rows, the footer.
void PutFillUp(std::uint32_t capacity, std::uint64_t offset, char* into, std::size_t count);

}  // namespace qv::zel::osdep::eventlog
