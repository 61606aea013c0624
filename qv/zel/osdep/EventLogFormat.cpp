#include "qv/zel/osdep/EventLogFormat.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

namespace qv::zel::osdep::eventlog {

namespace {

// The field ends at its first NUL or after `length` bytes.
std::int64_t ParseMarkerField(const char* field, std::size_t length) {
    std::size_t at = 0;
    const auto more = [&] { return at < length && field[at] != '\0'; };
    while (more() && (field[at] == ' ' || (field[at] >= '\t' && field[at] <= '\r'))) {
        ++at;
    }
    bool negative = false;
    if (more() && (field[at] == '+' || field[at] == '-')) {
        negative = field[at] == '-';
        ++at;
    }
    // Saturates far above any counter, so that no field overflows.
    constexpr std::int64_t kCeiling = std::int64_t{1} << 40;
    std::int64_t value = 0;
    while (more() && field[at] >= '0' && field[at] <= '9') {
        if (value < kCeiling) {
            value = value * 10 + (field[at] - '0');
        }
        ++at;
    }
    return negative ? -value : value;
}

// Copies `text` into a cell of at most `limit` bytes, escaping &, <, > and "
// for HTML; an escaped character goes in whole or not at all.
void PutEscaped(char* cell, std::size_t limit, std::string_view text) {
    std::size_t used = 0;
    for (char c : text) {
        std::string_view piece;
        switch (c) {
            case '&':
                piece = "&amp;";
                break;
            case '<':
                piece = "&lt;";
                break;
            case '>':
                piece = "&gt;";
                break;
            case '"':
                piece = "&quot;";
                break;
            default:
                piece = std::string_view(&c, 1);
                break;
        }
        if (piece.size() > limit - used) {
            break;
        }
        std::memcpy(cell + used, piece.data(), piece.size());
        used += piece.size();
    }
}

// Writes the decimal digits of `value` into a cell of at most `limit` bytes;
// more digits are cut.
void PutNumber(char* cell, std::size_t limit, std::uint32_t value) {
    char digits[10];  // every 32-bit number
    const std::size_t count =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    std::memcpy(cell, digits, count < limit ? count : limit);
}

bool Holds(const char* bytes, std::size_t offset, std::string_view text) {
    return std::memcmp(bytes + offset, text.data(), text.size()) == 0;
}

// The fixed texts of a row after its prefix, and the cells texts go in.
constexpr Cell kFixedTexts[] = {
    {kTimeCell.offset + kTimeCell.length, kCenteredCell.size()},
    {kPriorityCell.offset + kPriorityCell.length, kNextCell.size()},
    {kModuleCell.offset + kModuleCell.length, kCenteredCell.size()},
    {kLineCell.offset + kLineCell.length, kNextCell.size()},
    {kRowCloseOffset, kRowClose.size()},
};
constexpr Cell kTextCells[] = {kTimeText, kPriorityCell, kModuleCell, kLineCell, kDescriptionCell};

// The pieces of a row that are the same in every written row: its prefix
// (the newest row's or an older one's) and the fixed texts.
constexpr int kFixedPieces = 1 + static_cast<int>(std::size(kFixedTexts));
static_assert(kFixedPieces == 6);

const std::string_view kBlank(kBlankRow.data(), kBlankRow.size());

// Whether `count` bytes are spaces, compared a block at a time: most of a
// log's cells are.
bool AllSpaces(const char* text, std::size_t count) {
    constexpr std::size_t kBlock = 64;
    static_assert(kBlankRow.size() > kDescriptionCell.offset + kBlock);
    const char* spaces = kBlankRow.data() + kDescriptionCell.offset;  // a cell's filler
    for (; count >= kBlock; text += kBlock, count -= kBlock) {
        if (std::memcmp(text, spaces, kBlock) != 0) {
            return false;
        }
    }
    return std::memcmp(text, spaces, count) == 0;
}

}  // namespace

Markers MakeMarkers(std::uint32_t inUse, std::uint32_t newest, std::uint32_t capacity) {
    Markers markers{};
    const std::uint32_t values[kMarkerCount] = {inUse, newest, capacity};
    for (std::size_t i = 0; i < kMarkerCount; ++i) {
        char* marker = markers.data() + i * kMarkerLength;
        std::memcpy(marker, kBlankMarker.data(), kMarkerLength);
        // At most ten digits: the field holds every 32-bit number.
        PutNumber(marker + kMarkerDigitsOffset, kMarkerDigitsLength, values[i]);
    }
    return markers;
}

Markers MakeReplacedMarkers(std::uint32_t inUse, std::uint32_t newest, std::uint32_t capacity) {
    Markers markers = MakeMarkers(inUse, newest, capacity);
    char* field = markers.data() + 2 * kMarkerLength + kMarkerDigitsOffset;
    // At most five digits: a blank before them leaves them within the field.
    std::memmove(field + 1, field, kMarkerDigitsLength - 1);
    field[0] = ' ';
    return markers;
}

bool MarksReplacement(const char* head) {
    const char* field = head + 2 * kMarkerLength + kMarkerDigitsOffset;
    return field[0] == ' ' && field[1] >= '0' && field[1] <= '9';
}

Counters ParseMarkers(const char* head) {
    std::int64_t values[kMarkerCount] = {};
    for (std::size_t i = 0; i < kMarkerCount; ++i) {
        values[i] =
            ParseMarkerField(head + i * kMarkerLength + kMarkerDigitsOffset, kMarkerDigitsLength);
    }
    return {values[0], values[1], values[2]};
}

bool Fits(const Counters& c) {
    return c.capacity >= 0 && c.capacity <= kMaxRowCapacity && c.inUse >= 0 &&
           c.inUse <= c.capacity && c.newest >= 0 && c.newest <= c.capacity &&
           (c.inUse == 0 || (c.newest >= 1 && (c.inUse == c.capacity || c.inUse == c.newest)));
}

bool TrustedMarkers(const char* head, std::uint32_t capacity, Counters& c) {
    c = ParseMarkers(head);
    return Fits(c) && c.capacity == capacity &&
           std::memcmp(head,
                       MakeMarkers(static_cast<std::uint32_t>(c.inUse),
                                   static_cast<std::uint32_t>(c.newest), capacity)
                           .data(),
                       kMarkersLength) == 0;
}

std::optional<std::uint32_t> CapacityOfLength(std::uint64_t length) {
    if (length < FileLength(0)) {
        return std::nullopt;
    }
    const std::uint64_t rows = (length - FileLength(0)) / kRowLength;
    if (FileLength(rows) != length || rows > kMaxRowCapacity) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(rows);
}

std::optional<std::uint32_t> CapacityOfRows(std::uint64_t length, const char* head) {
    const Counters c = ParseMarkers(head);
    if (c.capacity < 0 || c.capacity > kMaxRowCapacity ||
        (length < RowOffset(static_cast<std::uint64_t>(c.capacity) + 1) && !HoldsHeader(head))) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(c.capacity);
}

Located LocateRows(std::uint64_t length, const char* head, const ReadFileBytes& read) {
    Located found;
    const std::optional<std::uint32_t> exact = CapacityOfLength(length);
    const std::optional<std::uint32_t> named =
        head != nullptr ? CapacityOfRows(length, head) : std::nullopt;
    if (exact) {
        found.capacity = exact;
        if (named && *named > *exact) {
            // A log cut short can end where a smaller one would; its footer
            // tells them apart.
            char tail[kFooter.size()];
            if (!read(length - sizeof tail, tail, sizeof tail)) {
                found.readFailed = true;
            } else if (!IsFooter(tail)) {
                found.capacity = named;
            }
        }
        return found;
    }
    if (head == nullptr) {
        return found;
    }
    // The rows where they stand, and a footer after the last of them. A
    // file may hold one slot more than the largest log, for its footer.
    const std::uint64_t slots =
        std::min<std::uint64_t>((length - kRowsOffset) / kRowLength, kMaxRowCapacity + 1);
    std::uint64_t lastStanding = 0;
    // The rows a footer found follows; kNoFooter while none is.
    constexpr std::uint64_t kNoFooter = ~std::uint64_t{0};
    std::uint64_t footerAfter = kNoFooter;
    constexpr std::uint64_t kSlotsPerRead = 1024;
    std::vector<char> block(static_cast<std::size_t>(std::min(slots, kSlotsPerRead) * kRowLength));
    for (std::uint64_t first = 1; first <= slots; first += kSlotsPerRead) {
        const std::uint64_t count = std::min(kSlotsPerRead, slots - first + 1);
        if (!read(RowOffset(first), block.data(), static_cast<std::size_t>(count * kRowLength))) {
            found.readFailed = true;
            return found;
        }
        for (std::uint64_t i = 0; i < count; ++i) {
            const char* slot = block.data() + i * kRowLength;
            if (LookAtRow(slot).standing) {
                lastStanding = first + i;
                footerAfter = kNoFooter;
            } else if (footerAfter == kNoFooter && Holds(slot, 0, kFooter)) {
                footerAfter = first + i - 1;
            }
        }
    }
    // The file may end inside its footer; two bytes tell it from a row.
    const std::uint64_t partialAt = RowOffset(slots + 1);
    if (footerAfter == kNoFooter && slots <= kMaxRowCapacity && length >= partialAt + 2) {
        const std::size_t have =
            static_cast<std::size_t>(std::min<std::uint64_t>(length - partialAt, kFooter.size()));
        char tail[kFooter.size()];
        if (!read(partialAt, tail, have)) {
            found.readFailed = true;
            return found;
        }
        if (std::memcmp(tail, kFooter.data(), have) == 0) {
            footerAfter = slots;
        }
    }
    if (footerAfter <= kMaxRowCapacity) {
        found.capacity = static_cast<std::uint32_t>(footerAfter);
    } else if (named && *named >= lastStanding) {
        found.capacity = named;
    } else if (lastStanding > 0) {
        found.capacity =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(lastStanding, kMaxRowCapacity));
    }
    return found;
}

