#include "platform/Locale.h"

#include <windows.h>

namespace qv::platform {

// A count of -1 means null-terminated text; a result of 0 is failure, not equality.
int CompareStringA(LCID Locale, DWORD dwCmpFlags, const char* lpString1, int cchCount1,
                   const char* lpString2, int cchCount2) {
    return ::CompareStringA(Locale, dwCmpFlags, lpString1, cchCount1, lpString2, cchCount2);
}

int CompareStringOrdinal(const WCHAR* lpString1, int cchCount1, const WCHAR* lpString2,
                         int cchCount2, BOOL bIgnoreCase) {
    return ::CompareStringOrdinal(reinterpret_cast<const wchar_t*>(lpString1), cchCount1,
                                  reinterpret_cast<const wchar_t*>(lpString2), cchCount2,
                                  bIgnoreCase);
}

// A cchData of 0 asks for the size needed, terminator included.
int GetLocaleInfoA(LCID Locale, LCTYPE LCType, char* lpLCData, int cchData) {
    return ::GetLocaleInfoA(Locale, LCType, lpLCData, cchData);
}

}  // namespace qv::platform
