/*
 * Turns the log's narrow text and command-line arguments into UTF-8 for printing. Narrow text
 * beyond ASCII goes through UTF-16 first, so both kinds end in the same wide conversion. The
 * conversions append to what the caller already holds. Control characters are replaced last,
 * because they are recognised by their UTF-8 bytes.
 */
#include "eventlog/Text.h"

#include <cwchar>
#include <locale>

#include "qv/zel/osdep/AnsiToWide.h"
#include "qv/zel/osdep/EventLogFormat.h"

namespace qv::eventlog {

namespace {

// The standard library's codec between UTF-16 and UTF-8.
using Utf16Codec = std::codecvt<char16_t, char, std::mbstate_t>;

const Utf16Codec& Codec() {
    // The classic locale lives as long as the program, so the reference to its facet stays valid.
    static const Utf16Codec& codec = std::use_facet<Utf16Codec>(std::locale::classic());
    return codec;
}

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

bool IsAscii(std::string_view text) {
    // The bytes are OR-ed together, so one high bit anywhere shows in the result; empty text
    // counts as ASCII.
    unsigned char any = 0;
    for (char c : text) {
        any |= static_cast<unsigned char>(c);
    }
    return any < 0x80;
}

void AppendUtf8(std::u16string_view wide, std::string& out) {
    const char16_t* from = wide.data();
    const char16_t* const end = from + wide.size();
    while (from != end) {
        // At most three bytes a unit: a pair of four bytes is two units.
        const std::size_t at = out.size();
        out.resize(at + 3 * static_cast<std::size_t>(end - from));
        std::mbstate_t state{};
        const char16_t* next = from;
        char* written = &out[at];
        const auto result =
            Codec().out(state, from, end, next, &out[at], &out[0] + out.size(), written);
        // Cut back to the bytes written. For 'A', a lone surrogate and 'B', the first round leaves
        // one byte, the replacement adds three, and the second round adds 'B': five bytes in all.
        out.resize(static_cast<std::size_t>(written - out.data()));
        from = next;
        if (result == Utf16Codec::ok || from == end) {
            break;
        }
        // A surrogate outside a pair: one unit replaced, the rest goes on.
        out += kReplacementUtf8;
        ++from;
    }
}

void AppendUtf8(std::string_view ansi, std::string& out) {
    if (IsAscii(ansi)) {
        out.append(ansi.data(), ansi.size());
        return;
    }
    const char* first = ansi.data();
    const char* last = first + ansi.size();
    // The first call gives the length for the buffer, the second fills it.
    std::u16string wide(zel::osdep::AnsiToWide(first, last, ""), u'\0');
    char16_t* end = &wide[0] + wide.size();
    zel::osdep::AnsiToWide(first, last, "", &wide[0], end);
    AppendUtf8(std::u16string_view(wide.data(), static_cast<std::size_t>(end - wide.data())), out);
}

zel::DllWString PathOfArgument(const std::string& argument) {
#ifdef _WIN32
    return zel::DllWString(argument.c_str());
#else
    std::u16string wide;
    const char* from = argument.data();
    const char* const end = from + argument.size();
    while (from != end) {
        const std::size_t at = wide.size();
        // UTF-8 never needs more units than it has bytes: one byte gives one unit, four bytes give
        // a pair.
        wide.resize(at + static_cast<std::size_t>(end - from));
        std::mbstate_t state{};
        const char* next = from;
        char16_t* written = &wide[at];
        const auto result =
            Codec().in(state, from, end, next, &wide[at], &wide[0] + wide.size(), written);
        wide.resize(static_cast<std::size_t>(written - wide.data()));
        from = next;
        if (result == Utf16Codec::ok || from == end) {
            break;
        }
        // A byte that starts no character, or one cut short at the end.
        wide.push_back(u'\xFFFD');
        // Only one byte is passed over, so a sound character right after a bad byte is kept.
        ++from;
    }
    return zel::DllWString(wide.c_str());
#endif
}

void AppendForTerminal(std::string_view utf8, std::string& out) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20 || c == 0x7F) {
            out.push_back('?');
        } else if (c == 0xC2 && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xE0) == 0x80) {
            out.push_back('?');  // U+0080 to U+009F
            ++i;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
}

void AppendCellText(std::string_view cell, std::string& scratch, std::string& out) {
    if (cell.find('&') == std::string_view::npos) {
        AppendUtf8(cell, out);
        return;
    }
    scratch.clear();
    // Escapes are undone on the narrow bytes, before conversion; `scratch` is cleared but keeps
    // its room for the next cell.
    zel::osdep::eventlog::AppendUnescaped(cell, scratch);
    AppendUtf8(scratch, out);
}

std::string Shown(const std::string& argument) {
    const zel::DllWString path = PathOfArgument(argument);
    std::string utf8;
    AppendUtf8(std::u16string_view(path.Text(), path.Size()), utf8);
    std::string shown;
    AppendForTerminal(utf8, shown);
    return shown;
}

std::size_t Width(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8) {
        // Counts the bytes that do not continue a character: C3 A9 counts as one. These are code
        // points, so a combining mark counts too.
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

}  // namespace qv::eventlog
