// The process's standard handles and console output: a program writes its
// lines to a console as wide text, which the console shows in the user's
// characters whatever the code pages, and as bytes of its own choosing where
// the output is redirected.
#pragma once

#include "platform/Types.h"

namespace qv::platform {

constexpr DWORD STD_INPUT_HANDLE = static_cast<DWORD>(-10);
constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);
constexpr DWORD STD_ERROR_HANDLE = static_cast<DWORD>(-12);

// The standard handle, or null when the process has none.
HANDLE GetStdHandle(DWORD nStdHandle);

// Succeeds only for a console handle; a file or pipe fails with
// ERROR_INVALID_HANDLE.
BOOL GetConsoleMode(HANDLE hConsoleHandle, DWORD* lpMode);

// Writes UTF-16 characters to a console; a handle that is no console fails
// with ERROR_INVALID_HANDLE.
BOOL WriteConsoleW(HANDLE hConsoleOutput, const void* lpBuffer, DWORD nNumberOfCharsToWrite,
                   DWORD* lpNumberOfCharsWritten, void* lpReserved);

// Writes bytes as they are. The emulation knows the standard handles only.
BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite,
               DWORD* lpNumberOfBytesWritten, void* lpOverlapped);

}  // namespace qv::platform
