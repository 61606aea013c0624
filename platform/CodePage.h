// Conversion between code-page text and UTF-16.
#pragma once

#include "platform/Types.h"

namespace qv::platform {

constexpr UINT CP_ACP = 0;  // the system's ANSI code page

// The number of the system's ANSI code page (1252, 932, ...).
UINT GetACP();

// With cbMultiByte/cchWideChar -1 the input runs up to and including its
// terminator. With an output size of 0 the result is the size needed.
// 0 means failure: ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER,
// ERROR_INVALID_FLAGS. With flags 0 nothing is an error of the text itself:
// invalid bytes and unrepresentable characters get the system's defaults.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, const char* lpMultiByteStr, int cbMultiByte,
                        WCHAR* lpWideCharStr, int cchWideChar);
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, const WCHAR* lpWideCharStr, int cchWideChar,
                        char* lpMultiByteStr, int cbMultiByte, const char* lpDefaultChar,
                        BOOL* lpUsedDefaultChar);

}  // namespace qv::platform
