#include "platform/emulated/Unicode.h"

#include <wctype.h>

#include <cstddef>

#include "platform/emulated/Utf8Locale.h"

namespace qv::platform::emulated {

namespace {

struct Sequence {
    char32_t value = 0;
    std::size_t length = 0;  // 0: no sequence the rules take starts here
};

// The lead bytes of two, three and four bytes: the bits that mark them, and
// the least value of that length (below it, a form is overlong).
struct Lead {
    // Covers the marker bits and the zero bit after them, so its complement leaves the value bits:
    // 0xE0 leaves the low five.
    unsigned mask;
    unsigned marker;
    std::size_t length;
    char32_t least;
};
constexpr Lead kLeads[] = {
    {0xE0, 0xC0, 2, 0x80},
    {0xF0, 0xE0, 3, 0x800},
    {0xF8, 0xF0, 4, 0x10000},
};

// Requires at < text.size(). A refusal is a length of 0, which the caller must test before it uses
// the value.
Sequence DecodeAt(std::string_view text, std::size_t at, Utf8Rules rules) {
    const unsigned b = static_cast<unsigned char>(text[at]);
    Sequence s;
    if (b < 0x80) {
        s.value = b;
        s.length = 1;
        return s;
    }
    const Lead* lead = nullptr;
    for (const Lead& l : kLeads) {
        if ((b & l.mask) == l.marker) {
            lead = &l;
            break;
        }
    }
    // A continuation byte, a lead of five bytes or more, or a cut sequence.
    if (lead == nullptr || text.size() - at < lead->length) {
        return {};
    }
    // Each continuation byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82 to
    // 0x20AC.
    s.value = b & ~lead->mask;
    for (std::size_t k = 1; k < lead->length; ++k) {
        const unsigned t = static_cast<unsigned char>(text[at + k]);
        if ((t & 0xC0) != 0x80) {
            return {};
        }
        s.value = (s.value << 6) | (t & 0x3F);
    }
    // C0 AF spells 0x2F, below the two-byte minimum of 0x80: the strict rules refuse it, the loose
    // ones yield '/'.
    if (rules == Utf8Rules::Strict &&
        (s.value < lead->least || s.value > 0x10FFFF || IsSurrogate(s.value))) {
        return {};
    }
    s.length = lead->length;
    return s;
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c >= 0x10000) {
        out.push_back(HighSurrogate(c));
        out.push_back(LowSurrogate(c));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

// The reverse of DecodeAt: the lead byte takes the top bits and each further byte six more, so
// U+20AC becomes E2 82 AC. Expects c to be at most 0x10FFFF.
void AppendUtf8(std::string& out, char32_t c) {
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

// False at the first byte that starts no sequence, unless `replace`, which
// puts U+FFFD for it instead.
bool Decode(std::string_view text, Utf8Rules rules, bool replace, std::u16string& out) {
    // Enough for the whole result: one to three bytes give one unit, four give two, and a replaced
    // byte gives one.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Sequence s = DecodeAt(text, i, rules);
        if (s.length == 0) {
            if (!replace) {
                return false;
            }
            out.push_back(u'\uFFFD');
            // Steps over one byte, not the length its lead announced, so a text ending in the cut
            // sequence E2 82 gets two replacement characters.
            ++i;
        } else {
            AppendUtf16(out, s.value);
            i += s.length;
        }
    }
    return true;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text, Utf8Rules rules) {
    std::u16string out;
    // With replacement on, Decode cannot fail, so its result is not checked.
    Decode(text, rules, true, out);
    return out;
}

std::optional<std::u16string> Utf8ToUtf16IfValid(std::string_view text, Utf8Rules rules) {
    std::u16string out;
    // Whatever was decoded before the bad byte is dropped.
    if (!Decode(text, rules, false, out)) {
        return std::nullopt;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    // Only a starting size: a unit outside ASCII needs more than one byte, and the string then
    // grows.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The bounds test comes before the look at the next unit, so a high surrogate at the very
        // end falls through to the replacement below.
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // The increment consumes the low half as well: D83D DE00 becomes U+1F600 and is
            // written once.
            c = CombineSurrogates(c, text[++i]);
        } else if (IsSurrogate(c)) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

char16_t UpperForName(char16_t c) {
    if (c < 0x80) {
        return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
    }
    // A mapping that leaves the 16 bits is not one NTFS makes.
    const locale_t utf8 = Utf8Locale();
    if (IsSurrogate(c) || utf8 == static_cast<locale_t>(nullptr)) {
        return c;
    }
    const wint_t upper = ::towupper_l(static_cast<wint_t>(c), utf8);
    return upper <= 0xFFFF ? static_cast<char16_t>(upper) : c;
}

bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && UpperForName(a[i]) != UpperForName(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace qv::platform::emulated
