#include "platform/Console.h"

#include <windows.h>

namespace qv::platform {

HANDLE GetStdHandle(DWORD nStdHandle) {
    return ::GetStdHandle(nStdHandle);
}

BOOL GetConsoleMode(HANDLE hConsoleHandle, DWORD* lpMode) {
    return ::GetConsoleMode(hConsoleHandle, lpMode);
}

BOOL WriteConsoleW(HANDLE hConsoleOutput, const void* lpBuffer, DWORD nNumberOfCharsToWrite,
                   DWORD* lpNumberOfCharsWritten, void* lpReserved) {
    return ::WriteConsoleW(hConsoleOutput, lpBuffer, nNumberOfCharsToWrite, lpNumberOfCharsWritten,
                           lpReserved);
}

BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite,
               DWORD* lpNumberOfBytesWritten, void* lpOverlapped) {
    return ::WriteFile(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten,
                       static_cast<OVERLAPPED*>(lpOverlapped));
}

}  // namespace qv::platform
