/*
 * Turns the examination of a log file into report lines and an exit status. CheckLog opens and
 * examines the file, reads the header and footer bytes a second time, and passes all of it to
 * CheckLines, which words each finding with the help of the small functions above it. Whether
 * something is damaged is decided by the examination alone; the bytes read again serve to name the
 * place. The wording functions therefore have to cope with bytes that are absent or that show no
 * difference.
 */
#include "eventlog/Check.h"

#include <algorithm>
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
    // The wanted texts are built from the ring the examination settled on, not from the numbers
    // found in the markers, so the comparison below shows what would change.
    const layout::Markers settled =
        layout::MakeMarkers(exam.ring.inUse, exam.ring.newest, exam.capacity);
    const std::int64_t found[] = {exam.found.inUse, exam.found.newest, exam.found.capacity};
    const std::uint32_t wanted[] = {exam.ring.inUse, exam.ring.newest, exam.capacity};
    std::string line = "markers:";
    for (std::size_t i = 0; i < layout::kMarkerCount; ++i) {
        // Markers lie back to back at a fixed length, so the third starts at twice kMarkerLength.
        // Where the bytes read end too early, the view is empty and counts as different.
        const std::size_t at = i * layout::kMarkerLength;
        const std::string_view is = at < read.size() ? read.substr(at, layout::kMarkerLength) : "";
        const std::string_view should(settled.data() + at, layout::kMarkerLength);
        if (is == should) {
            continue;
        }
        // Eight is the length of "markers:", so the first marker reported follows a blank and
        // later ones a semicolon. Changing that opening word means changing the number.
        line += line.size() == 8 ? " " : "; ";
        line += kNames[i];
        // The unsigned number widens to 64 bits for this comparison, so a found -1 is not mistaken
        // for 4294967295.
        if (found[i] != wanted[i]) {
            line += " reads " + std::to_string(found[i]) + ", the rows make it " +
                    std::to_string(wanted[i]);
        } else {
            // The number right, its text not as a writer writes it.
            std::string utf8;
            // The last character of the marker is left out of both quoted texts, here and for the
            // wanted one below.
            AppendUtf8(is.substr(0, is.size() > 0 ? is.size() - 1 : 0), utf8);
            std::string shown;
            AppendForTerminal(utf8, shown);
            line += " " + std::to_string(found[i]) + " written \"" + shown + "\", not \"" +
                    std::string(should.substr(0, should.size() - 1)) + "\"";
        }
    }
    return line;
}

// Where the header as read first differs from the header: its line and byte.
std::string HeaderFinding(std::string_view head) {
    const std::string_view header(layout::kHeader.data(), layout::kHeader.size());
    std::size_t at = 0;
    // The size is tested first because substr throws when its start lies beyond the end of the
    // view.
    const std::string_view read = head.size() > layout::kHeaderOffset
                                      ? head.substr(layout::kHeaderOffset, header.size())
                                      : std::string_view();
    while (at < read.size() && read[at] == header[at]) {
        ++at;
    }
    // No differing byte was found in what could be compared, either because too little was read or
    // because it now matches, so no place is named.
    if (at >= read.size()) {
        return "header: damaged";
    }
    std::size_t line = 1;
    for (std::size_t end = layout::kHeaderLines[0].size(); end <= at; ++line) {
        end += layout::kHeaderLines[line].size();
    }
    return "header: line " + std::to_string(line) + " of 6 differs from byte " +
           std::to_string(layout::kHeaderOffset + at);
}

// What is wrong with the footer: cut off with the file, or where it differs.
std::string FooterFinding(const layout::Examination& exam, std::string_view tail) {
    // The footer's place follows from the capacity, not from the actual length, so a file with
    // extra bytes at its end is still compared at the right spot.
    const std::uint64_t at = layout::FileLength(exam.capacity) - layout::kFooter.size();
    if (exam.length < layout::FileLength(exam.capacity)) {
        return "footer: cut off with the file";
    }
    std::size_t i = 0;
    while (i < tail.size() && i < layout::kFooter.size() && tail[i] == layout::kFooter[i]) {
        ++i;
    }
    // Running through the whole tail means it was empty or matched, which leaves no byte to name.
    return i >= tail.size() ? "footer: damaged"
                            : "footer: differs from byte " + std::to_string(at + i);
}

}  // namespace

std::vector<std::string> CheckLines(const layout::Examination& exam, std::string_view head,
                                    std::string_view tail) {
    const std::string_view markers = head.substr(0, std::min(head.size(), layout::kMarkersLength));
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
        // There is no default case: a new kind of damage adds no line to the report until it gets
        // a case here.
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
                lines.push_back(HeaderFinding(head));
                break;
            case layout::Damage::RowFixedParts:
                lines.push_back(Rows(f.firstRow, f.lastRow) +
                                ": prefix or fixed texts damaged, texts readable");
                break;
            case layout::Damage::RowUnreadable:
                lines.push_back(Rows(f.firstRow, f.lastRow) + ": unreadable, fixed parts gone");
                break;
            case layout::Damage::Highlight:
                // One kind of finding covers two opposite faults, told apart by the row. With row
                // 7 the newest, a finding for row 7 alone means its highlight is missing; one for
                // rows 3-5 means they carry a highlight they should not have.
                lines.push_back(Rows(f.firstRow, f.lastRow) +
                                (f.firstRow == exam.ring.newest && f.firstRow == f.lastRow
                                     ? ": the newest, not highlighted"
                                     : ": highlighted, not the newest"));
                break;
            case layout::Damage::Footer:
                lines.push_back(FooterFinding(exam, tail));
                break;
        }
    }
    lines.push_back("readable: " + std::to_string(readable.size()) + " rows (" + ring + ")");
    return lines;
}

int CheckLog(const std::string& file, std::FILE* out, std::FILE* err) {
    const std::string shown = Shown(file);
    zel::osdep::BinaryFile opened;
    if (!OpenArgumentForReading(opened, file, err)) {
        return 2;
    }
    FileSource source(opened);
    Examined examined;
    if (const Outcome outcome = ExamineSource(source, examined); outcome != Outcome::Done) {
        std::fprintf(err, "qv-eventlog: %s: %s\n", shown.c_str(), Describe(outcome));
        return 2;
    }
    // The header and footer read again, to say where they differ.
    const layout::Examination& exam = examined.exam;
    // Sized to hold everything before the first row, as CheckLines expects of `head`.
    std::string head(layout::kRowsOffset, '\0');
    std::string tail(layout::kFooter.size(), '\0');
    // When these bytes cannot be had, the markers kept by the examination stand in, so a markers
    // finding can still be worded.
    if (exam.length < head.size() || !source.ReadAt(0, &head[0], head.size())) {
        head = examined.markers;
    }
    // An empty tail tells FooterFinding that there is nothing to compare: it then reports a
    // cut-off file if the length is short, and plain damage if the read failed.
    if (exam.length < layout::FileLength(exam.capacity) ||
        !source.ReadAt(layout::FileLength(exam.capacity) - tail.size(), &tail[0], tail.size())) {
        tail.clear();
    }
    Output output(out);
    for (const std::string& line : CheckLines(exam, head, tail)) {
        output.text += line;
        output.text.push_back('\n');
    }
    // A failed write gives 2 even for a damaged log, so that status 1 means the findings were
    // written out.
    if (!output.Flush()) {
        return 2;
    }
    return examined.exam.findings.empty() ? 0 : 1;
}

}  // namespace qv::eventlog
