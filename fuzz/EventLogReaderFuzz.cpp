// The reader over any file bytes: random ones and mutations of logs. It
// never fails, every row it reports is a written row of the file, in the
// ring's order, each once, printed as valid UTF-8 JSON with no raw control
// character; a file it finds well-formed is one to the tests' own judge of
// the format; and the shortcut that streams a sound log prints just what
// the examination does.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "eventlog/Check.h"
#include "eventlog/JsonLines.h"
#include "fuzz/FuzzCheck.h"
#include "support/EventLogShape.h"

namespace {

namespace layout = qv::zel::osdep::eventlog;

bool ValidJsonLine(const std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 && !(c == '\n' && i + 1 == line.size())) {
            return false;
        }
        if (c >= 0x80) {
            const std::size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : 0;
            if (extra == 0 || i + extra >= line.size()) {
                return false;
            }
            for (std::size_t k = 1; k <= extra; ++k) {
                if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) {
                    return false;
                }
            }
            i += extra;
        }
    }
    return line.size() > 2 && line.compare(line.size() - 2, 2, "}\n") == 0;
}

// The file's bytes in memory, whose lock is always had.
class MemorySource : public qv::eventlog::Source {
  public:
    explicit MemorySource(const std::string& held) : bytes(held) {}
    bool Lock() override { return true; }
    void Unlock() override {}
    std::int64_t Length() override { return static_cast<std::int64_t>(bytes.size()); }
    bool ReadAt(std::uint64_t at, char* into, std::size_t count) override {
        if (at > bytes.size() || count > bytes.size() - at) {
            return false;
        }
        bytes.copy(into, count, static_cast<std::size_t>(at));
        return true;
    }

  private:
    const std::string& bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const layout::Examination exam = layout::Examine(bytes, bytes.size());
    qv::eventlog::CheckLines(exam, std::string_view(bytes).substr(0, layout::kMarkersLength));
    MemorySource source(bytes);
    std::string streamed;
    bool damaged = false;
    const qv::eventlog::Outcome how = qv::eventlog::StreamSoundJson(
        source, bytes.size(), streamed, [] { return true; }, damaged);
    QV_FUZZ_CHECK(how == qv::eventlog::Outcome::Done ||
                      (how == qv::eventlog::Outcome::NotApplicable && streamed.empty()),
                  "the shortcut failed on bytes in memory, or printed before it gave up");
    if (!exam.isLog) {
        QV_FUZZ_CHECK(exam.findings.empty(), "findings in what is no log");
        QV_FUZZ_CHECK(how == qv::eventlog::Outcome::NotApplicable, "rows streamed from no log");
        return 0;
    }
    const std::vector<std::uint32_t> rows =
        layout::RowsInTimeOrder(exam.capacity, exam.ring, exam.rows);
    QV_FUZZ_CHECK(rows.size() <= exam.ring.inUse, "more rows than are in use");
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::uint32_t r = rows[i];
        QV_FUZZ_CHECK(r >= 1 && r <= exam.capacity && seen.insert(r).second,
                      "a row outside the ring, or twice");
        const char* row = bytes.data() + layout::RowOffset(r);
        QV_FUZZ_CHECK(layout::LookAtRow(row).written, "a row reported that holds no event");
        std::string json;
        qv::eventlog::AppendJsonRow(row, r, r == exam.ring.newest, json);
        QV_FUZZ_CHECK(ValidJsonLine(json), "a JSON line that is not valid UTF-8 or not one line");
    }
    if (!rows.empty()) {
        QV_FUZZ_CHECK(rows.back() == exam.ring.newest, "the newest row is not the last");
    }
    // The shortcut prints what the examination would, or nothing.
    std::string examined;
    for (std::uint32_t r : rows) {
        qv::eventlog::AppendJsonRow(bytes.data() + layout::RowOffset(r), r, r == exam.ring.newest,
                                    examined);
    }
    if (how == qv::eventlog::Outcome::Done) {
        QV_FUZZ_CHECK(streamed == examined, "the shortcut printed other rows than the examination");
        QV_FUZZ_CHECK(damaged == !exam.findings.empty(),
                      "the shortcut judged the damage otherwise than the examination");
    }
    if (exam.findings.empty()) {
        qv::test::eventlog::LogCounters counters;
        const std::string fault = qv::test::eventlog::LogFileFault(bytes, exam.capacity, &counters);
        QV_FUZZ_CHECK(fault.empty(), "a well-formed verdict on a file the judge refuses");
        QV_FUZZ_CHECK(counters.inUse == exam.ring.inUse && counters.newest == exam.ring.newest,
                      "well-formed with counters other than the markers'");
    }
    return 0;
}
