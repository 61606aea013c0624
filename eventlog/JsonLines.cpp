#include "eventlog/JsonLines.h"

#include <algorithm>
#include <cstring>

#include "eventlog/Text.h"

namespace qv::eventlog {

namespace {

// A character JSON holds only escaped ('"', '\\', a control character),
// written at `p`, which has room for six bytes; returns the end.
char* PutJsonEscape(unsigned c, char* p) {
    static const char kHex[] = "0123456789abcdef";
    *p++ = '\\';
    switch (c) {
        case '"':
        case '\\':
            *p++ = static_cast<char>(c);
            break;
        case '\n':
            *p++ = 'n';
            break;
        case '\r':
            *p++ = 'r';
            break;
        case '\t':
            *p++ = 't';
            break;
        default:
            std::memcpy(p, "u00", 3);
            p += 3;
            *p++ = kHex[(c >> 4) & 15];
            *p++ = kHex[c & 15];
            break;
    }
    return p;
}

void AppendJsonEscape(unsigned c, std::string& out) {
    char escape[6];
    out.append(escape, static_cast<std::size_t>(PutJsonEscape(c, escape) - escape));
}

// UTF-8 as a JSON string: C0, DEL and C1 controls escaped, as '"' and '\\'.
void AppendJsonString(std::string_view utf8, std::string& out) {
    out.push_back('"');
    std::size_t plain = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const bool c1 = c == 0xC2 && i + 1 < utf8.size() &&
                        (static_cast<unsigned char>(utf8[i + 1]) & 0xE0) == 0x80;
        if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7F && !c1) {
            continue;
        }
        out.append(utf8.data() + plain, i - plain);
        if (c1) {
            AppendJsonEscape(static_cast<unsigned char>(utf8[++i]), out);
        } else {
            AppendJsonEscape(c, out);
        }
        plain = i + 1;
    }
    out.append(utf8.data() + plain, utf8.size() - plain);
    out.push_back('"');
}

// Bytes a JSON string holds as they are, with no escape of the log's or of
// JSON's to undo or make and no conversion: the printable ASCII characters
// but '"', '\\' and '&'.
struct PlainBytes {
    bool plain[256] = {};
    constexpr PlainBytes() {
        for (int c = 0x20; c < 0x7F; ++c) {
            plain[c] = c != '"' && c != '\\' && c != '&';
        }
    }
};
constexpr PlainBytes kPlain;

// Whether the eight bytes at `p` are all plain (kPlain), tested together.
bool EightPlain(const char* p) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    std::uint64_t x = 0;
    std::memcpy(&x, p, 8);
    // With no high bit in x, no byte carries into the next: y - n ones sets
    // the high bit of each byte of y below n (and, borrowing, maybe of those
    // above it), x + ones that of each 0x7F. A high bit in x shows as itself.
    const auto zeroAt = [&](unsigned char c) { return (x ^ (kOnes * c)) - kOnes; };
    return ((x | (x + kOnes) | (x - kOnes * 0x20) | zeroAt('"') | zeroAt('\\') | zeroAt('&')) &
            kHighs) == 0;
}

// The ASCII cell as a JSON string at `at`, which has room for six bytes a
// byte of it; false, writing nothing, when the cell holds other text.
bool PutAsciiJsonCell(std::string_view cell, char*& at) {
    char* p = at;
    *p++ = '"';
    const char* from = cell.data();
    const char* const end = from + cell.size();
    for (;;) {
        // Eight plain bytes are copied together, those before the next byte
        // that is not one at a time: the word test fails once a byte that
        // needs more than a copy.
        while (end - from >= 8 && EightPlain(from)) {
            std::memcpy(p, from, 8);
            p += 8;
            from += 8;
        }
        while (from != end && kPlain.plain[static_cast<unsigned char>(*from)]) {
            *p++ = *from++;
        }
        if (from == end) {
            break;
        }
        const auto c = static_cast<unsigned char>(*from);
        if (c >= 0x80) {
            return false;
        }
        char unescaped = static_cast<char>(c);
        std::size_t n = 1;
        if (c == '&') {
            n = std::max<std::size_t>(
                1, layout::EscapeAt(std::string_view(from, static_cast<std::size_t>(end - from)),
                                    unescaped));
        }
        from += n;
        if (unescaped != '"' && unescaped != '\\' &&
            static_cast<unsigned char>(unescaped) >= 0x20 && unescaped != 0x7F) {
            *p++ = unescaped;
            continue;
        }
        p = PutJsonEscape(static_cast<unsigned char>(unescaped), p);
    }
    *p++ = '"';
    at = p;
    return true;
}

