#include "platform/File.h"

#include <windows.h>

namespace qv::platform {

namespace {

::OVERLAPPED ToSystem(const OVERLAPPED* at) {
    ::OVERLAPPED system{};
    // A null argument yields an all-zero structure, which means offset 0 and no event.
    if (at != nullptr) {
        // Copied field by field, so this structure's layout need not match the system's; the
        // remaining fields stay zero.
        system.Offset = at->Offset;
        system.OffsetHigh = at->OffsetHigh;
        system.hEvent = at->hEvent;
    }
    return system;
}

}  // namespace

// A result larger than nBufferLength means the buffer was too small, so callers must compare the
// two as well as test for 0.
DWORD GetTempPathW(DWORD nBufferLength, WCHAR* lpBuffer) {
    return ::GetTempPathW(nBufferLength, reinterpret_cast<wchar_t*>(lpBuffer));
}

DWORD GetFileAttributesW(const WCHAR* lpFileName) {
    return ::GetFileAttributesW(reinterpret_cast<const wchar_t*>(lpFileName));
}

HANDLE CreateFileW(const WCHAR* lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   void* lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    // A failed open gives INVALID_HANDLE_VALUE, not null, and callers must test for that.
    return ::CreateFileW(reinterpret_cast<const wchar_t*>(lpFileName), dwDesiredAccess, dwShareMode,
                         static_cast<LPSECURITY_ATTRIBUTES>(lpSecurityAttributes),
                         dwCreationDisposition, dwFlagsAndAttributes, hTemplateFile);
}

BOOL GetFileInformationByHandle(HANDLE hFile, BY_HANDLE_FILE_INFORMATION* lpFileInformation) {
    // Windows fills the caller's structure in place, so its fields must keep the system's order
    // and sizes.
    return ::GetFileInformationByHandle(
        hFile, reinterpret_cast<::BY_HANDLE_FILE_INFORMATION*>(lpFileInformation));
}

DWORD GetFileType(HANDLE hFile) {
    return ::GetFileType(hFile);
}

// Only the synchronous form is used: the call returns when it has its answer.
BOOL LockFileEx(HANDLE hFile, DWORD dwFlags, DWORD dwReserved, DWORD nNumberOfBytesToLockLow,
                DWORD nNumberOfBytesToLockHigh, OVERLAPPED* lpOverlapped) {
    ::OVERLAPPED at = ToSystem(lpOverlapped);
    // The structure lives on this stack frame, so the handle must not be opened for overlapped
    // use: a pending lock would outlive it. Nothing is copied back to the caller's OVERLAPPED.
    return ::LockFileEx(hFile, dwFlags, dwReserved, nNumberOfBytesToLockLow,
                        nNumberOfBytesToLockHigh, &at);
}

BOOL UnlockFileEx(HANDLE hFile, DWORD dwReserved, DWORD nNumberOfBytesToUnlockLow,
                  DWORD nNumberOfBytesToUnlockHigh, OVERLAPPED* lpOverlapped) {
    ::OVERLAPPED at = ToSystem(lpOverlapped);
    // The offset and length must be those of an earlier lock; Windows does not release part of a
    // locked range.
    return ::UnlockFileEx(hFile, dwReserved, nNumberOfBytesToUnlockLow, nNumberOfBytesToUnlockHigh,
                          &at);
}

BOOL MoveFileExW(const WCHAR* lpExistingFileName, const WCHAR* lpNewFileName, DWORD dwFlags) {
    return ::MoveFileExW(reinterpret_cast<const wchar_t*>(lpExistingFileName),
                         reinterpret_cast<const wchar_t*>(lpNewFileName), dwFlags);
}

BOOL DeleteFileW(const WCHAR* lpFileName) {
    return ::DeleteFileW(reinterpret_cast<const wchar_t*>(lpFileName));
}

DWORD GetFinalPathNameByHandleW(HANDLE hFile, WCHAR* lpszFilePath, DWORD cchFilePath,
                                DWORD dwFlags) {
    // As with GetTempPathW, a result above the buffer size is the size needed, not a path length.
    return ::GetFinalPathNameByHandleW(hFile, reinterpret_cast<wchar_t*>(lpszFilePath), cchFilePath,
                                       dwFlags);
}

BOOL GetFileInformationByHandleEx(HANDLE hFile, FILE_INFO_BY_HANDLE_CLASS FileInformationClass,
                                  void* lpFileInformation, DWORD dwBufferSize) {
    return ::GetFileInformationByHandleEx(
        hFile, static_cast<::FILE_INFO_BY_HANDLE_CLASS>(FileInformationClass), lpFileInformation,
        dwBufferSize);
}

BOOL SetFileInformationByHandle(HANDLE hFile, FILE_INFO_BY_HANDLE_CLASS FileInformationClass,
                                void* lpFileInformation, DWORD dwBufferSize) {
    // The class is converted by its number, so the enumerators here must equal the system's. The
    // buffer goes through untyped and must have the layout that class expects.
    return ::SetFileInformationByHandle(
        hFile, static_cast<::FILE_INFO_BY_HANDLE_CLASS>(FileInformationClass), lpFileInformation,
        dwBufferSize);
}

HANDLE FindFirstFileW(const WCHAR* lpFileName, WIN32_FIND_DATAW* lpFindFileData) {
    // The search handle must be released with FindClose, not CloseHandle.
    return ::FindFirstFileW(reinterpret_cast<const wchar_t*>(lpFileName),
                            reinterpret_cast<::WIN32_FIND_DATAW*>(lpFindFileData));
}

BOOL FindNextFileW(HANDLE hFindFile, WIN32_FIND_DATAW* lpFindFileData) {
    // FALSE is also the normal end of a listing; the last error ERROR_NO_MORE_FILES tells it from
    // a failure.
    return ::FindNextFileW(hFindFile, reinterpret_cast<::WIN32_FIND_DATAW*>(lpFindFileData));
}

BOOL FindClose(HANDLE hFindFile) {
    return ::FindClose(hFindFile);
}

}  // namespace qv::platform
