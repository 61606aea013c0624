#include "platform/Library.h"

#include <windows.h>

namespace qv::platform {

HMODULE LoadLibraryW(const WCHAR* lpLibFileName) {
    return reinterpret_cast<HMODULE>(
        ::LoadLibraryW(reinterpret_cast<const wchar_t*>(lpLibFileName)));
}

HMODULE LoadLibraryExW(const WCHAR* lpLibFileName, HANDLE hFile, DWORD dwFlags) {
    return reinterpret_cast<HMODULE>(
        ::LoadLibraryExW(reinterpret_cast<const wchar_t*>(lpLibFileName), hFile, dwFlags));
}

BOOL SetDefaultDllDirectories(DWORD DirectoryFlags) {
    return ::SetDefaultDllDirectories(DirectoryFlags);
}

FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName) {
    return reinterpret_cast<FARPROC>(
        ::GetProcAddress(reinterpret_cast<::HMODULE>(hModule), lpProcName));
}

BOOL FreeLibrary(HMODULE hLibModule) {
    return ::FreeLibrary(reinterpret_cast<::HMODULE>(hLibModule));
}

// The system adds no reference to the module here, so this handle must not be given to
// FreeLibrary.
HMODULE GetModuleHandleW(const WCHAR* lpModuleName) {
    return reinterpret_cast<HMODULE>(
        ::GetModuleHandleW(reinterpret_cast<const wchar_t*>(lpModuleName)));
}

// A path that does not fit is cut off and the result then equals nSize, so the caller has to
// compare the two.
DWORD GetModuleFileNameA(HMODULE hModule, char* lpFilename, DWORD nSize) {
    return ::GetModuleFileNameA(reinterpret_cast<::HMODULE>(hModule), lpFilename, nSize);
}

DWORD GetModuleFileNameW(HMODULE hModule, WCHAR* lpFilename, DWORD nSize) {
    return ::GetModuleFileNameW(reinterpret_cast<::HMODULE>(hModule),
                                reinterpret_cast<wchar_t*>(lpFilename), nSize);
}

}  // namespace qv::platform
