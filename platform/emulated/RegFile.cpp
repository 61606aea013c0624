/*
 * Turns the bytes of a registry script into an ordered list of statements (create or delete a key,
 * set or delete a value) without applying them. The bytes are decoded to UTF-16 first, then Reader
 * cuts the text into lines and handles them from top to bottom. A key line sets the current key,
 * which the value lines after it copy into their statements. The line position is shared state,
 * since a byte list may take up several lines. The first error stops the reading; the result then
 * holds its line and message beside the statements read before it.
 */
#include "platform/emulated/RegFile.h"

#include <cstdint>
#include <optional>

#include "platform/CodePage.h"
#include "platform/emulated/Unicode.h"

namespace qv::platform::emulated {

namespace {

// Applies to each name between backslashes, not to the whole path.
constexpr std::size_t kMaxKeyNameLength = 255;

// ---- decoding ----

std::u16string DecodeAnsi(std::string_view in) {
    std::u16string out;
    // The system's conversion takes an int count; larger files are cut, never
    // misread.
    constexpr std::size_t kChunk = 1U << 20;
    // The last part may be shorter: 1,500,000 bytes are converted as 1,048,576 and then 451,424.
    for (std::size_t at = 0; at < in.size(); at += kChunk) {
        const std::string_view part = in.substr(at, kChunk);
        const int n = static_cast<int>(part.size());
        // The call without a buffer only asks for the size; the second one writes into the space
        // just added behind the earlier parts.
        const int needed = MultiByteToWideChar(CP_ACP, 0, part.data(), n, nullptr, 0);
        if (needed <= 0) {
            break;
        }
        const std::size_t old = out.size();
        out.resize(old + static_cast<std::size_t>(needed));
        const int got = MultiByteToWideChar(CP_ACP, 0, part.data(), n, &out[old], needed);
        out.resize(old + static_cast<std::size_t>(got > 0 ? got : 0));
    }
    return out;
}

// The order matters. A byte order mark decides at once; without one, valid UTF-8 is preferred, and
// the ANSI code page comes last because it has no such validity test here to rule it out.
std::u16string Decode(std::string_view bytes) {
    // The casts are needed where char is signed: a 0xFF byte would otherwise compare as -1.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string out;
        out.reserve(bytes.size() / 2);
        // A lone last byte is no character.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            // Low byte first: 41 00 becomes 0x0041.
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        }
        return out;
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        return Utf8ToUtf16(bytes.substr(3), Utf8Rules::Strict);
    }
    // Plain ASCII passes here too. An ANSI text with 0xE9 before an ASCII letter is not valid
    // UTF-8 and goes on to DecodeAnsi.
    if (std::optional<std::u16string> utf8 = Utf8ToUtf16IfValid(bytes, Utf8Rules::Strict)) {
        return *utf8;
    }
    return DecodeAnsi(bytes);
}

// ---- lines ----

bool IsSpace(char16_t c) {
    // The line feed is left out, as SplitLines has already cut the text there.
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v';
}

std::u16string_view TrimLeft(std::u16string_view s) {
    while (!s.empty() && IsSpace(s.front())) {
        s.remove_prefix(1);
    }
    return s;
}

