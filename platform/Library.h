// Loading libraries and finding their exports; the executable's own path.
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace qv::platform {

struct HINSTANCE__;
using HMODULE = HINSTANCE__*;
using FARPROC = std::intptr_t (*)();

constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
// Search the system folder alone for a library given by its bare name (and
// for what it needs); no other folder can answer for it.
constexpr DWORD LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x00000800;
// The application's folder, folders added by the process and the system
// folder: never the current folder or the path.
constexpr DWORD LOAD_LIBRARY_SEARCH_DEFAULT_DIRS = 0x00001000;

// A name without an extension gets ".dll"; null with ERROR_MOD_NOT_FOUND
// (or another error) when the library cannot be loaded.
HMODULE LoadLibraryW(const WCHAR* lpLibFileName);
// LOAD_WITH_ALTERED_SEARCH_PATH cannot be combined with a LOAD_LIBRARY_SEARCH_
// flag (ERROR_INVALID_PARAMETER).
HMODULE LoadLibraryExW(const WCHAR* lpLibFileName, HANDLE hFile, DWORD dwFlags);
// The folders every later load of a bare name searches, for the whole process
// and its lifetime (LOAD_LIBRARY_SEARCH_ flags; none, or any other bit, is
// ERROR_INVALID_PARAMETER). A program calls it, never a library.
BOOL SetDefaultDllDirectories(DWORD DirectoryFlags);
// Null with ERROR_PROC_NOT_FOUND when the library has no such export.
FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName);
BOOL FreeLibrary(HMODULE hLibModule);
// The library when it is loaded in this process, else null; no load is taken.
HMODULE GetModuleHandleW(const WCHAR* lpModuleName);

// The path of the module, of the executable for null, in the ANSI code page.
// A buffer too small gets the truncated, terminated path, the result is
// nSize and the last error ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE hModule, char* lpFilename, DWORD nSize);
// The same path in UTF-16, every character as it is. A buffer too small gets
// the truncated, terminated path and the result nSize, as above.
DWORD GetModuleFileNameW(HMODULE hModule, WCHAR* lpFilename, DWORD nSize);

// The network provider's connection cancelling (mpr.dll), for the loaded
// export's type.
using WNetCancelConnection2WProc = DWORD (*)(const WCHAR* lpName, DWORD dwFlags, BOOL fForce);

}  // namespace qv::platform
