#include "platform/Console.h"

#include <windows.h>

namespace qv::platform {

HANDLE GetStdHandle(DWORD nStdHandle) {
    return ::GetStdHandle(nStdHandle);
}

BOOL GetConsoleMode(HANDLE hConsoleHandle, DWORD* lpMode) {
    ::DWORD mode = 0;
    const BOOL result = ::GetConsoleMode(hConsoleHandle, &mode);
    *lpMode = mode;
    return result;
}

BOOL WriteConsoleW(HANDLE hConsoleOutput, const void* lpBuffer, DWORD nNumberOfCharsToWrite,
                   DWORD* lpNumberOfCharsWritten, void* lpReserved) {
    ::DWORD written = 0;
    const BOOL result =
        ::WriteConsoleW(hConsoleOutput, lpBuffer, nNumberOfCharsToWrite, &written, lpReserved);
    if (lpNumberOfCharsWritten != nullptr) {
        *lpNumberOfCharsWritten = written;
    }
    return result;
}

BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite,
               DWORD* lpNumberOfBytesWritten, void* lpOverlapped) {
    ::DWORD written = 0;
    const BOOL result = ::WriteFile(hFile, lpBuffer, nNumberOfBytesToWrite, &written,
                                    static_cast<OVERLAPPED*>(lpOverlapped));
    if (lpNumberOfBytesWritten != nullptr) {
        *lpNumberOfBytesWritten = written;
    }
    return result;
}

}  // namespace qv::platform
