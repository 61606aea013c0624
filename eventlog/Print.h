// A plain reading: the rows of a log, oldest first, as text lines or JSON
// lines, and the pieces of it --follow prints with.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "eventlog/LogRows.h"
#include "eventlog/Output.h"
#include "eventlog/TextOutput.h"

namespace qv::eventlog {

struct PrintOptions {
    bool json = false;
    std::optional<std::uint64_t> last;  // only the newest rows, this many
    bool marks = true;                  // the newest row marked as such
};

// Prints rows as the options ask, each as its line.
class RowPrinter {
  public:
    RowPrinter(const PrintOptions& options, Output& output) : o(options), out(output) {}
    // The widths of the text columns.
    ColumnWidths widths{};
    // Prints the row; false when the output cannot be written.
    bool Print(const char* row, std::uint32_t number, bool newest);

  private:
    const PrintOptions& o;
    Output& out;
};

// The rows of an examined log from the ring's position `from` on, read again
// from the source; `last` is given the last row read, printed or not.
// Returns the outcome of the walk.
Outcome PrintExamined(Source& source, const Examined& examined, std::uint32_t from,
                      RowPrinter& printer, std::string* last = nullptr);

// The ring position from which the newest `last` rows of the examined log
// are printed.
std::uint32_t FirstPrinted(const Examined& examined, const std::optional<std::uint64_t>& last);

// The warning a plain reading of a damaged log gives.
void WarnDamaged(const std::string& shown, std::FILE* err);

// A plain reading of the file named by the argument `file`: status 0, or 2
// with one line on `err`.
int PrintLog(const std::string& file, const PrintOptions& options, std::FILE* out, std::FILE* err);

}  // namespace qv::eventlog
