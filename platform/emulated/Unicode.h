// Internal to the emulated backend: UTF-8, the host's text, and UTF-16, the
// seam's. One decoder serves readers that need different rules: a file a
// person wrote is held to UTF-8's rules, so that other bytes can be read as
// the ANSI code page instead; a host file name is taken as its bits spell it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::platform::emulated {

// Which byte sequences a decoder takes as characters.
enum class Utf8Rules {
    // Only the shortest form of a scalar value: no overlong forms, no encoded
    // surrogates, nothing above U+10FFFF.
    Strict,
    // Any lead byte of two, three or four bytes (0xC0..0xF7) followed by its
    // continuation bytes, decoded to the value its bits spell: an overlong
    // form gives that value, an encoded surrogate that unit alone, and a value
    // above U+10FFFF (F4 90 80 80 on) two units split as a pair would be,
    // both of which fall among the low surrogates.
    Loose,
};

// UTF-8 to UTF-16. A byte that starts no sequence the rules take becomes
// U+FFFD, and decoding goes on at the byte after it.
std::u16string Utf8ToUtf16(std::string_view text, Utf8Rules rules);

// UTF-8 to UTF-16; nullopt when any byte starts no sequence the rules take.
std::optional<std::u16string> Utf8ToUtf16IfValid(std::string_view text, Utf8Rules rules);

// UTF-16 to UTF-8; a surrogate outside a pair becomes U+FFFD. The result is
// always valid under the strict rules.
std::string Utf16ToUtf8(std::u16string_view text);

// ---- file names ----

// A unit's upper case as file names compare it (the simple mappings that
// stay within 16 bits); a unit of a surrogate pair is its own.
char16_t UpperForName(char16_t c);

// Whether two file names are the same to the file system: compared without
// case, unit by unit by their upper case, as NTFS compares them.
bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b);

// ---- surrogate pairs ----

constexpr bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

constexpr bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

constexpr bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// The code point a high and a low surrogate stand for together.
constexpr char32_t CombineSurrogates(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// The two halves of a code point from U+10000 on.
constexpr char16_t HighSurrogate(char32_t c) {
    return static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
}

constexpr char16_t LowSurrogate(char32_t c) {
    return static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
}

}  // namespace qv::platform::emulated