bool HoldsHeader(const char* head) {
    return Holds(head, kHeaderOffset, std::string_view(kHeader.data(), kHeaderLength));
}

bool IsFooter(const char* tail) {
    return Holds(tail, 0, kFooter);
}

RowLook LookAtRow(const char* row) {
    const bool gold = Holds(row, 0, kNewestRowPrefix);
    int whole = gold || Holds(row, 0, kOrdinaryRowPrefix) ? 1 : 0;  // of kFixedPieces
    for (const Cell& text : kFixedTexts) {
        whole += Holds(row, text.offset, kBlank.substr(text.offset, text.length)) ? 1 : 0;
    }
    bool texts = false;
    for (const Cell& cell : kTextCells) {
        texts = texts || !AllSpaces(row + cell.offset, cell.length);
    }
    RowLook look;
    // A row with fewer than half its fixed pieces whole is not one that can
    // be read; a torn prefix or a stray byte leaves the rest of it standing.
    look.standing = whole >= kFixedPieces / 2;
    look.written = texts && look.standing;
    look.highlighted = look.written && gold;
    look.exact = whole == kFixedPieces && (look.written || !gold);
    return look;
}

bool RowIsExact(const char* row, RowRole role) {
    const bool newest = role == RowRole::Newest;
    const RowLook look = LookAtRow(row);
    return look.exact && look.highlighted == newest && (look.written || !newest);
}

