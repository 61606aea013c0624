// The shell's special folders.
#pragma once

#include "platform/Types.h"

namespace qv::platform {

constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;
constexpr DWORD SHGFP_TYPE_DEFAULT = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005U);

// Writes the folder's path (at most MAX_PATH characters with the terminator,
// no trailing backslash) in the ANSI code page; a negative result is failure.
HRESULT SHGetFolderPathA(HWND hwnd, int csidl, void* hToken, DWORD dwFlags, char* pszPath);

}  // namespace qv::platform
