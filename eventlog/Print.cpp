/*
 * Prints a log in one of two ways. A request for all rows as JSON first tries a single streamed
 * reading; where that does not apply, and for text or the newest rows alone, the log is examined
 * and then read a second time in the ring's order. Each row becomes a line in the buffer of one
 * `Output`, and success is reported only after its last flush.
 */
#include "eventlog/Print.h"

#include "eventlog/JsonLines.h"
#include "eventlog/Text.h"

namespace qv::eventlog {

bool RowPrinter::Print(const char* row, std::uint32_t number, bool newest) {
    if (o.json) {
        AppendJsonRow(row, number, newest && o.marks, out.text);
    } else {
        AppendTextRow(row, newest && o.marks, widths, out.text);
    }
    // Below a full block this only gathers. A false return tells of a block handed on earlier,
    // since the newest one is still being written.
    return out.Spill();
}

Outcome PrintExamined(Source& source, const Examined& examined, std::uint32_t from,
                      RowPrinter& printer, std::string* last) {
    const layout::Examination& exam = examined.exam;
    if (exam.capacity == 0) {
        return Outcome::Done;
    }
    bool moved = false;
    return WalkRing(
        source, exam.length, exam.capacity, exam.ring, examined.markers, from,
        [&](const char* row, std::uint32_t r, const layout::RowLook& look) {
            // True passes over a row without an event; false would end the walk as a failed
            // output.
            if (!look.written) {
                return true;
            }
            if (last != nullptr) {
                last->assign(row, layout::kRowLength);
            }
            return printer.Print(row, r, r == exam.ring.newest);
        },
        moved);
}

std::uint32_t FirstPrinted(const Examined& examined, const std::optional<std::uint64_t>& last) {
    const std::vector<std::uint32_t>& order = examined.order;
    // Asking for as many rows as there are, or more, prints from the ring's start.
    if (!last || *last >= order.size()) {
        return 0;
    }
    // The position just past the last row, so that the walk shows nothing.
    if (*last == 0) {
        return examined.exam.ring.inUse;
    }
    // Counted among the rows that hold events, as ring positions also include rows without one.
    // With five rows in `order` and `last` 2, order[3] is the first printed.
    return layout::PositionOf(examined.exam.capacity, examined.exam.ring,
                              order[order.size() - static_cast<std::size_t>(*last)]);
}

void WarnDamaged(const std::string& shown, std::FILE* err) {
    std::fprintf(err,
                 "qv-eventlog: %s: damaged; the rows still readable are shown "
                 "(--check names the damage)\n",
                 shown.c_str());
}

int PrintLog(const std::string& file, const PrintOptions& options, std::FILE* out, std::FILE* err) {
    const std::string shown = Shown(file);
    const auto fail = [&](Outcome outcome) {
        std::fprintf(err, "qv-eventlog: %s: %s\n", shown.c_str(), Describe(outcome));
        return 2;
    };
    zel::osdep::BinaryFile opened;
    if (!OpenArgumentForReading(opened, file, err)) {
        return 2;
    }
    FileSource source(opened);
    Output output(out);
    if (options.json && !options.last) {
        // A sound log in one reading.
        const std::int64_t length = source.Length();
        bool damaged = false;
        const Outcome streamed = length < 0
                                     ? Outcome::ReadFailed
                                     : StreamSoundJson(
                                           source, static_cast<std::uint64_t>(length), output.text,
                                           [&] { return output.Spill(); }, damaged);
        if (streamed == Outcome::Done) {
            if (damaged) {
                WarnDamaged(shown, err);
            }
            return output.Flush() ? 0 : 2;
        }
        if (streamed == Outcome::OutputFailed) {
            return 2;
        }
        // NotApplicable has printed nothing, so going on to the second way repeats no row.
        if (streamed != Outcome::NotApplicable) {
            // The rows gathered before the failure would be lost without this flush.
            output.Flush();
            return fail(streamed);
        }
    }
    // Examined first, then read again in the ring's order.
    TextWidths widths;
    Examined examined;
    // Text takes its column widths from the blocks as they are examined, so the widths are known
    // before the first line without another reading.
    const Outcome outcome =
        options.json ? ExamineSource(source, examined)
                     : ExamineSource(source, examined,
                                     [&](std::uint32_t first, std::uint32_t count,
                                         const char* rows) { widths.See(first, count, rows); });
    if (outcome != Outcome::Done) {
        return fail(outcome);
    }
    if (!examined.exam.findings.empty()) {
        WarnDamaged(shown, err);
    }
    const std::uint32_t from = FirstPrinted(examined, options.last);
    RowPrinter printer(options, output);
    if (!options.json) {
        const std::uint32_t firstRow =
            from < examined.exam.ring.inUse
                ? layout::RowAt(examined.exam.capacity, examined.exam.ring, from)
                : 0;
        std::size_t index = examined.order.size();
        for (std::size_t i = 0; i < examined.order.size(); ++i) {
            if (examined.order[i] == firstRow) {
                index = i;
                break;
            }
        }
        printer.widths = widths.Widest(examined.order, index);
    }
    const Outcome printed = PrintExamined(source, examined, from, printer);
    // A failed output ends without an error line, unlike a failed reading.
    if (printed == Outcome::OutputFailed) {
        return 2;
    }
    if (printed != Outcome::Done) {
        output.Flush();
        return fail(printed);
    }
    return output.Flush() ? 0 : 2;
}

}  // namespace qv::eventlog
