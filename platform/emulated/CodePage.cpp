// Code pages 1252 (the ANSI code page, unless a test chooses 932), 20127 and
// 932, with the system's replacements for flags 0: bytes that are invalid in a
// page decode to its default character (U+30FB in 932), characters a page
// cannot hold encode to a best fit where the page has one and to "?"
// otherwise. The double-byte page comes from iconv; the single-byte pages are
// small enough to spell out, as tables that convert straight into the
// caller's buffer.
#include "platform/CodePage.h"

#include <iconv.h>
#include <locale.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "platform/Error.h"
#include "platform/emulated/Hooks.h"
#include "platform/emulated/Unicode.h"
#include "platform/emulated/Utf8Locale.h"

namespace qv::platform {

namespace {

constexpr UINT kAnsi = 1252;
constexpr UINT kAscii = 20127;
constexpr UINT kShiftJis = 932;

// 0x80..0x9F of code page 1252; the five unassigned bytes decode to the C1
// control of the same number, as the system's table has them.
constexpr char16_t k1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char16_t k932Default = 0x30FB;  // KATAKANA MIDDLE DOT

std::atomic<UINT> g_ansiCodePage{kAnsi};

bool Resolve(UINT codePage, UINT& page) {
    if (codePage == CP_ACP) {
        codePage = g_ansiCodePage.load();
    }
    switch (codePage) {
        case kAnsi:
            page = kAnsi;
            return true;
        case kAscii:
        case kShiftJis:
            page = codePage;
            return true;
        default:
            return false;
    }
}

bool IsShiftJisLead(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Runs one conversion step with iconv; empty on failure. The descriptor is
// opened on first use: most texts never need it, and opening is the costly part.
class Iconv {
  public:
    Iconv(const char* to, const char* from) : to(to), from(from) {}
    ~Iconv() {
        if (opened && cd != kClosed) {
            iconv_close(cd);
        }
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts all of `in`; false when any of it does not convert.
    bool Convert(const char* in, std::size_t inBytes, std::string& out) {
        out.clear();
        if (!opened) {
            cd = iconv_open(to, from);
            opened = true;
        }
        if (cd == kClosed) {
            return false;
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char buffer[16];
        char* ip = const_cast<char*>(in);
        std::size_t il = inBytes;
        char* op = buffer;
        std::size_t ol = sizeof buffer;
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) {
            return false;
        }
        // Flush a shift state, if the target has one.
        if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<std::size_t>(-1)) {
            return false;
        }
        out.assign(buffer, static_cast<std::size_t>(op - buffer));
        return true;
    }

  private:
    static inline const iconv_t kClosed = reinterpret_cast<iconv_t>(-1);
    const char* to;
    const char* from;
    bool opened = false;
    iconv_t cd = kClosed;
};

// Transliteration tables follow the thread's locale; this one is fixed.
class FixedLocale {
  public:
    FixedLocale() {
        const locale_t utf8 = emulated::Utf8Locale();
        if (utf8 != static_cast<locale_t>(0)) {
            previous = uselocale(utf8);
        }
    }
    ~FixedLocale() {
        if (previous != static_cast<locale_t>(0)) {
            uselocale(previous);
        }
    }
    FixedLocale(const FixedLocale&) = delete;
    FixedLocale& operator=(const FixedLocale&) = delete;

  private:
    locale_t previous = static_cast<locale_t>(0);
};

std::string Utf16Unit(char16_t c) {
    return std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
}

// The system's best fits are for the Latin letters with marks and the
// full-width forms (in 932 only for Latin-1: it has the rest itself); other
// characters mostly have none. Transliteration agrees with the system there
// far more often than not.
bool HasBestFit(UINT page, char16_t c) {
    if (page == kShiftJis) {
        return c >= 0x00A1 && c <= 0x00FF;
    }
    return (c >= 0x00A0 && c <= 0x017F) || (c >= 0xFF01 && c <= 0xFF5E);
}

// A single-byte best fit: a transliteration that yields one character of the
// page, else nothing.
bool BestFit(UINT page, Iconv& translit, char16_t c, char& out) {
    if (!HasBestFit(page, c)) {
        return false;
    }
    std::string result;
    const std::string unit = Utf16Unit(c);
    if (!translit.Convert(unit.data(), unit.size(), result) || result.size() != 1 ||
        result[0] == '?') {
        return false;
    }
    out = result[0];
    return true;
}

// ---- the single-byte pages ----

constexpr bool IsSingleByte(UINT page) {
    return page == kAnsi || page == kAscii;
}

using ByteTable = std::array<char16_t, 256>;

constexpr ByteTable MakeDecodeTable(UINT page) {
    ByteTable table{};
    for (unsigned b = 0; b < 256; ++b) {
        if (page == kAscii) {
            table[b] = static_cast<char16_t>(b & 0x7F);  // the high bit is dropped
        } else {
            table[b] = b >= 0x80 && b <= 0x9F ? k1252High[b - 0x80] : static_cast<char16_t>(b);
        }
    }
    return table;
}

constexpr ByteTable k1252Decode = MakeDecodeTable(kAnsi);
constexpr ByteTable k20127Decode = MakeDecodeTable(kAscii);

// The byte of each character below U+0100 that the page holds, -1 where it
// holds none; the characters above (1252's 0x80..0x9F) are found in k1252High.
using UnitTable = std::array<std::int16_t, 256>;

constexpr UnitTable MakeEncodeTable(UINT page) {
    UnitTable table{};
    for (unsigned c = 0; c < 256; ++c) {
        table[c] = -1;
    }
    for (unsigned b = 0; b < 256; ++b) {
        const char16_t c = MakeDecodeTable(page)[b];
        if (c < 256 && (page != kAscii || b < 0x80)) {
            table[c] = static_cast<std::int16_t>(b);
        }
    }
    return table;
}

constexpr UnitTable k1252Encode = MakeEncodeTable(kAnsi);
constexpr UnitTable k20127Encode = MakeEncodeTable(kAscii);

// Texts go a block at a time. A block whose every byte or unit the page
// holds as its own number (ASCII in both pages; in 1252 also 0xA0..0xFF) is
// widened or narrowed as it is; any other block goes through the table. The
// blocks are local arrays, which nothing else can alias, and the loops have a
// fixed count, so the compiler does each many bytes at a time.
constexpr std::size_t kBlock = 32;

// Nonzero when the page does not hold the byte or unit as its own number.
// Kept in the width of the text's own units, so that the checks of a block
// go as many at a time as its copy.
template <UINT Page, class Unit>
constexpr Unit NotItself(Unit c) {
    return static_cast<Unit>(Page == kAscii ? c & 0xFF80U
                                            : (c & 0xFF00U) | ((c & 0xE0U) == 0x80U ? 1U : 0U));
}

// Narrows a block; false when a unit of it is not the page's own number.
template <UINT Page>
bool NarrowBlock(const char16_t (&units)[kBlock], char (&bytes)[kBlock]) {
    char16_t other = 0;
    for (std::size_t k = 0; k < kBlock; ++k) {
        other |= NotItself<Page>(units[k]);
        bytes[k] = static_cast<char>(units[k]);
    }
    return other == 0;
}

// Every byte decodes to one unit, so the text goes straight into `out`.
template <UINT Page>
void DecodeSingleByte(const unsigned char* in, std::size_t n, WCHAR* out) {
    const ByteTable& table = Page == kAnsi ? k1252Decode : k20127Decode;
    std::size_t i = 0;
    for (; n - i >= kBlock; i += kBlock) {
        unsigned char bytes[kBlock];
        std::memcpy(bytes, in + i, kBlock);
        char16_t units[kBlock];
        unsigned char other = 0;
        for (std::size_t k = 0; k < kBlock; ++k) {
            other |= NotItself<Page>(bytes[k]);
            units[k] = bytes[k];
        }
        if (other != 0) {
            for (std::size_t k = 0; k < kBlock; ++k) {
                units[k] = table[bytes[k]];
            }
        }
        std::memcpy(out + i, units, sizeof units);
    }
    for (; i < n; ++i) {
        out[i] = table[in[i]];
    }
}

void DecodeSingleByte(UINT page, const unsigned char* in, std::size_t n, WCHAR* out) {
    if (page == kAnsi) {
        DecodeSingleByte<kAnsi>(in, n, out);
    } else {
        DecodeSingleByte<kAscii>(in, n, out);
    }
}

// The page's byte for `c`, when the page holds it.
bool SingleByteOf(UINT page, char16_t c, char& byte) {
    const UnitTable& table = page == kAnsi ? k1252Encode : k20127Encode;
    if (c < 256) {
        if (table[c] < 0) {
            return false;
        }
        byte = static_cast<char>(table[c]);
        return true;
    }
    if (page == kAnsi) {
        for (unsigned k = 0; k < 32; ++k) {
            if (k1252High[k] == c) {
                byte = static_cast<char>(0x80 + k);
                return true;
            }
        }
    }
    return false;
}

// The best fits of a single-byte page; set up at the first character that
// needs one, as most texts have none.
class SingleByteBestFit {
  public:
    explicit SingleByteBestFit(UINT page)
        : translit(page == kAnsi ? "CP1252//TRANSLIT" : "ASCII//TRANSLIT", "UTF-16LE") {}

    bool Find(UINT page, char16_t c, char& byte) { return BestFit(page, translit, c, byte); }

  private:
    FixedLocale locale;
    Iconv translit;
};

// Every character encodes to one byte, so the text goes straight into `out`;
// a null `out` only finds whether a default is used.
template <UINT Page>
bool EncodeSingleByte(const char16_t* in, std::size_t n, char* out, char defaultChar) {
    bool usedDefault = false;
    std::optional<SingleByteBestFit> bestFit;
    const auto encodeOne = [&](char16_t c) {
        char byte = 0;
        if (SingleByteOf(Page, c, byte)) {
            return byte;
        }
        if (!bestFit) {
            bestFit.emplace(Page);
        }
        if (!bestFit->Find(Page, c, byte)) {
            byte = defaultChar;
            usedDefault = true;
        }
        return byte;
    };
    std::size_t i = 0;
    for (; n - i >= kBlock; i += kBlock) {
        char16_t units[kBlock];
        std::memcpy(units, in + i, sizeof units);
        char bytes[kBlock];
        if (!NarrowBlock<Page>(units, bytes)) {
            for (std::size_t k = 0; k < kBlock; ++k) {
                bytes[k] = encodeOne(units[k]);
            }
        }
        if (out != nullptr) {
            std::memcpy(out + i, bytes, sizeof bytes);
        }
    }
    for (; i < n; ++i) {
        const char byte = encodeOne(in[i]);
        if (out != nullptr) {
            out[i] = byte;
        }
    }
    return usedDefault;
}

bool EncodeSingleByte(UINT page, const char16_t* in, std::size_t n, char* out, char defaultChar) {
    return page == kAnsi ? EncodeSingleByte<kAnsi>(in, n, out, defaultChar)
                         : EncodeSingleByte<kAscii>(in, n, out, defaultChar);
}

// ---- the double-byte page ----

std::u16string Decode932(const unsigned char* in, std::size_t n) {
    std::u16string out;
    out.reserve(n);
    Iconv sjis("UTF-16LE", "CP932");
    std::string wide;
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = in[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
        } else if (b == 0x80) {
            out.push_back(0x0080);
            ++i;
        } else if (b == 0xA0) {
            out.push_back(0xF8F0);
            ++i;
        } else if (b >= 0xA1 && b <= 0xDF) {
            out.push_back(static_cast<char16_t>(0xFF61 + (b - 0xA1)));  // half-width katakana
            ++i;
        } else if (b >= 0xFD) {
            out.push_back(static_cast<char16_t>(0xF8F1 + (b - 0xFD)));
            ++i;
        } else if (IsShiftJisLead(b) && i + 1 < n && in[i + 1] != 0) {
            // A lead byte takes the next byte with it, valid or not.
            if (sjis.Convert(reinterpret_cast<const char*>(in + i), 2, wide) && wide.size() == 2) {
                out.push_back(static_cast<char16_t>(static_cast<unsigned char>(wide[0]) |
                                                    (static_cast<unsigned char>(wide[1]) << 8)));
            } else {
                out.push_back(k932Default);
            }
            i += 2;
        } else {
            out.push_back(k932Default);  // a lead byte at the end
            ++i;
        }
    }
    return out;
}

std::string Encode932(const char16_t* in, std::size_t n, char defaultChar, bool& usedDefault) {
    std::string out;
    out.reserve(n);
    usedDefault = false;
    FixedLocale locale;
    Iconv sjis("CP932", "UTF-16LE");
    Iconv translit("ASCII//TRANSLIT", "UTF-16LE");
    std::string bytes;
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c == 0x0080) {
            out.push_back('\x80');
        } else if (c == 0xF8F0) {
            out.push_back('\xA0');
        } else if (c >= 0xF8F1 && c <= 0xF8F3) {
            out.push_back(static_cast<char>(0xFD + (c - 0xF8F1)));
        } else if (emulated::IsSurrogate(c)) {
            out.push_back(defaultChar);  // a surrogate on its own, or half of a pair
            usedDefault = true;
        } else {
            const std::string unit = Utf16Unit(c);
            char byte = 0;
            if (sjis.Convert(unit.data(), unit.size(), bytes) && !bytes.empty()) {
                out += bytes;
            } else if (BestFit(kShiftJis, translit, c, byte)) {
                out.push_back(byte);
            } else {
                out.push_back(defaultChar);
                usedDefault = true;
            }
        }
    }
    return out;
}

