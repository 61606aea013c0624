// File-system queries of the system, and files by handle: opened without
// following links, their identity, byte-range locks, replacing and deleting.
#pragma once

#include <cstdint>

#include "platform/Time.h"
#include "platform/Types.h"

namespace qv::platform {

constexpr DWORD MAX_PATH = 260;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFU;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;

// The temporary directory with its trailing backslash. Returns its length
// without the terminator; when nBufferLength is too small, the size needed
// with the terminator (the buffer is not written); 0 on failure.
DWORD GetTempPathW(DWORD nBufferLength, WCHAR* lpBuffer);

// The attributes of the file or folder the path names itself; for a link
// (a reparse point), the link's own, with FILE_ATTRIBUTE_REPARSE_POINT.
// INVALID_FILE_ATTRIBUTES on failure: ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND, ...
DWORD GetFileAttributesW(const WCHAR* lpFileName);

// ---- files by handle ----

constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD FILE_SHARE_DELETE = 0x00000004;

// Access enough to ask about a file (GetFileInformationByHandle), not to
// read it.
constexpr DWORD FILE_READ_ATTRIBUTES = 0x00000080;

// Creation dispositions.
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

// Opens a link (a reparse point) itself instead of what it leads to.
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000;
// Lets a folder be opened (for reading); without it only files open. A folder
// held without FILE_SHARE_DELETE is neither renamed nor removed while held.
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;

namespace detail {
// The handle's bits, named so that the Win32 backend can check them.
constexpr std::uintptr_t kInvalidHandleBits = ~std::uintptr_t{0};
}  // namespace detail
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(detail::kInvalidHandleBits);

constexpr DWORD FILE_TYPE_UNKNOWN = 0;
constexpr DWORD FILE_TYPE_DISK = 1;
constexpr DWORD FILE_TYPE_CHAR = 2;
constexpr DWORD FILE_TYPE_PIPE = 3;

constexpr DWORD LOCKFILE_FAIL_IMMEDIATELY = 0x00000001;
constexpr DWORD LOCKFILE_EXCLUSIVE_LOCK = 0x00000002;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;

// A folder has size 0 and one name.
struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;  // the file's names; 0 once its last name is gone
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
};

// The fields of the system's OVERLAPPED that a lock reads: the range starts
// at Offset + 2^32 OffsetHigh. (The system's Offset and OffsetHigh share
// their storage with a pointer; the layout is the same.)
struct OVERLAPPED {
    std::uintptr_t Internal;
    std::uintptr_t InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};

// INVALID_HANDLE_VALUE on failure with the last error set
// (ERROR_FILE_NOT_FOUND, ERROR_FILE_EXISTS for CREATE_NEW, ...). Names are
// found without regard to case and keep the case they were made with. Every
// open meets the sharing of the handles already open, both ways: what it asks
// for (reading, writing, DELETE) they must share, and what they have it must
// share, or ERROR_SHARING_VIOLATION; an open for attributes alone meets and
// sets no sharing. A file whose deletion is pending opens for no one
// (ERROR_ACCESS_DENIED, also for CREATE_NEW). The module passes no security
// attributes and no template.
HANDLE CreateFileW(const WCHAR* lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   void* lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);

BOOL GetFileInformationByHandle(HANDLE hFile, BY_HANDLE_FILE_INFORMATION* lpFileInformation);

// One kind of what GetFileInformationByHandle tells, asked alone (the
// system's enumeration, by number; FILE_INFO_BY_HANDLE_CLASS is below).
// FileStandardInfo fills a FILE_STANDARD_INFO, FileIdInfo a FILE_ID_INFO;
// FALSE with the last error on failure, ERROR_INVALID_PARAMETER for a
// buffer too small or a kind not listed here.
struct FILE_STANDARD_INFO {
    std::int64_t AllocationSize;
    std::int64_t EndOfFile;
    DWORD NumberOfLinks;    // the file's names; 0 once its last name is gone
    BOOLEAN DeletePending;  // deleted, its name to go with its last handle
    BOOLEAN Directory;
};

// The file's identity: the same pair for every handle of one file, and for
// no other file at the same time.
struct FILE_ID_128 {
    BYTE Identifier[16];
};
struct FILE_ID_INFO {
    std::uint64_t VolumeSerialNumber;
    FILE_ID_128 FileId;
};

// FILE_TYPE_DISK for a file or folder, FILE_TYPE_CHAR for a device,
// FILE_TYPE_PIPE for a pipe; FILE_TYPE_UNKNOWN with the last error on failure.
DWORD GetFileType(HANDLE hFile);