std::u16string_view TrimRight(std::u16string_view s) {
    while (!s.empty() && IsSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

std::u16string_view Trim(std::u16string_view s) {
    return TrimRight(TrimLeft(s));
}

char16_t AsciiUpper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Folds ASCII letters only; b is expected to be ASCII, as its chars are widened one by one.
bool EqualsAsciiNoCase(std::u16string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(static_cast<char16_t>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool StartsWithAsciiNoCase(std::u16string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsAsciiNoCase(s.substr(0, prefix.size()), prefix);
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    const char16_t u = AsciiUpper(c);
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    return -1;
}

// 1 to maxDigits hex digits, the whole text.
std::optional<std::uint32_t> ParseHex(std::u16string_view s, std::size_t maxDigits) {
    // The limit counts leading zeros as well. With at most 8 digits, as the callers ask, the
    // shifts below cannot lose bits of the 32-bit result.
    if (s.empty() || s.size() > maxDigits) {
        return std::nullopt;
    }
    std::uint32_t v = 0;
    for (char16_t c : s) {
        const int d = HexDigit(c);
        if (d < 0) {
            return std::nullopt;
        }
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return v;
}

// The whole name must match, in its long or short form and in either case: "hklm" is found,
// "HKLM2" is not.
std::optional<HKEY> HiveByName(std::u16string_view name) {
    struct Name {
        const char* full;
        const char* shortName;
        HKEY hive;
    };
    const Name names[] = {
        {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
        {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
        {"HKEY_USERS", "HKU", HKEY_USERS},
        {"HKEY_CURRENT_CONFIG", "HKCC", HKEY_CURRENT_CONFIG},
    };
    for (const Name& n : names) {
        if (EqualsAsciiNoCase(name, n.full) || EqualsAsciiNoCase(name, n.shortName)) {
            return n.hive;
        }
    }
    return std::nullopt;
}

// Low byte first whatever the byte order of the host, without a terminator.
void AppendUtf16(std::vector<BYTE>& out, std::u16string_view s) {
    for (char16_t c : s) {
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
}

// Good for one Run, which moves the result out. The object must stay where it was built: lines
// holds views into text, and moving a short string would leave them pointing into the old object.
class Reader {
  public:
    explicit Reader(std::u16string text) : text(std::move(text)) { SplitLines(); }

    RegFileContents Run() {
        std::size_t first = 0;
        while (first < lines.size() && Trim(lines[first]).empty()) {
            ++first;
        }
        if (first == lines.size()) {
            return std::move(result);  // an empty file sets nothing
        }
        // The header must be on the very first line. Blank lines before it were skipped only to
        // tell an empty file from one that starts wrongly.
        if (first != 0 ||
            !EqualsAsciiNoCase(TrimRight(lines[0]), "Windows Registry Editor Version 5.00")) {
            Fail(1, "the first line is not \"Windows Registry Editor Version 5.00\"");
            return std::move(result);
        }
        // Bytes may move index on over continuation lines, so the increment goes to the first line
        // not yet used. Line numbers start at 1, which leaves errorLine 0 to mean no error.
        for (index = 1; index < lines.size() && result.errorLine == 0; ++index) {
            Line(TrimLeft(lines[index]));
        }
        return std::move(result);
    }

  private:
    void SplitLines() {
        std::size_t start = 0;
        // Runs one step past the last character so that a final line without a line feed is stored
        // as well. An empty text gives one empty line.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == u'\n') {
                std::u16string_view line(text.data() + start, i - start);
                if (!line.empty() && line.back() == u'\r') {
                    line.remove_suffix(1);
                }
                lines.push_back(line);
                start = i + 1;
            }
        }
    }

    unsigned LineNumber() const { return static_cast<unsigned>(index + 1); }

    // Only records the error; the caller has to return by itself, and the loop in Run then stops.
    void Fail(unsigned line, std::string message) {
        result.errorLine = line;
        result.error = std::move(message);
    }
    void Fail(std::string message) { Fail(LineNumber(), std::move(message)); }

    void Add(RegFileStatement statement) { result.statements.push_back(std::move(statement)); }

    // Expects a line already trimmed on the left, since its first character decides what it is.
    void Line(std::u16string_view line) {
        if (line.empty() || line.front() == u';') {
            return;
        }
        if (line.front() == u'[') {
            Section(line);
        } else if (line.front() == u'"' || line.front() == u'@') {
            Value(line);
        } else {
            Fail("a line must be a [key], a value (\"name\"=... or @=...) or a ; comment");
        }
    }

    void Section(std::u16string_view line) {
        // The last bracket closes the key, so a name may contain one: [HKCU\a]b] names the key
        // "a]b".
        const std::size_t close = line.rfind(u']');
        if (close == std::u16string_view::npos) {
            Fail("the key name has no closing ']'");
            return;
        }
        const std::u16string_view rest = Trim(line.substr(close + 1));
        if (!rest.empty() && rest.front() != u';') {
            Fail("text after the closing ']'");
            return;
        }
        // The line starts with '[', so close is at least 1 and the length cannot wrap around.
        std::u16string_view path = line.substr(1, close - 1);
        RegFileStatement s;
        s.line = LineNumber();
        s.kind = RegFileStatement::Kind::CreateKey;
        if (!path.empty() && path.front() == u'-') {
            s.kind = RegFileStatement::Kind::DeleteKey;
            path.remove_prefix(1);
        }
        // At least one name is stored even for an empty path, which keeps names.front() valid.
        // HKCU\A\\B is cut into HKCU, A, an empty name and B.
        std::vector<std::u16string_view> names;
        for (std::size_t from = 0;;) {
            const std::size_t slash = path.find(u'\\', from);
            names.push_back(
                path.substr(from, slash == std::u16string_view::npos ? slash : slash - from));
            if (slash == std::u16string_view::npos) {
                break;
            }
            from = slash + 1;
        }
        const std::optional<HKEY> hive = HiveByName(names.front());
        if (!hive) {
            Fail("the key does not start with a hive such as HKEY_LOCAL_MACHINE");
            return;
        }
        s.hive = *hive;
        for (std::size_t i = 1; i < names.size(); ++i) {
            if (names[i].size() > kMaxKeyNameLength) {
                Fail("a key name is longer than 255 characters");
                return;
            }
            // No call of the registry could name such a key: they all take
            // terminated names.
            if (names[i].find(u'\0') != std::u16string_view::npos) {
                Fail("a key name holds a null character");
                return;
            }
            if (!names[i].empty()) {  // as the registry does, doubled backslashes count once
                s.key.emplace_back(names[i]);
            }
        }
        // A deleted key cannot take values, so a value line that follows it fails until the next
        // [key] opens one.
        if (s.kind == RegFileStatement::Kind::DeleteKey) {
            hasKey = false;
        } else {
            hasKey = true;
            // The copies have to be taken before Add moves the statement away.
            currentHive = s.hive;
            currentKey = s.key;
        }
        Add(std::move(s));
    }

    // A quoted text starting at s[0] == '"'; on success `s` is left behind
    // the closing quote.
    std::optional<std::u16string> Quoted(std::u16string_view& s) {
        std::u16string out;
        for (std::size_t i = 1; i < s.size(); ++i) {
            const char16_t c = s[i];
            if (c == u'"') {
                // For "ab"=1 the closing quote is at index 3, so four characters go and =1
                // remains.
                s.remove_prefix(i + 1);
                return out;
            }
            if (c == u'\\') {
                // Taking the escaped character here, with ++i, keeps an escaped quote from ending
                // the text.
                if (i + 1 < s.size() && (s[i + 1] == u'\\' || s[i + 1] == u'"')) {
                    out.push_back(s[++i]);
                    continue;
                }
                Fail("a backslash in quotes must be followed by \\ or \"");
                return std::nullopt;
            }
            out.push_back(c);
        }
        Fail("a quoted text has no closing quote");
        return std::nullopt;
    }

    // Handles the name, '=' and data in turn. After @ the valueName is left as the statement was
    // constructed.
    void Value(std::u16string_view line) {
        if (!hasKey) {
            Fail("a value before any [key]");
            return;
        }
        RegFileStatement s;
        s.line = LineNumber();  // a byte list may go on over further lines
        s.hive = currentHive;
        s.key = currentKey;
        if (line.front() == u'@') {
            line.remove_prefix(1);
        } else {
            // Quoted has already reported the error when it returns nothing.
            std::optional<std::u16string> name = Quoted(line);
            if (!name) {
                return;
            }
            if (name->find(u'\0') != std::u16string::npos) {
                Fail("a value name holds a null character");
                return;
            }
            s.valueName = std::move(*name);
        }
        line = TrimLeft(line);
        if (line.empty() || line.front() != u'=') {
            Fail("the value name is not followed by '='");
            return;
        }
        line = TrimLeft(line.substr(1));
        // The statement is added only after its data has been read in full, so a failed line
        // leaves no half-filled one behind.
        if (!Data(line, s)) {
            return;
        }
        Add(std::move(s));
    }

    bool Data(std::u16string_view data, RegFileStatement& s) {
        if (Trim(data) == u"-") {
            s.kind = RegFileStatement::Kind::DeleteValue;
            return true;
        }
        s.kind = RegFileStatement::Kind::SetValue;
        if (!data.empty() && data.front() == u'"') {
            std::optional<std::u16string> text = Quoted(data);
            if (!text) {
                return false;
            }
            // Quoted has moved data behind the closing quote. Only blanks may remain; even a ;
            // comment is an error here.
            if (!Trim(data).empty()) {
                Fail("text after the closing quote");
                return false;
            }
            s.type = REG_SZ;
            AppendUtf16(s.data, *text);
            // The terminator is part of the data: "A" is stored as 41 00 00 00. The explicit
            // length is needed, as a view made from the bare literal would be empty.
            AppendUtf16(s.data, std::u16string_view(u"\0", 1));
            return true;
        }
        if (StartsWithAsciiNoCase(data, "dword:")) {
            const std::optional<std::uint32_t> v = ParseHex(Trim(data.substr(6)), 8);
            if (!v) {
                Fail("dword: must be followed by 1 to 8 hexadecimal digits");
                return false;
            }
            s.type = REG_DWORD;
            // Stored low byte first: dword:1f becomes 1F 00 00 00.
            for (int shift = 0; shift < 32; shift += 8) {
                s.data.push_back(static_cast<BYTE>((*v >> shift) & 0xFFU));
            }
            return true;
        }
        if (StartsWithAsciiNoCase(data, "hex:")) {
            s.type = REG_BINARY;
            return Bytes(data.substr(4), s.data);
        }
        if (StartsWithAsciiNoCase(data, "hex(")) {
            // In hex(7):41,00 the bracket is at 5, the type is "7" and the bytes start at 7. The
            // type is hexadecimal, so hex(b) means 11.
            const std::size_t close = data.find(u')');
            const std::optional<std::uint32_t> type = close == std::u16string_view::npos
                                                          ? std::nullopt
                                                          : ParseHex(data.substr(4, close - 4), 8);
            // A missing bracket leaves type empty, and testing that first keeps close from being
            // used as an index.
            if (!type || close + 1 >= data.size() || data[close + 1] != u':') {
                Fail("hex( must be followed by a hexadecimal type and \"):\"");
                return false;
            }
            s.type = *type;
            return Bytes(data.substr(close + 2), s.data);
        }
        Fail("the value must be \"text\", dword:, hex:, hex(type): or -");
        return false;
    }

    // Comma-separated bytes; a trailing backslash continues the list on the
    // next line.
    bool Bytes(std::u16string_view list, std::vector<BYTE>& out) {
        // Errors in the list are reported at its first line, even after index has moved on.
        const unsigned startLine = LineNumber();
        std::u16string joined;
        for (;;) {
            const std::u16string_view part = TrimRight(list);
            if (part.empty() || part.back() != u'\\') {
                joined.append(part);
                break;
            }
            // Lines are joined without a separator, so the comma must stand before the backslash:
            // "01,\" and "  02" give "01,02".
            joined.append(part.substr(0, part.size() - 1));
            if (index + 1 >= lines.size()) {
                Fail(startLine, "the byte list continues past the end of the file");
                return false;
            }
            ++index;
            list = TrimLeft(lines[index]);
        }
        std::u16string_view rest = joined;
        // An empty list is valid and gives a value with no bytes.
        if (Trim(rest).empty()) {
            return true;
        }
        for (;;) {
            const std::size_t comma = rest.find(u',');
            const std::u16string_view token = Trim(rest.substr(0, comma));
            const bool last = comma == std::u16string_view::npos;
            // "01,02," ends here with two bytes, while "01,,02" and a lone comma fail in ParseHex,
            // which rejects an empty token.
            if (token.empty() && last && !out.empty()) {
                return true;  // a trailing comma
            }
            // One digit is enough: "1" gives 0x01.
            const std::optional<std::uint32_t> b = ParseHex(token, 2);
            if (!b) {
                Fail(startLine, "bytes must be pairs of hexadecimal digits separated by commas");
                return false;
            }
            out.push_back(static_cast<BYTE>(*b));
            if (last) {
                return true;
            }
            rest.remove_prefix(comma + 1);
        }
    }

    // Owns the characters that lines points into, so it must not change after SplitLines.
    std::u16string text;
    std::vector<std::u16string_view> lines;
    std::size_t index = 0;
    RegFileContents result;
    // While this is false, currentHive and currentKey are not to be used; they may still hold an
    // earlier key.
    bool hasKey = false;
    HKEY currentHive = nullptr;
    std::vector<std::u16string> currentKey;
};

}  // namespace

// Decode returns its own copy of the text, and the temporary Reader lives until Run has returned,
// so its line views stay valid throughout.
RegFileContents ReadRegFile(std::string_view bytes) {
    return Reader(Decode(bytes)).Run();
}

}  // namespace qv::platform::emulated