// Whether the cell is a JSON number: digits without a leading zero, within
// the integers a double holds exactly (15 digits are).
bool IsJsonNumber(std::string_view text) {
    if (text.empty() || text.size() > 15 || (text[0] == '0' && text.size() > 1)) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void AppendJsonRow(const char* row, std::uint32_t number, bool newest, std::string& out) {
    const layout::RowTexts t = layout::TextsOfRow(row);
    // A line is put together in place and appended whole: a log is printed
    // a hundred thousand rows at once. Its ASCII cells cannot outgrow the
    // room; a cell of other text is converted aside.
    char line[4096];
    char* at = line;
    const auto put = [&](std::string_view text) {
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    };
    thread_local std::string scratch;
    thread_local std::string utf8;
    thread_local std::string converted;
    // A field's name is taken as the literal it is, so that it is copied at
    // a length known when compiled.
    const auto field = [&](const auto& name, std::string_view cell, bool numeric) {
        std::memcpy(at, name, sizeof name - 1);
        at += sizeof name - 1;
        if (numeric && IsJsonNumber(cell)) {
            put(cell);
            return;
        }
        if (PutAsciiJsonCell(cell, at)) {
            return;
        }
        utf8.clear();
        AppendCellText(cell, scratch, utf8);
        converted.clear();
        AppendJsonString(utf8, converted);
        if (converted.size() > sizeof line - 64 - static_cast<std::size_t>(at - line)) {
            out.append(line, static_cast<std::size_t>(at - line));
            out += converted;
            at = line;
            return;
        }
        put(converted);
    };
    put("{\"row\":");
    char digits[16];
    std::size_t n = 0;
    for (std::uint32_t v = number; n == 0 || v != 0; v /= 10) {
        digits[n++] = static_cast<char>('0' + v % 10);
    }
    while (n > 0) {
        *at++ = digits[--n];
    }
    field(",\"time\":", t.time, false);
    field(",\"priority\":", t.priority, true);
    field(",\"module\":", t.module, false);
    field(",\"line\":", t.line, true);
    field(",\"description\":", t.description, false);
    put(newest ? std::string_view(",\"newest\":true}\n")
               : std::string_view(",\"newest\":false}\n"));
    out.append(line, static_cast<std::size_t>(at - line));
}

Outcome StreamSoundJson(Source& source, std::uint64_t length, std::string& out,
                        const std::function<bool()>& spill, bool& damaged) {
    std::string markers;
    Outcome failure = Outcome::Done;
    const std::optional<layout::Ring> ring = SoundRing(source, length, markers, damaged, failure);
    if (!ring) {
        return failure == Outcome::Done ? Outcome::NotApplicable : failure;
    }
    const std::uint32_t capacity = *layout::CapacityOfLength(length);
    bool moved = false;
    bool printed = false;
    const Outcome walked = WalkRing(
        source, length, capacity, *ring, markers, 0,
        [&](const char* row, std::uint32_t r, const layout::RowLook& look) {
            // An append since takes the highlight from the newest row.
            damaged = damaged || !look.exact ||
                      (look.highlighted ? r != ring->newest : r == ring->newest && !moved);
            if (!look.written) {
                return true;
            }
            AppendJsonRow(row, r, r == ring->newest, out);
            printed = true;
            return out.size() < (std::size_t{1} << 20) || spill();
        },
        moved);
    if (walked != Outcome::Done) {
        return walked == Outcome::Overrun && !printed ? Outcome::NotApplicable : walked;
    }
    char footer[layout::kFooter.size()];
    if (!source.ReadAt(layout::FileLength(capacity) - sizeof footer, footer, sizeof footer)) {
        return Outcome::ReadFailed;
    }
    damaged = damaged || !layout::IsFooter(footer);
    return Outcome::Done;
}

}  // namespace qv::eventlog
