// Seam headers first: <windows.h> defines many of their names as macros.
#include "platform/Registry.h"

#include <windows.h>

namespace qv::platform {

namespace {

::HKEY Native(HKEY key) {
    // Only the type changes, not the bits, so the predefined keys stay valid after the cast.
    return reinterpret_cast<::HKEY>(key);
}
::PHKEY Native(PHKEY key) {
    // The system writes the opened key straight into the seam's variable, so both key types must
    // have the same size and representation.
    return reinterpret_cast<::PHKEY>(key);
}
// Relies on WCHAR having the width and signedness of wchar_t, which SeamCheck.cpp asserts.
const wchar_t* Native(const WCHAR* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

}  // namespace

LONG RegConnectRegistryW(const WCHAR* lpMachineName, HKEY hKey, PHKEY phkResult) {
    return ::RegConnectRegistryW(Native(lpMachineName), Native(hKey), Native(phkResult));
}

// As with the other registry calls, the error code is the return value itself; GetLastError is not
// the place to look.
LONG RegOpenKeyExW(HKEY hKey, const WCHAR* lpSubKey, DWORD ulOptions, REGSAM samDesired,
                   PHKEY phkResult) {
    return ::RegOpenKeyExW(Native(hKey), Native(lpSubKey), ulOptions, samDesired,
                           Native(phkResult));
}

LONG RegCreateKeyExW(HKEY hKey, const WCHAR* lpSubKey, DWORD Reserved, WCHAR* lpClass,
                     DWORD dwOptions, REGSAM samDesired,
                     const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                     DWORD* lpdwDisposition) {
    // The system's signature takes a non-const pointer for the security attributes, hence the
    // const_cast.
    return ::RegCreateKeyExW(Native(hKey), Native(lpSubKey), Reserved,
                             reinterpret_cast<wchar_t*>(lpClass), dwOptions, samDesired,
                             reinterpret_cast<::LPSECURITY_ATTRIBUTES>(
                                 const_cast<SECURITY_ATTRIBUTES*>(lpSecurityAttributes)),
                             Native(phkResult), reinterpret_cast<::LPDWORD>(lpdwDisposition));
}

// lpcbData counts bytes, not characters, both in and out. A null lpData asks only for the size,
// and a buffer that is too small gives ERROR_MORE_DATA.
LONG RegQueryValueExW(HKEY hKey, const WCHAR* lpValueName, DWORD* lpReserved, DWORD* lpType,
                      BYTE* lpData, DWORD* lpcbData) {
    return ::RegQueryValueExW(
        Native(hKey), Native(lpValueName), reinterpret_cast<::LPDWORD>(lpReserved),
        reinterpret_cast<::LPDWORD>(lpType), lpData, reinterpret_cast<::LPDWORD>(lpcbData));
}

// For string types cbData is in bytes and includes the terminator: a two-letter REG_SZ takes 6.
LONG RegSetValueExW(HKEY hKey, const WCHAR* lpValueName, DWORD Reserved, DWORD dwType,
                    const BYTE* lpData, DWORD cbData) {
    return ::RegSetValueExW(Native(hKey), Native(lpValueName), Reserved, dwType, lpData, cbData);
}

LONG RegDeleteValueW(HKEY hKey, const WCHAR* lpValueName) {
    return ::RegDeleteValueW(Native(hKey), Native(lpValueName));
}

// Fails while the key still has subkeys; RegDeleteTreeW removes those as well.
LONG RegDeleteKeyW(HKEY hKey, const WCHAR* lpSubKey) {
    return ::RegDeleteKeyW(Native(hKey), Native(lpSubKey));
}

LONG RegDeleteTreeW(HKEY hKey, const WCHAR* lpSubKey) {
    return ::RegDeleteTreeW(Native(hKey), Native(lpSubKey));
}

LONG RegCloseKey(HKEY hKey) {
    return ::RegCloseKey(Native(hKey));
}

}  // namespace qv::platform
