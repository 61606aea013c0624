#include "qv/zel/osdep/EventLogFormat.h"

#include <charconv>
#include <cstring>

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

const std::string_view kBlank(kBlankRow.data(), kBlankRow.size());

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
        length < RowOffset(static_cast<std::uint64_t>(c.capacity) + 1)) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(c.capacity);
}

bool HoldsHeader(const char* head) {
    return Holds(head, kHeaderOffset, std::string_view(kHeader.data(), kHeaderLength));
}

bool IsFooter(const char* tail) {
    return Holds(tail, 0, kFooter);
}

RowLook LookAtRow(const char* row) {
    const bool gold = Holds(row, 0, kNewestRowPrefix);
    int whole = gold || Holds(row, 0, kOrdinaryRowPrefix) ? 1 : 0;
    for (const Cell& text : kFixedTexts) {
        whole += Holds(row, text.offset, kBlank.substr(text.offset, text.length)) ? 1 : 0;
    }
    bool texts = false;
    for (const Cell& cell : kTextCells) {
        for (std::size_t i = 0; i < cell.length && !texts; ++i) {
            texts = row[cell.offset + i] != ' ';
        }
    }
    RowLook look;
    // A row whose fixed parts are mostly gone is not one that can be read;
    // a torn prefix or a stray byte leaves the rest of it standing.
    look.written = texts && whole >= 3;
    look.highlighted = look.written && gold;
    look.exact = whole == 6 && (look.written || !gold);
    return look;
}

bool RowIsExact(const char* row, bool newest) {
    const RowLook look = LookAtRow(row);
    return look.exact && look.highlighted == newest && (look.written || !newest);
}

void NormalizeRow(char* row, bool newest) {
    if (!LookAtRow(row).written) {
        std::memcpy(row, kBlankRow.data(), kRowLength);
        return;
    }
    const std::string_view prefix = newest ? kNewestRowPrefix : kOrdinaryRowPrefix;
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

}  // namespace qv::zel::osdep::eventlog