void NormalizeRow(char* row, RowRole role) {
    if (!LookAtRow(row).written) {
        std::memcpy(row, kBlankRow.data(), kRowLength);
        return;
    }
    const std::string_view prefix = role == RowRole::Newest ? kNewestRowPrefix : kOrdinaryRowPrefix;
    std::memcpy(row, prefix.data(), kRowPrefixLength);
    for (const Cell& text : kFixedTexts) {
        std::memcpy(row + text.offset, kBlankRow.data() + text.offset, text.length);
    }
}

std::array<char, kRowLength> MakeNewestRow(std::string_view time, std::uint32_t priority,
                                           std::string_view module, std::uint32_t line,
                                           std::string_view description) {
    std::array<char, kRowLength> row = kBlankRow;
    std::memcpy(row.data(), kNewestRowPrefix.data(), kRowPrefixLength);
    PutEscaped(row.data() + kTimeText.offset, kTimeText.length, time);
    PutNumber(row.data() + kPriorityCell.offset, kPriorityCell.length, priority);
    PutEscaped(row.data() + kModuleCell.offset, kModuleCell.length, module);
    PutNumber(row.data() + kLineCell.offset, kLineCell.length, line);
    PutEscaped(row.data() + kDescriptionCell.offset, kDescriptionCell.length, description);
    return row;
}