// Locks nNumberOfBytesToLockLow + 2^32 High bytes from lpOverlapped's offset
// for this handle; the range may lie beyond the end of the file. An exclusive
// lock overlaps no other lock, this handle's own included; a shared one
// overlaps shared ones only. With LOCKFILE_FAIL_IMMEDIATELY a range that
// cannot be had fails at once with ERROR_LOCK_VIOLATION; without it the call
// waits. UnlockFileEx releases one lock of exactly that range; any other range
// fails with ERROR_NOT_LOCKED (158).
BOOL LockFileEx(HANDLE hFile, DWORD dwFlags, DWORD dwReserved, DWORD nNumberOfBytesToLockLow,
                DWORD nNumberOfBytesToLockHigh, OVERLAPPED* lpOverlapped);
BOOL UnlockFileEx(HANDLE hFile, DWORD dwReserved, DWORD nNumberOfBytesToUnlockLow,
                  DWORD nNumberOfBytesToUnlockHigh, OVERLAPPED* lpOverlapped);

// Renames a file (the new name as given, also where only its case differs);
// with MOVEFILE_REPLACE_EXISTING an existing file of the new name is
// replaced, unless it is open (ERROR_ACCESS_DENIED). The file is opened for
// DELETE: a handle that does not share deleting refuses with
// ERROR_SHARING_VIOLATION.
BOOL MoveFileExW(const WCHAR* lpExistingFileName, const WCHAR* lpNewFileName, DWORD dwFlags);

// Opens the file for DELETE and deletes it as FILE_DISPOSITION_INFO does.
BOOL DeleteFileW(const WCHAR* lpFileName);

// The path of the file the handle has open, as the system resolved it
// (links followed), "\\?\" and a drive-letter path with dwFlags 0. Returns
// its length without the terminator; when cchFilePath is too small, the size
// needed with the terminator; 0 on failure.
constexpr DWORD FILE_NAME_NORMALIZED = 0x0;
constexpr DWORD VOLUME_NAME_DOS = 0x0;
DWORD GetFinalPathNameByHandleW(HANDLE hFile, WCHAR* lpszFilePath, DWORD cchFilePath,
                                DWORD dwFlags);

// ---- a file's name by its handle ----

// What GetFileInformationByHandleEx asks and SetFileInformationByHandle sets
// (the system's enumeration, by number).
using FILE_INFO_BY_HANDLE_CLASS = int;
constexpr FILE_INFO_BY_HANDLE_CLASS FileStandardInfo = 1;
constexpr FILE_INFO_BY_HANDLE_CLASS FileRenameInfo = 3;
constexpr FILE_INFO_BY_HANDLE_CLASS FileDispositionInfo = 4;
constexpr FILE_INFO_BY_HANDLE_CLASS FileIdInfo = 18;

BOOL GetFileInformationByHandleEx(HANDLE hFile, FILE_INFO_BY_HANDLE_CLASS FileInformationClass,
                                  void* lpFileInformation, DWORD dwBufferSize);

// Gives the open file another name, the file itself whatever stands at its
// old name now. FileName is a whole path of FileNameLength bytes (no
// terminator needed), RootDirectory null; a buffer holds the structure and the
// name. The handle needs DELETE access. ReplaceIfExists replaces a file of
// that name unless it is open (ERROR_ACCESS_DENIED); a folder is never
// replaced.
struct FILE_RENAME_INFO {
    BOOLEAN ReplaceIfExists;
    HANDLE RootDirectory;
    DWORD FileNameLength;
    WCHAR FileName[1];
};

// DeleteFile TRUE deletes the open file itself (the handle needs DELETE
// access, or ERROR_ACCESS_DENIED): its name stays until the file's last
// handle closes, and meanwhile the file opens for no one. FALSE takes the
// request back.
struct FILE_DISPOSITION_INFO {
    BOOLEAN DeleteFile;
};

// FileRenameInfo with a FILE_RENAME_INFO, FileDispositionInfo with a
// FILE_DISPOSITION_INFO; FALSE with the last error on failure.
BOOL SetFileInformationByHandle(HANDLE hFile, FILE_INFO_BY_HANDLE_CLASS FileInformationClass,
                                void* lpFileInformation, DWORD dwBufferSize);

// ---- folder listings ----

constexpr DWORD ERROR_NO_MORE_FILES = 18;

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};

// The first entry of a folder whose name matches the last part of the path
// (* any run of characters, ? any one; case ignored), "." and ".." included;
// a search handle for FindNextFileW, or INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND (nothing matches), ERROR_PATH_NOT_FOUND (no such
// folder, or the empty text) or ERROR_INVALID_NAME (a file named as the
// folder). Entries come in no promised order.
HANDLE FindFirstFileW(const WCHAR* lpFileName, WIN32_FIND_DATAW* lpFindFileData);
// The next entry; FALSE with ERROR_NO_MORE_FILES after the last.
BOOL FindNextFileW(HANDLE hFindFile, WIN32_FIND_DATAW* lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

}  // namespace qv::platform
