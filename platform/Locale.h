// Locale-aware services of the user default locale.
#pragma once

#include "platform/Types.h"

namespace qv::platform {

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr DWORD NORM_IGNORECASE = 0x00000001;

// Results of CompareStringA; 0 means failure (see GetLastError).
constexpr int CSTR_LESS_THAN = 1;
constexpr int CSTR_EQUAL = 2;
constexpr int CSTR_GREATER_THAN = 3;

int CompareStringA(LCID Locale, DWORD dwCmpFlags, const char* lpString1, int cchCount1,
                   const char* lpString2, int cchCount2);

// Compares two texts unit by unit, as the file system compares names: with
// bIgnoreCase, each UTF-16 unit first mapped to upper case by the system's
// table, which covers all of Unicode. A count of -1 runs up to the
// terminator. CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN; 0 with
// ERROR_INVALID_PARAMETER for a null text.
int CompareStringOrdinal(const WCHAR* lpString1, int cchCount1, const WCHAR* lpString2,
                         int cchCount2, BOOL bIgnoreCase);

// ---- locale information ----

using LCTYPE = DWORD;

constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCTYPE LOCALE_SDECIMAL = 0x0000000E;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x0000001F;
constexpr LCTYPE LOCALE_STIMEFORMAT = 0x00001003;
constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;  // the locale's own value, not the user's

// Copies the item, terminated, in the ANSI code page, and returns its length
// with the terminator. cchData 0 asks for that length only; a smaller buffer
// fails with ERROR_INSUFFICIENT_BUFFER; an unknown item with ERROR_INVALID_FLAGS.
int GetLocaleInfoA(LCID Locale, LCTYPE LCType, char* lpLCData, int cchData);

// Character classification of a locale (the letter test of paths).
constexpr LCID LOCALE_INVARIANT = 0x007F;
constexpr DWORD CT_CTYPE1 = 0x0001;
constexpr WORD C1_UPPER = 0x0001;
constexpr WORD C1_LOWER = 0x0002;
constexpr WORD C1_DIGIT = 0x0004;
constexpr WORD C1_SPACE = 0x0008;
constexpr WORD C1_PUNCT = 0x0010;
constexpr WORD C1_CNTRL = 0x0020;
constexpr WORD C1_BLANK = 0x0040;
constexpr WORD C1_XDIGIT = 0x0080;
constexpr WORD C1_ALPHA = 0x0100;
constexpr WORD C1_DEFINED = 0x0200;

// One type word per character; cchSrc -1 runs up to the terminator.
BOOL GetStringTypeExW(LCID Locale, DWORD dwInfoType, const WCHAR* lpSrcStr, int cchSrc,
                      WORD* lpCharType);

}  // namespace qv::platform
