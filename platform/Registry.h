// The registry: predefined hives, keys and typed values, local or on a remote
// computer. Results are Win32 error codes (ERROR_SUCCESS on success); these
// calls do not set the thread's last error.
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace qv::platform {

struct HKEY__;  // opaque
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

struct SECURITY_ATTRIBUTES;  // only ever passed as null here

namespace detail {
// Predefined handles are sign-extended 32-bit values, as in the Windows headers;
// the numbers are named so that the Win32 backend can check them.
constexpr std::uint32_t kClassesRoot = 0x80000000U;
constexpr std::uint32_t kCurrentUser = 0x80000001U;
constexpr std::uint32_t kLocalMachine = 0x80000002U;
constexpr std::uint32_t kUsers = 0x80000003U;
constexpr std::uint32_t kCurrentConfig = 0x80000005U;

constexpr std::intptr_t PredefinedKeyBits(std::uint32_t value) {
    return static_cast<std::intptr_t>(static_cast<std::int32_t>(value));
}
inline HKEY PredefinedKey(std::uint32_t value) {
    return reinterpret_cast<HKEY>(PredefinedKeyBits(value));
}
}  // namespace detail

inline const HKEY HKEY_CLASSES_ROOT = detail::PredefinedKey(detail::kClassesRoot);
inline const HKEY HKEY_CURRENT_USER = detail::PredefinedKey(detail::kCurrentUser);
inline const HKEY HKEY_LOCAL_MACHINE = detail::PredefinedKey(detail::kLocalMachine);
inline const HKEY HKEY_USERS = detail::PredefinedKey(detail::kUsers);
inline const HKEY HKEY_CURRENT_CONFIG = detail::PredefinedKey(detail::kCurrentConfig);

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM DELETE = 0x00010000;
constexpr REGSAM READ_CONTROL = 0x00020000;
constexpr REGSAM WRITE_DAC = 0x00040000;
constexpr REGSAM WRITE_OWNER = 0x00080000;
constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;
constexpr REGSAM KEY_READ = 0x00020019;
constexpr REGSAM KEY_WRITE = 0x00020006;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// Key options of RegCreateKeyExW.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0x0;
constexpr DWORD REG_OPTION_VOLATILE = 0x1;

// Dispositions of RegCreateKeyExW.
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// A null or empty machine name means the local computer; a remote one is
// written as two backslashes and the computer name.
LONG RegConnectRegistryW(const WCHAR* lpMachineName, HKEY hKey, PHKEY phkResult);

LONG RegOpenKeyExW(HKEY hKey, const WCHAR* lpSubKey, DWORD ulOptions, REGSAM samDesired,
                   PHKEY phkResult);

LONG RegCreateKeyExW(HKEY hKey, const WCHAR* lpSubKey, DWORD Reserved, WCHAR* lpClass,
                     DWORD dwOptions, REGSAM samDesired,
                     const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                     DWORD* lpdwDisposition);

// With lpData null, *lpcbData receives the size. A buffer too small gives
// ERROR_MORE_DATA and the size needed. Strings come back as stored, with or
// without their terminator.
LONG RegQueryValueExW(HKEY hKey, const WCHAR* lpValueName, DWORD* lpReserved, DWORD* lpType,
                      BYTE* lpData, DWORD* lpcbData);

LONG RegSetValueExW(HKEY hKey, const WCHAR* lpValueName, DWORD Reserved, DWORD dwType,
                    const BYTE* lpData, DWORD cbData);

LONG RegDeleteValueW(HKEY hKey, const WCHAR* lpValueName);

// Deletes a key that has no subkeys.
LONG RegDeleteKeyW(HKEY hKey, const WCHAR* lpSubKey);

// Deletes a key with everything below it; with a null subkey, everything below
// hKey and its values, but not hKey itself.
LONG RegDeleteTreeW(HKEY hKey, const WCHAR* lpSubKey);

LONG RegCloseKey(HKEY hKey);

}  // namespace qv::platform
