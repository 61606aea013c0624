// The reader over any file bytes: random ones and mutations of logs. It
// never fails, every row it reports is a written row of the file, in the
// ring's order, each once, printed as JSON lines a strict JSON reader takes
// and as text lines, neither with a raw control character; a file it finds well-formed is one to
// the tests' own judge of the format; and the shortcut that streams a sound log prints just what
// the examination does.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "eventlog/Check.h"
#include "eventlog/JsonLines.h"
#include "eventlog/TextOutput.h"
#include "fuzz/FuzzCheck.h"
#include "support/EventLogShape.h"
#include "support/StrictJson.h"

namespace {

namespace layout = qv::zel::osdep::eventlog;

// Whether the text holds a control character (C0, DEL, or C1 in UTF-8)
// before its last byte, the line feed that ends it.
bool HoldsControl(const std::string& line) {
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c == 0x7F ||
            (c == 0xC2 && (static_cast<unsigned char>(line[i + 1]) & 0xE0) == 0x80)) {
            return true;
        }
    }
    return line.empty() || line.back() != '\n';
}

// A JSON line as a JSON reader takes it: one object, one line, its members
// those of a row in their order, a number only where a number may stand and
// then one that a double holds exactly.
bool ValidJsonLine(const std::string& line, std::string& why) {
    using qv::test::json::Value;
    if (HoldsControl(line)) {
        why = "a raw control character, or no line feed at the end";
        return false;
    }
    Value v;
    if (!qv::test::json::Reader::Read(std::string_view(line).substr(0, line.size() - 1), v, why)) {
        return false;
    }
    static const char* const kNames[] = {"row",  "time",        "priority", "module",
                                         "line", "description", "newest"};
    if (v.kind != Value::Kind::Object || v.members.size() != 7) {
        why = "not an object of seven members";
        return false;
    }
    for (std::size_t i = 0; i < 7; ++i) {
        const Value& m = v.members[i].second;
        const bool numeric = i == 0 || i == 2 || i == 4;
        const bool ok = v.members[i].first == kNames[i] &&
                        (i == 6 ? m.kind == Value::Kind::Boolean
                         : m.kind == Value::Kind::Number
                             ? numeric && m.text.size() <= 15 &&
                                   m.text.find_first_not_of("0123456789") == std::string::npos
                             : m.kind == Value::Kind::String && i != 0);
        if (!ok) {
            why = std::string("member ") + kNames[i] + " is not as a row's";
            return false;
        }
    }
    return true;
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
    qv::eventlog::CheckLines(exam, std::string_view(bytes).substr(0, layout::kRowsOffset),
                             exam.isLog && bytes.size() >= layout::FileLength(exam.capacity)
                                 ? std::string_view(bytes).substr(
                                       static_cast<std::size_t>(layout::FileLength(exam.capacity)) -
                                           layout::kFooter.size(),
                                       layout::kFooter.size())
                                 : std::string_view());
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
    // A log cut short is read as the opening fills it up.
    std::string log = bytes;
    if (log.size() < layout::FileLength(exam.capacity)) {
        const std::size_t held = log.size();
        log.resize(static_cast<std::size_t>(layout::FileLength(exam.capacity)));
        layout::PutFillUp(exam.capacity, held, &log[held], log.size() - held);
        QV_FUZZ_CHECK(!exam.findings.empty() && exam.findings[0].what == layout::Damage::Length,
                      "a log cut short without a length finding");
    }
    QV_FUZZ_CHECK(rows.size() <= exam.ring.inUse, "more rows than are in use");
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::uint32_t r = rows[i];
        QV_FUZZ_CHECK(r >= 1 && r <= exam.capacity && seen.insert(r).second,
                      "a row outside the ring, or twice");
        const char* row = log.data() + layout::RowOffset(r);
        QV_FUZZ_CHECK(layout::LookAtRow(row).written, "a row reported that holds no event");
        std::string json;
        qv::eventlog::AppendJsonRow(row, r, r == exam.ring.newest, json);
        std::string why;
        QV_FUZZ_CHECK(ValidJsonLine(json, why),
                      ("a JSON line a JSON reader refuses: " + why).c_str());
        std::string text;
        qv::eventlog::AppendTextRow(row, r == exam.ring.newest, qv::eventlog::ColumnWidths{}, text);
        QV_FUZZ_CHECK(!HoldsControl(text), "a text line with a control character");
    }
    if (!rows.empty()) {
        QV_FUZZ_CHECK(rows.back() == exam.ring.newest, "the newest row is not the last");
    }
    // The shortcut prints what the examination would, or nothing.
    std::string examined;
    for (std::uint32_t r : rows) {
        qv::eventlog::AppendJsonRow(log.data() + layout::RowOffset(r), r, r == exam.ring.newest,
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
