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

}  // namespace qv::platform
