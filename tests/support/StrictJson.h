// A strict reader of one JSON text (RFC 8259), for tests and fuzz targets
// that judge what a program prints: every rule is held, nothing is let pass
// that another reader might refuse (a raw control character, a leading zero,
// a lone surrogate, bytes that are not UTF-8, text after the value).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::test::json {

// Reads a JSON text by recursive descent into a tree of Value nodes. Read puts a Reader on its own
// stack, skips leading whitespace and calls ReadValue, which picks a branch by the next byte and
// calls itself for array elements and member values. The methods share a cursor, `at`, that moves
// forward through the text, and a message, `why`, whose emptiness at the end is the verdict. A
// method that fails returns false and its callers hand that up at once, so after a failure the
// tree may be partly filled.
struct Value {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Kind::Null;
    // Numbers are not converted, so no precision is lost, and 1 and 1.0 stay different texts.
    std::string text;          // a string's characters in UTF-8, a number's literal, "true"/"false"
    std::vector<Value> items;  // an array's
    // A repeated name is kept as a further entry, since nothing compares it with the earlier ones.
    std::vector<std::pair<std::string, Value>> members;  // an object's, in order
};

class Reader {
  public:
    // Reads `text` whole into `value`; false, with `error` saying where and
    // why, when it is not one JSON text.
    static bool Read(std::string_view text, Value& value, std::string& error) {
        // Expects a freshly made `value`: string characters, items and members are appended to
        // what it already holds.
        Reader r(text);
        r.Whitespace();
        const bool read = r.ReadValue(value, 0);
        r.Whitespace();
        // ReadValue stops right behind one value, so a second one or stray bytes show up as a
        // cursor short of the end.
        if (read && r.at != text.size()) {
            r.Fail("text after the value");
        }
        // Assigned on success too, which clears a message left from an earlier call. Each failing
        // path goes through Fail, so an empty message means success.
        error = r.why;
        return error.empty();
    }

  private:
    explicit Reader(std::string_view text) : s(text) {}