namespace {

// A cell's text: its bytes up to the last that is not a space.
std::string_view Trimmed(const char* row, const Cell& cell) {
    const char* text = row + cell.offset;
    std::size_t end = cell.length;
    // Most of a cell is filler: passed 32 bytes at a time as four words
    // tested together, then eight at a time, then byte by byte.
    constexpr std::uint64_t kSpaces = 0x2020202020202020ULL;
    const auto word = [&](std::size_t at) {
        std::uint64_t w = 0;
        std::memcpy(&w, text + at, 8);
        return w ^ kSpaces;
    };
    while (end >= 32 && (word(end - 32) | word(end - 24) | word(end - 16) | word(end - 8)) == 0) {
        end -= 32;
    }
    while (end >= 8 && word(end - 8) == 0) {
        end -= 8;
    }
    while (end > 0 && text[end - 1] == ' ') {
        --end;
    }
    return std::string_view(text, end);
}

}  // namespace

RowTexts TextsOfRow(const char* row) {
    return {Trimmed(row, kTimeText), Trimmed(row, kPriorityCell), Trimmed(row, kModuleCell),
            Trimmed(row, kLineCell), Trimmed(row, kDescriptionCell)};
}

std::size_t EscapeAt(std::string_view text, char& plain) {
    if (text.size() < 4 || text[0] != '&') {
        return 0;
    }
    // The second byte names the one escape it can be, compared at its fixed
    // length: a log holds these four alone, and is read by the hundred thousand.
    const auto is = [&](const char* escaped, std::size_t size, char to) {
        if (text.size() < size || std::memcmp(text.data(), escaped, size) != 0) {
            return std::size_t{0};
        }
        plain = to;
        return size;
    };
    switch (text[1]) {
        case 'a':
            return is("&amp;", 5, '&');
        case 'l':
            return is("&lt;", 4, '<');
        case 'g':
            return is("&gt;", 4, '>');
        case 'q':
            return is("&quot;", 6, '"');
        default:
            return 0;
    }
}

void AppendUnescaped(std::string_view cell, std::string& out) {
    for (std::size_t at = 0; at < cell.size();) {
        const std::size_t amp = cell.find('&', at);
        if (amp == std::string_view::npos) {
            out.append(cell.data() + at, cell.size() - at);
            return;
        }
        out.append(cell.data() + at, amp - at);
        char plain = '&';
        const std::size_t length = EscapeAt(cell.substr(amp), plain);
        out.push_back(plain);
        at = amp + (length == 0 ? 1 : length);
    }
}

