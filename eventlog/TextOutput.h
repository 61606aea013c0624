// The text output: a line a row with its time, priority, module, line and
// description in aligned columns, the newest row marked with '*', every
// character a terminal would act on shown as '?'.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::eventlog {

constexpr std::size_t kTextCells = 5;
using ColumnWidths = std::array<std::size_t, kTextCells>;

// The widths of the cells of every row of a log, gathered as an examination
// reads its rows, so that the rows are printed aligned in a second reading
// without being kept.
class TextWidths {
  public:
    void See(std::uint32_t first, std::uint32_t count, const char* rows);
    // The widest cells of `rows` from the index `from` on.
    ColumnWidths Widest(const std::vector<std::uint32_t>& rows, std::size_t from) const;

  private:
    std::vector<std::array<std::uint8_t, kTextCells>> widths;  // by row, from row 1
};

// The row as a text line, its columns `widths` wide (a wider cell widens its
// line alone).
void AppendTextRow(const char* row, bool newest, const ColumnWidths& widths, std::string& out);

}  // namespace qv::eventlog
