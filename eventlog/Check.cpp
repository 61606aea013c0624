#include "eventlog/Check.h"

#include <cstring>

#include "eventlog/LogRows.h"
#include "eventlog/Output.h"
#include "eventlog/Text.h"

namespace qv::eventlog {

namespace {

std::string Rows(std::uint32_t first, std::uint32_t last) {
    return first == last ? "row " + std::to_string(first)
                         : "rows " + std::to_string(first) + "-" + std::to_string(last);
}

// What differs between the markers as read and as the opening writes them:
// each marker by its name, its number when that differs, else its text.
std::string MarkersFinding(const layout::Examination& exam, std::string_view read) {
    static const char* const kNames[] = {"rows in use", "newest row", "capacity"};
    const layout::Markers settled =
        layout::MakeMarkers(exam.ring.inUse, exam.ring.newest, exam.capacity);
    const std::int64_t found[] = {exam.found.inUse, exam.found.newest, exam.found.capacity};
    const std::uint32_t wanted[] = {exam.ring.inUse, exam.ring.newest, exam.capacity};
    std::string line = "markers:";
    for (std::size_t i = 0; i < layout::kMarkerCount; ++i) {
        const std::size_t at = i * layout::kMarkerLength;
        const std::string_view is = at < read.size() ? read.substr(at, layout::kMarkerLength) : "";
        const std::string_view should(settled.data() + at, layout::kMarkerLength);
        if (is == should) {
            continue;
        }
        line += line.size() == 8 ? " " : "; ";
        line += kNames[i];
        if (found[i] != wanted[i]) {
            line += " reads " + std::to_string(found[i]) + ", the rows make it " +
                    std::to_string(wanted[i]);
        } else {
            // The number right, its text not as a writer writes it.
            std::string utf8;
            AppendUtf8(is.substr(0, is.size() > 0 ? is.size() - 1 : 0), utf8);
            std::string shown;
            AppendForTerminal(utf8, shown);
            line += " " + std::to_string(found[i]) + " written \"" + shown + "\", not \"" +
                    std::string(should.substr(0, should.size() - 1)) + "\"";
        }
    }
    return line;
}

}  // namespace

std::vector<std::string> CheckLines(const layout::Examination& exam, std::string_view markers) {
    std::vector<std::string> lines;
    const std::vector<std::uint32_t> readable =
        layout::RowsInTimeOrder(exam.capacity, exam.ring, exam.rows);
    const std::string ring = "capacity " + std::to_string(exam.capacity) + ", " +
                             std::to_string(exam.ring.inUse) + " rows in use, newest row " +
                             std::to_string(exam.ring.newest);
    if (exam.findings.empty()) {
        lines.push_back("well-formed: " + ring);
        return lines;
    }
    for (const layout::Finding& f : exam.findings) {
        switch (f.what) {
            case layout::Damage::Length:
                lines.push_back("length: " + std::to_string(exam.length) + " bytes, not the " +
                                std::to_string(layout::FileLength(exam.capacity)) +
                                " of the capacity the markers name");
                break;
            case layout::Damage::Markers:
                lines.push_back(MarkersFinding(exam, markers));
                break;
            case layout::Damage::Header:
                lines.push_back("header: damaged");
                break;
            case layout::Damage::RowFixedParts:
                lines.push_back(Rows(f.firstRow, f.lastRow) +
                                ": prefix or fixed texts damaged, texts readable");
                break;
            case layout::Damage::RowUnreadable:
                lines.push_back(Rows(f.firstRow, f.lastRow) + ": unreadable, fixed parts gone");
                break;
            case layout::Damage::Highlight:
                lines.push_back(Rows(f.firstRow, f.lastRow) +
                                (f.firstRow == exam.ring.newest && f.firstRow == f.lastRow
                                     ? ": the newest, not highlighted"
                                     : ": highlighted, not the newest"));
                break;
            case layout::Damage::Footer:
                lines.push_back("footer: damaged");
                break;
        }
    }
    lines.push_back("readable: " + std::to_string(readable.size()) + " rows (" + ring + ")");
    return lines;
}

int CheckLog(const std::string& file, std::FILE* out, std::FILE* err) {
    const std::string shown = Shown(file);
    zel::osdep::BinaryFile opened;
    std::string reason;
    if (!OpenForReading(opened, PathOfArgument(file), reason)) {
        std::fprintf(err, "qv-eventlog: %s: %s\n", shown.c_str(), reason.c_str());
        return 2;
    }
    FileSource source(opened);
    Examined examined;
    if (const Outcome outcome = ExamineSource(source, examined); outcome != Outcome::Done) {
        std::fprintf(err, "qv-eventlog: %s: %s\n", shown.c_str(), Describe(outcome));
        return 2;
    }
    Output output(out);
    for (const std::string& line : CheckLines(examined.exam, examined.markers)) {
        output.text += line;
        output.text.push_back('\n');
    }
    if (!output.Flush()) {
        return 2;
    }
    return examined.exam.findings.empty() ? 0 : 1;
}

}  // namespace qv::eventlog
