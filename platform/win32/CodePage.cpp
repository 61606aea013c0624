/*
 * Hands code page queries and conversions straight to Windows, so return values and the last error
 * are the system's own.
 */
#include "platform/CodePage.h"

#include <windows.h>

namespace qv::platform {

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, const char* lpMultiByteStr, int cbMultiByte,
                        WCHAR* lpWideCharStr, int cchWideChar) {
    // The cast changes only the pointer type: wchar_t is a 16-bit unit on Windows, so the text
    // needs no copy.
    return ::MultiByteToWideChar(CodePage, dwFlags, lpMultiByteStr, cbMultiByte,
                                 reinterpret_cast<wchar_t*>(lpWideCharStr), cchWideChar);
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, const WCHAR* lpWideCharStr, int cchWideChar,
                        char* lpMultiByteStr, int cbMultiByte, const char* lpDefaultChar,
                        BOOL* lpUsedDefaultChar) {
    // The flag's cast makes Windows write directly into the caller's variable, so both BOOL types
    // must have the same size.
    return ::WideCharToMultiByte(CodePage, dwFlags, reinterpret_cast<const wchar_t*>(lpWideCharStr),
                                 cchWideChar, lpMultiByteStr, cbMultiByte, lpDefaultChar,
                                 reinterpret_cast<::BOOL*>(lpUsedDefaultChar));
}

UINT GetACP() {
    return ::GetACP();
}

}  // namespace qv::platform
