// Basic Windows data types of the platform seam.
//
// The seam declares the Windows services the module calls under their Windows
// names. Backends that include <windows.h> must include the seam headers first:
// many Windows constants are macros there and would rewrite these declarations.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::platform {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using BOOL = std::int32_t;
using BOOLEAN = std::uint8_t;
using HRESULT = std::int32_t;
using LCID = DWORD;
using SIZE_T = std::size_t;
using LPVOID = void*;
using LPCVOID = const void*;
using HANDLE = void*;
using HWND = void*;      // a window; the module passes none
using WCHAR = char16_t;  // UTF-16 on every platform; only the Win32 backend casts to wchar_t

// Generic access rights, of files and registry keys alike.
constexpr DWORD GENERIC_ALL = 0x10000000;
constexpr DWORD GENERIC_EXECUTE = 0x20000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD GENERIC_READ = 0x80000000;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000EU);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057U);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005U);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002U);

}  // namespace qv::platform
