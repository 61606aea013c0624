/*
 * Finds the `*.html` files of the log folder, examines them one after another and prints an
 * aligned table, a line a file. The whole table is built before anything is printed, since a
 * column's width depends on every line that reaches it. A log that cannot be opened or examined
 * keeps its line, with the reason in place of its figures.
 */
#include "eventlog/LogList.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "eventlog/LogRows.h"
#include "eventlog/Output.h"
#include "eventlog/Text.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "qv/zel/osdep/GetCommonAppDataDirectory.h"
#include "qv/zel/osdep/Handle.h"
#include "qv/zel/osdep/path.h"

namespace qv::eventlog {

namespace {

using zel::DllWString;

std::string Utf8Of(const DllWString& wide) {
    std::string utf8;
    AppendUtf8(std::u16string_view(wide.Text(), wide.Size()), utf8);
    std::string shown;
    AppendForTerminal(utf8, shown);
    return shown;
}

// The cells of a log's line after its name.
void DescribeLog(const DllWString& path, std::vector<std::string>& cells) {
    // Adds one cell on failure, else three, or four when the examination has findings; the caller
    // must cope with lines of unequal length.
    zel::osdep::BinaryFile file;
    std::string reason;
    if (!OpenForReading(file, path, reason)) {
        cells.push_back(reason);
        return;
    }
    FileSource source(file);
    Examined examined;
    if (const Outcome outcome = ExamineSource(source, examined); outcome != Outcome::Done) {
        cells.push_back(Describe(outcome));
        return;
    }
    cells.push_back(std::to_string(examined.exam.capacity) + " rows");
    cells.push_back(std::to_string(examined.order.size()) + " in use");
    char row[layout::kRowLength];
    // Tested first, as back() needs a row. The order holds row numbers, oldest first, so the
    // newest row's bytes are read here for its time.
    if (examined.order.empty()) {
        cells.push_back("no rows");
    } else if (!source.ReadAt(layout::RowOffset(examined.order.back()), row, sizeof row)) {
        cells.push_back("newest unreadable");
    } else {
        std::string scratch, utf8, time;
        AppendCellText(layout::TextsOfRow(row).time, scratch, utf8);
        AppendForTerminal(utf8, time);
        cells.push_back("newest " + time);
    }
    // Put last, so that its absence shifts no other column.
    if (!examined.exam.findings.empty()) {
        cells.push_back("damaged");
    }
}

}  // namespace

int ListLogs(std::FILE* out, std::FILE* err) {
    const DllWString folder =
        zel::osdep::JoinPath(zel::osdep::GetCommonAppDataDirectory(), u"ZEL\\Error Logs");
    DllWString pattern = folder;
    pattern.Append(u"\\*.html");
    platform::WIN32_FIND_DATAW entry{};
    zel::osdep::FindHandle search(platform::FindFirstFileW(pattern.Text(), &entry));
    if (!search.IsOpen()) {
        // No match and no folder both mean that there are no logs, which is a success; other
        // errors return 2.
        if (platform::GetLastError() != platform::ERROR_FILE_NOT_FOUND &&
            platform::GetLastError() != platform::ERROR_PATH_NOT_FOUND) {
            std::fprintf(err, "qv-eventlog: %s: cannot be listed\n", Utf8Of(folder).c_str());
            return 2;
        }
        std::fprintf(err, "qv-eventlog: no logs in %s\n", Utf8Of(folder).c_str());
        return 0;
    }
    std::vector<DllWString> names;
    // FindFirstFileW has already filled `entry`, so it is used before the next one is asked for.
    do {
        if ((entry.dwFileAttributes & platform::FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.emplace_back(entry.cFileName);
        }
    } while (platform::FindNextFileW(search.Get(), &entry));
    search.Close();
    // By UTF-16 code units, whatever order the search gave: "B.html" comes before "a.html".
    std::sort(names.begin(), names.end(), [](const DllWString& a, const DllWString& b) {
        return std::u16string_view(a.Text(), a.Size()) < std::u16string_view(b.Text(), b.Size());
    });
    std::vector<std::vector<std::string>> table;
    for (const DllWString& name : names) {
        std::vector<std::string> cells{Utf8Of(name)};
        DescribeLog(zel::osdep::JoinPath(folder, name), cells);
        table.push_back(std::move(cells));
    }
    std::vector<std::size_t> widths;
    for (const auto& cells : table) {
        // Grows only; a column first met starts at width 0.
        widths.resize(std::max(widths.size(), cells.size()));
        for (std::size_t i = 0; i < cells.size(); ++i) {
            widths[i] = std::max(widths[i], Width(cells[i]));
        }
    }
    Output output(out);
    for (const auto& cells : table) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            output.text += cells[i];
            // Pads to the column's width and two spaces more: "64 rows" (7) under "no such file"
            // (12) gets 7 spaces. The last cell gets none, so lines have no padding at their end.
            if (i + 1 < cells.size()) {
                output.text.append(widths[i] - Width(cells[i]) + 2, ' ');
            }
        }
        output.text.push_back('\n');
    }
    // Unreadable or damaged logs do not change the result, only failing output does.
    return output.Flush() ? 0 : 2;
}

}  // namespace qv::eventlog