std::atomic<std::uint32_t> g_failIn{0};  // calls to go before the failing one, plus one
std::atomic<std::uint32_t> g_failError{0};

bool ShouldFail() {
    std::uint32_t n = g_failIn.load();
    while (n != 0 && !g_failIn.compare_exchange_weak(n, n - 1)) {
    }
    if (n == 1) {
        SetLastError(g_failError.load());
        return true;
    }
    return false;
}

// Checks the arguments both directions share; false with the last error set.
template <class In, class Out>
bool CheckArguments(UINT codePage, DWORD flags, const In* in, int inCount, const Out* out,
                    int outCount, UINT& page) {
    if (ShouldFail()) {
        return false;
    }
    if (!Resolve(codePage, page) || in == nullptr || inCount == 0 || inCount < -1 || outCount < 0 ||
        (out == nullptr && outCount != 0) ||
        (out != nullptr && static_cast<const void*>(out) == static_cast<const void*>(in))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (flags != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return false;
    }
    return true;
}

template <class In>
std::size_t InputLength(const In* in, int count) {
    if (count >= 0) {
        return static_cast<std::size_t>(count);
    }
    std::size_t n = 0;
    while (in[n] != In{}) {
        ++n;
    }
    return n + 1;  // the terminator converts too
}

}  // namespace

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, const char* lpMultiByteStr, int cbMultiByte,
                        WCHAR* lpWideCharStr, int cchWideChar) {
    UINT page = 0;
    if (!CheckArguments(CodePage, dwFlags, lpMultiByteStr, cbMultiByte, lpWideCharStr, cchWideChar,
                        page)) {
        return 0;
    }
    const std::size_t n = InputLength(lpMultiByteStr, cbMultiByte);
    const auto* bytes = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
    if (IsSingleByte(page)) {
        if (cchWideChar == 0) {
            return static_cast<int>(n);
        }
        if (n > static_cast<std::size_t>(cchWideChar)) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        DecodeSingleByte(page, bytes, n, lpWideCharStr);
        return static_cast<int>(n);
    }
    const std::u16string wide = Decode932(bytes, n);
    if (cchWideChar == 0) {
        return static_cast<int>(wide.size());
    }
    if (wide.size() > static_cast<std::size_t>(cchWideChar)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    wide.copy(lpWideCharStr, wide.size());
    return static_cast<int>(wide.size());
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, const WCHAR* lpWideCharStr, int cchWideChar,
                        char* lpMultiByteStr, int cbMultiByte, const char* lpDefaultChar,
                        BOOL* lpUsedDefaultChar) {
    UINT page = 0;
    if (!CheckArguments(CodePage, dwFlags, lpWideCharStr, cchWideChar, lpMultiByteStr, cbMultiByte,
                        page)) {
        return 0;
    }
    const std::size_t n = InputLength(lpWideCharStr, cchWideChar);
    const char defaultChar = lpDefaultChar != nullptr ? *lpDefaultChar : '?';
    if (IsSingleByte(page)) {
        // One byte a character: the size is known without converting, and
        // the text fits or not before any of it is written.
        const bool fits = n <= static_cast<std::size_t>(cbMultiByte);
        if (cbMultiByte == 0 || !fits) {
            if (lpUsedDefaultChar != nullptr) {
                *lpUsedDefaultChar =
                    EncodeSingleByte(page, lpWideCharStr, n, nullptr, defaultChar) ? TRUE : FALSE;
            }
            if (cbMultiByte == 0) {
                return static_cast<int>(n);
            }
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        const bool usedDefault =
            EncodeSingleByte(page, lpWideCharStr, n, lpMultiByteStr, defaultChar);
        if (lpUsedDefaultChar != nullptr) {
            *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
        }
        return static_cast<int>(n);
    }
    bool usedDefault = false;
    const std::string bytes = Encode932(lpWideCharStr, n, defaultChar, usedDefault);
    if (lpUsedDefaultChar != nullptr) {
        *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    }
    if (cbMultiByte == 0) {
        return static_cast<int>(bytes.size());
    }
    if (bytes.size() > static_cast<std::size_t>(cbMultiByte)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    bytes.copy(lpMultiByteStr, bytes.size());
    return static_cast<int>(bytes.size());
}

UINT GetACP() {
    return g_ansiCodePage.load();
}

namespace emulated {

void FailConversion(std::uint32_t n, std::uint32_t error) {
    g_failError.store(error);
    g_failIn.store(n);
}

void SetAnsiCodePage(std::uint32_t codePage) {
    g_ansiCodePage.store(codePage);
}

}  // namespace emulated

}  // namespace qv::platform
