// Locale services of the user default locale, with en-US conventions over the
// ANSI code page 1252.
#include "platform/Locale.h"

#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/Error.h"
#include "platform/emulated/Hooks.h"
#include "platform/emulated/Unicode.h"

namespace qv::platform {

namespace {

// Lower case of a code page 1252 character.
unsigned char FoldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z') {
        return static_cast<unsigned char>(c + 0x20);
    }
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {  // Latin-1 capitals, not the multiplication sign
        return static_cast<unsigned char>(c + 0x20);
    }
    switch (c) {
        case 0x8A:
            return 0x9A;  // S with caron
        case 0x8C:
            return 0x9C;  // ligature OE
        case 0x8E:
            return 0x9E;  // Z with caron
        case 0x9F:
            return 0xFF;  // Y with diaeresis
        default:
            return c;
    }
}

// What a code page 1252 character counts as in a comparison, when not itself:
// the ligatures, the sharp s and the thorns as their two letters, the modifier
// circumflex as the circumflex, the soft hyphen as nothing. Null when the
// character stands for itself.
const char* Expansion(unsigned char c) {
    switch (c) {
        case 0x88:
            return "^";
        case 0x8C:
            return "OE";
        case 0x9C:
            return "oe";
        case 0xAD:
            return "";
        case 0xC6:
            return "AE";
        case 0xDE:
            return "TH";
        case 0xDF:
            return "ss";
        case 0xE6:
            return "ae";
        case 0xFE:
            return "th";
        default:
            return nullptr;
    }
}

// The characters of a text as the comparison sees them, one at a time.
class Elements {
  public:
    Elements(const char* text, std::size_t count, bool ignoreCase)
        : next(reinterpret_cast<const unsigned char*>(text)),
          end(next + count),
          ignoreCase(ignoreCase) {}

    // The next element, or -1 at the end of the text.
    int Next() {
        for (;;) {
            if (pending != nullptr && *pending != '\0') {
                return Fold(static_cast<unsigned char>(*pending++));
            }
            if (next == end) {
                return -1;
            }
            const unsigned char c = *next++;
            pending = Expansion(c);
            if (pending == nullptr) {
                return Fold(c);
            }
        }
    }

  private:
    int Fold(unsigned char c) const { return ignoreCase ? FoldCase(c) : c; }

    const unsigned char* next;
    const unsigned char* end;
    const char* pending = nullptr;
    bool ignoreCase;
};

}  // namespace

int CompareStringA(LCID Locale, DWORD dwCmpFlags, const char* lpString1, int cchCount1,
                   const char* lpString2, int cchCount2) {
    if (lpString1 == nullptr || lpString2 == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if ((dwCmpFlags & ~NORM_IGNORECASE) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    (void)Locale;  // every locale compares by the user default's rules here
    const std::size_t n1 = cchCount1 < 0 ? std::strlen(lpString1) : std::size_t(cchCount1);
    const std::size_t n2 = cchCount2 < 0 ? std::strlen(lpString2) : std::size_t(cchCount2);
    const bool ignoreCase = (dwCmpFlags & NORM_IGNORECASE) != 0;
    // Equality follows the locale; the order of unequal texts is simply that
    // of the elements' codes, shorter first.
    Elements first(lpString1, n1, ignoreCase);
    Elements second(lpString2, n2, ignoreCase);
    for (;;) {
        const int a = first.Next();
        const int b = second.Next();
        if (a != b) {
            return a < b ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
        }
        if (a < 0) {
            return CSTR_EQUAL;
        }
    }
}

int CompareStringOrdinal(const WCHAR* lpString1, int cchCount1, const WCHAR* lpString2,
                         int cchCount2, BOOL bIgnoreCase) {
    if (lpString1 == nullptr || lpString2 == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string_view a = cchCount1 < 0
                                      ? std::u16string_view(lpString1)
                                      : std::u16string_view(lpString1, std::size_t(cchCount1));
    const std::u16string_view b = cchCount2 < 0
                                      ? std::u16string_view(lpString2)
                                      : std::u16string_view(lpString2, std::size_t(cchCount2));
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] == b[i]) {
            continue;  // most units of names compared are alike as they are
        }
        const char16_t x = bIgnoreCase ? emulated::UpperForName(a[i]) : a[i];
        const char16_t y = bIgnoreCase ? emulated::UpperForName(b[i]) : b[i];
        if (x != y) {
            return x < y ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
        }
    }
    return a.size() == b.size() ? CSTR_EQUAL
                                : (a.size() < b.size() ? CSTR_LESS_THAN : CSTR_GREATER_THAN);
}

}  // namespace qv::platform

// ---- locale information ----

namespace qv::platform {

namespace {

struct LocaleItem {
    LCTYPE type;
    const char* localeValue;  // en-US
    std::string userValue;
    bool userSet;
};

std::mutex g_localeItemsLock;
LocaleItem g_localeItems[] = {
    {LOCALE_SSHORTDATE, "M/d/yyyy", {}, false},
    {LOCALE_STIMEFORMAT, "h:mm:ss tt", {}, false},
    {LOCALE_SDECIMAL, ".", {}, false},
};

LocaleItem* FindLocaleItem(LCTYPE type) {
    for (LocaleItem& item : g_localeItems) {
        if (item.type == type) {
            return &item;
        }
    }
    return nullptr;
}

}  // namespace

int GetLocaleInfoA(LCID Locale, LCTYPE LCType, char* lpLCData, int cchData) {
    if (Locale != LOCALE_USER_DEFAULT && Locale != LOCALE_SYSTEM_DEFAULT && Locale != 0x0409) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (cchData < 0 || (cchData > 0 && lpLCData == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool noUserOverride = (LCType & LOCALE_NOUSEROVERRIDE) != 0;
    std::lock_guard<std::mutex> lock(g_localeItemsLock);
    const LocaleItem* item = FindLocaleItem(LCType & ~LOCALE_NOUSEROVERRIDE);
    if (item == nullptr) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const std::string value =
        item->userSet && !noUserOverride ? item->userValue : std::string(item->localeValue);
    const int length = static_cast<int>(value.size()) + 1;
    if (cchData == 0) {
        return length;
    }
    if (cchData < length) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpLCData, value.c_str(), static_cast<std::size_t>(length));
    return length;
}

namespace emulated {

void SetUserLocaleInfo(std::uint32_t lcType, const char* value) {
    std::lock_guard<std::mutex> lock(g_localeItemsLock);
    LocaleItem* item = FindLocaleItem(lcType);
    if (item == nullptr) {
        return;
    }
    item->userSet = value != nullptr;
    item->userValue = value != nullptr ? value : "";
}

}  // namespace emulated

}  // namespace qv::platform
