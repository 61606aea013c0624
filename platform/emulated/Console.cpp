// The standard handles are the process's descriptors 0, 1 and 2; a terminal is
// the console, whose characters are written to it in UTF-8.
#include "platform/Console.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/Error.h"
#include "platform/File.h"
#include "platform/emulated/Unicode.h"

namespace qv::platform {

namespace {

// Hands out the process's three standard streams as handles and writes to them. A handle is the
// address of an element of g_standard, so finding that address again both recognises the handle
// and yields its descriptor. GetConsoleMode and WriteConsoleW apply the same terminal test, while
// WriteFile takes raw bytes for a standard stream of whatever kind. Both writers send their bytes
// through WriteAll and report failure through the last error.
struct StandardHandle {
    int descriptor;
};
StandardHandle g_standard[] = {{0}, {1}, {2}};

// Compares addresses and never reads through the handle, so null, INVALID_HANDLE_VALUE or another
// kind of handle just gives nullptr.
const StandardHandle* Standard(HANDLE handle) {
    for (const StandardHandle& s : g_standard) {
        if (handle == &s) {
            return &s;
        }
    }
    return nullptr;
}

// The ENABLE_ modes a new console has: processed and line input with echo;
// processed output that wraps at the end of a line.
constexpr DWORD kInputMode = 0x0007;
constexpr DWORD kOutputMode = 0x0003;

// One write may take only part: if 4 of 10 bytes go, the next round starts 4 further on with 6
// left. On false, some bytes may already be out.
bool WriteAll(int descriptor, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(descriptor, bytes, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

HANDLE GetStdHandle(DWORD nStdHandle) {
    switch (nStdHandle) {
        case STD_INPUT_HANDLE:
            return &g_standard[0];
        case STD_OUTPUT_HANDLE:
            return &g_standard[1];
        case STD_ERROR_HANDLE:
            return &g_standard[2];
        default:
            SetLastError(ERROR_INVALID_HANDLE);
            return INVALID_HANDLE_VALUE;
    }
}

BOOL GetConsoleMode(HANDLE hConsoleHandle, DWORD* lpMode) {
    const StandardHandle* standard = Standard(hConsoleHandle);
    // A standard stream redirected to a file or pipe fails here, and *lpMode stays untouched.
    if (standard == nullptr || ::isatty(standard->descriptor) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *lpMode = standard->descriptor == 0 ? kInputMode : kOutputMode;
    return TRUE;
}

BOOL WriteConsoleW(HANDLE hConsoleOutput, const void* lpBuffer, DWORD nNumberOfCharsToWrite,
                   DWORD* lpNumberOfCharsWritten, void* /*lpReserved*/) {
    const StandardHandle* standard = Standard(hConsoleOutput);
    if (standard == nullptr || ::isatty(standard->descriptor) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const std::string text = emulated::Utf16ToUtf8(
        std::u16string_view(static_cast<const char16_t*>(lpBuffer), nNumberOfCharsToWrite));
    if (!WriteAll(standard->descriptor, text.data(), text.size())) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The count is in UTF-16 units, not bytes sent: U+00E9 goes out as two bytes but counts as 1.
    if (lpNumberOfCharsWritten != nullptr) {
        *lpNumberOfCharsWritten = nNumberOfCharsToWrite;
    }
    return TRUE;
}

BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite,
               DWORD* lpNumberOfBytesWritten, void* /*lpOverlapped*/) {
    const StandardHandle* standard = Standard(hFile);
    if (standard == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!WriteAll(standard->descriptor, static_cast<const char*>(lpBuffer),
                  nNumberOfBytesToWrite)) {
        // Nothing runs between the failed write and this test that could change errno.
        SetLastError(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpNumberOfBytesWritten != nullptr) {
        *lpNumberOfBytesWritten = nNumberOfBytesToWrite;
    }
    return TRUE;
}

}  // namespace qv::platform
