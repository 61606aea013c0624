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

// Whether the cell is shown as it stands: printable ASCII with no escape.
bool ShownAsItStands(std::string_view cell) {
    std::size_t i = 0;
    while (cell.size() - i >= 8 && EightPrintable(cell.data() + i)) {
        i += 8;
    }
    return std::all_of(cell.begin() + static_cast<std::ptrdiff_t>(i), cell.end(), Printable);
}

// The cell as it is shown; `scratch` and `utf8` are room for the work.
std::string_view Display(std::string_view cell, std::string& scratch, std::string& utf8,
                         std::string& shown) {
    utf8.clear();
    AppendCellText(cell, scratch, utf8);
    shown.clear();
    AppendForTerminal(utf8, shown);
    return shown;
}

struct Room {
    std::string scratch, utf8, shown;
};

}  // namespace

void TextWidths::See(std::uint32_t first, std::uint32_t count, const char* rows) {
    if (widths.size() < std::size_t{first} + count - 1) {
        widths.resize(std::size_t{first} + count - 1);
    }
    Room room;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto cells = CellsOf(rows + std::size_t{i} * layout::kRowLength);
        auto& row = widths[first + i - 1];
        for (std::size_t k = 0; k < kTextCells; ++k) {
            // A cell holds at most 255 bytes, so as many characters.
            row[k] = static_cast<std::uint8_t>(
                ShownAsItStands(cells[k])
                    ? cells[k].size()
                    : Width(Display(cells[k], room.scratch, room.utf8, room.shown)));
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
    thread_local Room room;
    const auto cells = CellsOf(row);
    out += newest ? "* " : "  ";
    for (std::size_t k = 0; k < kTextCells; ++k) {
        const bool plain = ShownAsItStands(cells[k]);
        const std::string_view cell =
            plain ? cells[k] : Display(cells[k], room.scratch, room.utf8, room.shown);
        const std::size_t width = plain ? cell.size() : Width(cell);
        const std::size_t pad = widths[k] > width ? widths[k] - width : 0;
        // Numbers to the right, texts to the left; the last cell unpadded.
        const bool number = k == 1 || k == 3;
        if (number) {
            out.append(pad, ' ');
        }
        out.append(cell.data(), cell.size());
        if (k + 1 < kTextCells) {
            out.append(number ? 2 : pad + 2, ' ');
        }
    }
    out.push_back('\n');
}

}  // namespace qv::eventlog
