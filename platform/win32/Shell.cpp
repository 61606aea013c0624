/*
 * Looks up a special folder's path through the Windows shell. No buffer size is passed, so pszPath
 * must have room for MAX_PATH characters.
 */
#include "platform/Shell.h"

#include <windows.h>
#include <shlobj.h>

namespace qv::platform {

HRESULT SHGetFolderPathA(HWND hwnd, int csidl, void* hToken, DWORD dwFlags, char* pszPath) {
    return ::SHGetFolderPathA(reinterpret_cast<::HWND>(hwnd), csidl, static_cast<::HANDLE>(hToken),
                              dwFlags, pszPath);
}

}  // namespace qv::platform