    // Keeps the first message, the one nearest the cause, when a caller further up fails as well.
    // Returns false so that callers can write `return Fail(...)`. The offset counts from zero:
    // "[1,]" gives "not a value at byte 3".
    bool Fail(const char* what) {
        if (why.empty()) {
            why = std::string(what) + " at byte " + std::to_string(at);
        }
        return false;
    }
    bool Whitespace() {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r')) {
            ++at;
        }
        return true;
    }
    // A text that ends early compares unequal, because substr clamps its length. What follows the
    // word is left to the caller: "nullx" passes here and Read then refuses the "x".
    bool Literal(std::string_view word) {
        if (s.substr(at, word.size()) != word) {
            return Fail("not a value");
        }
        at += word.size();
        return true;
    }
    bool Digits() {
        const std::size_t start = at;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
            ++at;
        }
        return at != start || Fail("digits expected");
    }
    // Checks the grammar while moving the cursor, then copies the span it passed over. In "01" the
    // number ends after the zero, and Read reports text after the value at byte 1.
    bool ReadNumber(Value& v) {
        const std::size_t start = at;
        if (at < s.size() && s[at] == '-') {
            ++at;
        }
        if (at < s.size() && s[at] == '0') {
            ++at;  // a zero stands alone: no digit may follow it
        } else if (!Digits()) {
            return false;
        }
        // A point or an exponent needs a digit behind it, so "1." and "1e+" are refused.
        if (at < s.size() && s[at] == '.') {
            ++at;
            if (!Digits()) {
                return false;
            }
        }
        if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
            ++at;
            if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
                ++at;
            }
            if (!Digits()) {
                return false;
            }
        }
        v.kind = Value::Kind::Number;
        v.text = std::string(s.substr(start, at - start));
        return true;
    }
    static void PutUtf8(std::uint32_t c, std::string& out) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    bool Hex4(std::uint32_t& unit) {
        unit = 0;
        for (int i = 0; i < 4; ++i, ++at) {
            if (at >= s.size()) {
                return Fail("escape cut short");
            }
            const char c = s[at];
            const int d = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            if (d < 0) {
                return Fail("not a hexadecimal digit");
            }
            unit = unit * 16 + static_cast<std::uint32_t>(d);
        }
        return true;
    }
    // One character of UTF-8 as the standard has it: shortest form, no
    // surrogate, at most U+10FFFF.
    bool Utf8(std::string& out) {
        const auto b = static_cast<unsigned char>(s[at]);
        // C0 and C1 could begin only overlong forms, F5 and above lie beyond U+10FFFF, and 80 to
        // BF are continuation bytes; none may lead.
        const int extra = b >= 0xC2 && b <= 0xDF   ? 1
                          : b >= 0xE0 && b <= 0xEF ? 2
                          : b >= 0xF0 && b <= 0xF4 ? 3
                                                   : -1;
        // The test for a bad lead comes first, because -1 cast to size_t would spoil the sum. The
        // second part refuses a sequence that the end of the text cuts off.
        if (extra < 0 || at + static_cast<std::size_t>(extra) >= s.size()) {
            return Fail("not UTF-8");
        }
        // The shift leaves the lead byte's payload bits: masks 1F, 0F and 07 for one, two and
        // three further bytes.
        std::uint32_t c = b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto t = static_cast<unsigned char>(s[at + static_cast<std::size_t>(k)]);
            if ((t & 0xC0) != 0x80) {
                return Fail("not UTF-8");
            }
            c = (c << 6) | (t & 0x3FU);
        }
        // Two-byte forms need no check here, since a lead of C2 or more already gives at least
        // 0x80. ED A0 80 decodes to D800 and is refused as a surrogate.
        if ((extra == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
            (extra == 3 && (c < 0x10000 || c > 0x10FFFF))) {
            return Fail("not UTF-8");
        }
        out.append(s.substr(at, static_cast<std::size_t>(extra) + 1));
        at += static_cast<std::size_t>(extra) + 1;
        return true;
    }
    // Serves string values and member names alike; the caller has seen the opening quote at the
    // cursor. Appends the decoded characters to `out`.
    bool ReadString(std::string& out) {
        ++at;  // the opening quote
        for (;;) {
            if (at >= s.size()) {
                return Fail("string not closed");
            }
            const auto c = static_cast<unsigned char>(s[at]);
            if (c == '"') {
                ++at;
                return true;
            }
            if (c < 0x20) {
                return Fail("control character in a string");
            }
            // Utf8 moves the cursor past the whole sequence itself, hence the `continue` before
            // the increment below.
            if (c >= 0x80) {
                if (!Utf8(out)) {
                    return false;
                }
                continue;
            }
            ++at;
            if (c != '\\') {
                out.push_back(static_cast<char>(c));
                continue;
            }
            if (at >= s.size()) {
                return Fail("escape cut short");
            }
            const char e = s[at++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out.push_back(e);
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    std::uint32_t unit = 0;
                    if (!Hex4(unit)) {
                        return false;
                    }
                    // A low surrogate is valid only as the second half of a pair, which the next
                    // branch consumes, so one met here has no partner.
                    if (unit >= 0xDC00 && unit <= 0xDFFF) {
                        return Fail("lone low surrogate");
                    }
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        std::uint32_t low = 0;
                        if (s.substr(at, 2) != "\\u" || (at += 2, !Hex4(low)) || low < 0xDC00 ||
                            low > 0xDFFF) {
                            return Fail("lone high surrogate");
                        }
                        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200
                        // = U+1F600.
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    }
                    PutUtf8(unit, out);
                    break;
                }
                default:
                    return Fail("unknown escape");
            }
        }
    }
    // Callers skip whitespace first. The kind is set before the content is read, so it says
    // nothing about success.
    bool ReadValue(Value& v, int depth) {
        // Bounds the recursion, and with it the stack used on hostile nesting. The outermost value
        // has depth 0, so 65 arrays inside one another pass and a 66th fails.
        if (depth > 64) {
            return Fail("nested too deep");
        }
        if (at >= s.size()) {
            return Fail("value expected");
        }
        switch (s[at]) {
            case 'n':
                v.kind = Value::Kind::Null;
                return Literal("null");
            case 't':
                v.kind = Value::Kind::Boolean;
                v.text = "true";
                return Literal("true");
            case 'f':
                v.kind = Value::Kind::Boolean;
                v.text = "false";
                return Literal("false");
            case '"':
                v.kind = Value::Kind::String;
                return ReadString(v.text);
            case '[': {
                v.kind = Value::Kind::Array;
                ++at;
                Whitespace();
                if (at < s.size() && s[at] == ']') {
                    ++at;
                    return true;
                }
                for (;;) {
                    // The element is added first and filled in place. The reference stays valid
                    // because the nested call changes the element's own vectors, not this one.
                    v.items.emplace_back();
                    if (!ReadValue(v.items.back(), depth + 1)) {
                        return false;
                    }
                    Whitespace();
                    // After a comma the loop goes back to ReadValue, which finds no value in "]";
                    // this is what refuses a trailing comma.
                    if (at < s.size() && s[at] == ',') {
                        ++at;
                        Whitespace();
                        continue;
                    }
                    if (at < s.size() && s[at] == ']') {
                        ++at;
                        return true;
                    }
                    return Fail("',' or ']' expected");
                }
            }
            case '{': {
                v.kind = Value::Kind::Object;
                ++at;
                Whitespace();
                if (at < s.size() && s[at] == '}') {
                    ++at;
                    return true;
                }
                for (;;) {
                    // Checked on every round, so {"a":1,} fails at byte 7, where a name must
                    // follow the comma.
                    if (at >= s.size() || s[at] != '"') {
                        return Fail("a member's name expected");
                    }
                    v.members.emplace_back();
                    if (!ReadString(v.members.back().first)) {
                        return false;
                    }
                    Whitespace();
                    if (at >= s.size() || s[at] != ':') {
                        return Fail("':' expected");
                    }
                    ++at;
                    Whitespace();
                    if (!ReadValue(v.members.back().second, depth + 1)) {
                        return false;
                    }
                    Whitespace();
                    if (at < s.size() && s[at] == ',') {
                        ++at;
                        Whitespace();
                        continue;
                    }
                    if (at < s.size() && s[at] == '}') {
                        ++at;
                        return true;
                    }
                    return Fail("',' or '}' expected");
                }
            }
            default:
                // A leading "+" or "." does not begin a JSON number and falls through to the
                // failure.
                if (s[at] == '-' || (s[at] >= '0' && s[at] <= '9')) {
                    return ReadNumber(v);
                }
                return Fail("not a value");
        }
    }

    // A view of the caller's text, which must outlive the Reader; the Value tree holds copies.
    std::string_view s;
    // Stays at or below s.size(), which the substr calls rely on: beyond the end they would throw.
    std::size_t at = 0;
    std::string why;
};

}  // namespace qv::test::json