Ring SettleRing(std::uint32_t capacity, const char* head, const std::vector<RowLook>& rows) {
    Counters found;
    const bool markersWhole = TrustedMarkers(head, capacity, found);
    const auto markersAre = [&](const Markers& markers) {
        return std::memcmp(head, markers.data(), kMarkersLength) == 0;
    };
    const auto written = [&](std::int64_t r) {
        return r >= 1 && r <= capacity && rows[static_cast<std::size_t>(r - 1)].written;
    };
    bool anyWritten = false;
    std::uint32_t highlightedCount = 0;
    std::uint32_t firstHighlighted = 0;
    for (std::uint32_t r = 1; r <= capacity; ++r) {
        const RowLook& is = rows[r - 1];
        anyWritten = anyWritten || is.written;
        if (is.highlighted && highlightedCount++ == 0) {
            firstHighlighted = r;
        }
    }
    Ring ring;
    ring.newest = capacity;
    if (!anyWritten) {
        if (markersAre(MakeMarkers(0, 0, capacity))) {
            ring.newest = 0;
        }
        return ring;
    }
    const std::int64_t named = found.newest;
    const bool nameFits = named >= 0 && named <= capacity;
    if (highlightedCount == 1 && nameFits &&
        (firstHighlighted == named ||
         firstHighlighted == NextRow(capacity, static_cast<std::uint32_t>(named)))) {
        ring.newest = firstHighlighted;
    } else if (written(named)) {
        ring.newest = static_cast<std::uint32_t>(named);
    } else if (highlightedCount != 0) {
        ring.newest = firstHighlighted;
    } else {
        ring.newest = 1;
        while (!written(ring.newest)) {
            ++ring.newest;
        }
        while (written(ring.newest + 1)) {
            ++ring.newest;
        }
    }
    // A written row after the newest one is an older event: the ring has gone
    // round. So it has when markers as a writer leaves them say so: appends
    // since a mend found older events there may have overwritten them,
    // leaving blank rows after the newest. Damaged markers are not believed.
    ring.inUse = markersWhole && found.inUse == capacity ? capacity : ring.newest;
    for (std::uint32_t r = ring.newest + 1; r <= capacity && ring.inUse != capacity; ++r) {
        if (written(r)) {
            ring.inUse = capacity;
        }
    }
    return ring;
}

std::vector<std::uint32_t> RowsInTimeOrder(std::uint32_t capacity, const Ring& ring,
                                           const std::vector<RowLook>& rows) {
    std::vector<std::uint32_t> order;
    if (capacity == 0 || ring.inUse > capacity || ring.newest > capacity) {
        return order;
    }
    order.reserve(ring.inUse);
    for (std::uint32_t i = 0; i < ring.inUse; ++i) {
        const std::uint32_t r = RowAt(capacity, ring, i);
        if (rows[r - 1].written) {
            order.push_back(r);
        }
    }
    return order;
}

namespace {

// Adds a row's finding, joined to the last one when it continues its rows.
void AddRowFinding(std::vector<Finding>& findings, Damage what, std::uint32_t row) {
    for (auto it = findings.rbegin(); it != findings.rend(); ++it) {
        if (it->what == what) {
            if (it->lastRow + 1 == row) {
                it->lastRow = row;
                return;
            }
            break;
        }
    }
    findings.push_back({what, row, row});
}

}  // namespace

Examination Examine(std::string_view bytes, std::uint64_t length) {
    bool readable = true;
    return ExamineFile(
        length,
        [&](std::uint64_t offset, std::size_t count) -> const char* {
            if (offset > bytes.size() || count > bytes.size() - offset) {
                return nullptr;
            }
            return bytes.data() + offset;
        },
        readable);
}

void PutFillUp(std::uint32_t capacity, std::uint64_t offset, char* into, std::size_t count) {
    const std::uint64_t footerAt = FileLength(capacity) - kFooter.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t at = offset + i;
        into[i] = at < footerAt
                      ? kBlankRow[static_cast<std::size_t>((at - kRowsOffset) % kRowLength)]
                      : kFooter[static_cast<std::size_t>(at - footerAt)];
    }
}

