#include "eventlog/TextOutput.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "eventlog/Text.h"
#include "qv/zel/osdep/EventLogFormat.h"

namespace qv::eventlog {

namespace {

namespace layout = zel::osdep::eventlog;

std::array<std::string_view, kTextCells> CellsOf(const char* row) {
    const layout::RowTexts t = layout::TextsOfRow(row);
    return {t.time, t.priority, t.module, t.line, t.description};
}

bool Printable(char c) {
    return c >= 0x20 && c < 0x7F && c != '&';
}

// Whether the eight bytes at `p` are all Printable, tested together.
bool EightPrintable(const char* p) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    std::uint64_t x = 0;
    std::memcpy(&x, p, 8);
    // With no high bit in x no byte carries into the next: x - n ones sets
    // the high bit of each byte below n, x + ones that of each 0x7F, and the
    // difference from ones times '&' that of each '&'.
    return ((x | (x + kOnes) | (x - kOnes * 0x20) | ((x ^ (kOnes * '&')) - kOnes)) & kHighs) == 0;
}

// The width of the ASCII cell as it is shown (an escape is one character);
// false when the cell holds other text.
bool AsciiCellWidth(std::string_view cell, std::size_t& width) {
    width = cell.size();
    const char* from = cell.data();
    const char* const end = from + cell.size();
    while (from != end) {
        while (end - from >= 8 && EightPrintable(from)) {
            from += 8;
        }
        while (from != end && Printable(*from)) {
            ++from;
        }
        if (from == end) {
            break;
        }
        if (static_cast<unsigned char>(*from) >= 0x80) {
            return false;
        }
        char plain = '&';
        const std::size_t n =
            *from == '&' ? layout::EscapeAt(
                               std::string_view(from, static_cast<std::size_t>(end - from)), plain)
                         : 0;
        width -= n > 1 ? n - 1 : 0;
        from += std::max<std::size_t>(n, 1);
    }
    return true;
}

// Puts the ASCII cell at `at` as it is shown: escapes undone, control
// characters as '?'. False, putting nothing, when it holds other text.
bool PutAsciiCell(std::string_view cell, char*& at) {
    char* p = at;
    const char* from = cell.data();
    const char* const end = from + cell.size();
    while (from != end) {
        while (end - from >= 8 && EightPrintable(from)) {
            std::memcpy(p, from, 8);
            p += 8;
            from += 8;
        }
        while (from != end && Printable(*from)) {
            *p++ = *from++;
        }
        if (from == end) {
            break;
        }
        const auto c = static_cast<unsigned char>(*from);
        if (c >= 0x80) {
            return false;
        }
        char plain = '?';
        std::size_t n = 1;
        if (c == '&') {
            plain = '&';
            n = std::max<std::size_t>(
                1, layout::EscapeAt(std::string_view(from, static_cast<std::size_t>(end - from)),
                                    plain));
        }
        *p++ = plain;
        from += n;
    }
    at = p;
    return true;
}

// The cell of other text than ASCII as it is shown.
const std::string& ShownOther(std::string_view cell) {
    thread_local std::string scratch;
    thread_local std::string utf8;
    thread_local std::string shown;
    utf8.clear();
    AppendCellText(cell, scratch, utf8);
    shown.clear();
    AppendForTerminal(utf8, shown);
    return shown;
}

}  // namespace

void TextWidths::See(std::uint32_t first, std::uint32_t count, const char* rows) {
    if (widths.size() < std::size_t{first} + count - 1) {
        widths.resize(std::size_t{first} + count - 1);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto cells = CellsOf(rows + std::size_t{i} * layout::kRowLength);
        auto& row = widths[first + i - 1];
        // The last column is not padded: its width is not needed.
        for (std::size_t k = 0; k + 1 < kTextCells; ++k) {
            std::size_t width = 0;
            if (!AsciiCellWidth(cells[k], width)) {
                width = Width(ShownOther(cells[k]));
            }
            // A cell holds at most 255 bytes, so as many characters.
            row[k] = static_cast<std::uint8_t>(width);
        }
    }
}

ColumnWidths TextWidths::Widest(const std::vector<std::uint32_t>& rows, std::size_t from) const {
    ColumnWidths widest{};
    for (std::size_t i = from; i < rows.size(); ++i) {
        if (rows[i] - 1 < widths.size()) {
            for (std::size_t k = 0; k < kTextCells; ++k) {
                widest[k] = std::max<std::size_t>(widest[k], widths[rows[i] - 1][k]);
            }
        }
    }
    return widest;
}

void AppendTextRow(const char* row, bool newest, const ColumnWidths& widths, std::string& out) {
    const auto cells = CellsOf(row);
    // The line is put together in place: each cell converted takes at most
    // three bytes a byte of it, and each column at most 255 characters more.
    char line[kTextCells * (3 * 255 + 255 + 2) + 4];
    char* at = line;
    const auto spaces = [&](std::size_t n) {
        std::memset(at, ' ', n);
        at += n;
    };
    const auto put = [&](std::string_view cell) {
        char* start = at;
        if (PutAsciiCell(cell, at)) {
            return static_cast<std::size_t>(at - start);
        }
        const std::string& shown = ShownOther(cell);
        std::memcpy(at, shown.data(), shown.size());
        at += shown.size();
        return Width(shown);
    };
    std::memcpy(at, newest ? "* " : "  ", 2);
    at += 2;
    for (std::size_t k = 0; k < kTextCells; ++k) {
        // Numbers to the right, texts to the left; the last cell unpadded.
        const bool number = k == 1 || k == 3;
        const std::size_t want = std::min<std::size_t>(widths[k], 255);
        if (number) {
            char* start = at;
            const std::size_t width = put(cells[k]);
            if (want > width) {
                // Moved right by the padding.
                const std::size_t bytes = static_cast<std::size_t>(at - start);
                std::memmove(start + (want - width), start, bytes);
                std::memset(start, ' ', want - width);
                at += want - width;
            }
            spaces(2);
        } else {
            const std::size_t width = put(cells[k]);
            if (k + 1 < kTextCells) {
                spaces(want > width ? want - width + 2 : 2);
            }
        }
    }
    *at++ = '\n';
    out.append(line, static_cast<std::size_t>(at - line));
}

}  // namespace qv::eventlog