Examination ExamineFile(std::uint64_t length, const ReadRange& read, bool& readable,
                        const SeeRows& seen) {
    Examination ex;
    ex.length = length;
    readable = true;
    const auto failed = [&] {
        readable = false;
        return Examination{};
    };
    char head[kRowsOffset];
    if (length < kRowsOffset) {
        return ex;
    }
    if (const char* read0 = read(0, sizeof head); read0 != nullptr) {
        std::memcpy(head, read0, sizeof head);
    } else {
        return failed();
    }
    // The capacity an opening settles on, located as the opening locates it.
    const Located rows =
        LocateRows(length, head, [&](std::uint64_t at, char* into, std::size_t count) {
            const char* part = read(at, count);
            if (part == nullptr) {
                return false;
            }
            std::memcpy(into, part, count);
            return true;
        });
    if (rows.readFailed) {
        return failed();
    }
    const std::optional<std::uint32_t> located = rows.capacity;
    const bool lengthDamaged = located && located != CapacityOfLength(length);
    if (!located) {
        return ex;
    }
    const std::uint32_t capacity = *located;
    // The file as an opening leaves its length: cut back, or filled up.
    std::vector<char> filled;
    const auto readLog = [&](std::uint64_t offset, std::size_t count) -> const char* {
        if (offset + count <= length) {
            return read(offset, count);
        }
        const std::size_t held = offset >= length ? 0 : static_cast<std::size_t>(length - offset);
        filled.resize(count);
        if (held != 0) {
            const char* part = read(offset, held);
            if (part == nullptr) {
                return nullptr;
            }
            std::memcpy(filled.data(), part, held);
        }
        PutFillUp(capacity, offset + held, filled.data() + held, count - held);
        return filled.data();
    };
    ex.capacity = capacity;
    ex.found = ParseMarkers(head);
    ex.rows.resize(capacity);
    bool anyStanding = false;
    for (std::uint32_t first = 1; first <= capacity;) {
        const std::uint32_t count = std::min(kExaminedRowsPerRead, capacity - first + 1);
        const char* block = readLog(RowOffset(first), std::size_t{count} * kRowLength);
        if (block == nullptr) {
            return failed();
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            RowLook& look = ex.rows[first + i - 1];
            look = LookAtRow(block + std::size_t{i} * kRowLength);
            anyStanding = anyStanding || look.standing;
        }
        if (seen) {
            seen(first, count, block);
        }
        first += count;
    }
    bool footer = false;
    if (length >= FileLength(capacity)) {
        const char* tail = read(FileLength(capacity) - kFooter.size(), kFooter.size());
        if (tail == nullptr) {
            return failed();
        }
        footer = IsFooter(tail);
    }
    const bool header = HoldsHeader(head);
    ex.isLog = header || footer || anyStanding;
    if (!ex.isLog) {
        return ex;
    }
    ex.ring = SettleRing(capacity, head, ex.rows);
    if (lengthDamaged) {
        ex.findings.push_back({Damage::Length});
    }
    const Markers settled = MakeMarkers(ex.ring.inUse, ex.ring.newest, capacity);
    if (std::memcmp(head, settled.data(), kMarkersLength) != 0) {
        ex.findings.push_back({Damage::Markers});
    }
    if (!header) {
        ex.findings.push_back({Damage::Header});
    }
    for (std::uint32_t r = 1; r <= capacity; ++r) {
        const RowLook& is = ex.rows[r - 1];
        if (!is.written && !is.standing) {
            AddRowFinding(ex.findings, Damage::RowUnreadable, r);
        } else if (!is.exact) {
            AddRowFinding(ex.findings, Damage::RowFixedParts, r);
        }
        const bool highlight = r == ex.ring.newest && is.written;
        if (is.highlighted != highlight) {
            AddRowFinding(ex.findings, Damage::Highlight, r);
        }
    }
    if (!footer) {
        ex.findings.push_back({Damage::Footer});
    }
    return ex;
}

}  // namespace qv::zel::osdep::eventlog
