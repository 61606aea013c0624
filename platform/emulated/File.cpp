// File-system queries and files by handle on the drive map. A file handle
// is a host descriptor (FileHandle.h); byte-range locks are the host's locks
// of an open file description, which belong to a handle as Windows' do, and
// are advisory where Windows' keep other handles from the bytes.
#include "platform/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/emulated/DriveMap.h"
#include "platform/emulated/FileHandle.h"
#include "platform/emulated/Hooks.h"
#include "platform/emulated/Unicode.h"

namespace qv::platform {

namespace {

constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr char16_t kTempDirectory[] = u"C:\\Temp\\";

std::atomic<std::uint32_t> g_tempPathError{0};

// The error Windows gives for a path that cannot be opened.
DWORD MissingPathError(const std::string& host) {
    // The file itself is missing when its folder exists.
    std::string parent = host;
    while (parent.size() > 1 && parent.back() == '/') {
        parent.pop_back();
    }
    const std::size_t slash = parent.rfind('/');
    parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : parent.substr(0, slash));
    struct stat st {};
    const bool trailing = !host.empty() && host.back() == '/';
    if (!trailing && ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return ERROR_FILE_NOT_FOUND;
    }
    return ERROR_PATH_NOT_FOUND;
}

// A Windows path as the host's, with the last error Windows gives for a path
// that names no file of this machine; an empty or null path is not found.
bool MapPathText(const WCHAR* windowsPath, std::string& host) {
    switch (emulated::ToHostPath(windowsPath, host)) {
        case emulated::PathMapping::Mapped:
            if (emulated::HasInvalidNameCharacter(windowsPath)) {
                SetLastError(ERROR_INVALID_NAME);
                return false;
            }
            return true;
        case emulated::PathMapping::Empty:
            SetLastError(ERROR_PATH_NOT_FOUND);
            return false;
        case emulated::PathMapping::NoSuchDrive:
            SetLastError(ERROR_FILE_NOT_FOUND);
            return false;
        case emulated::PathMapping::NetworkPath:
            SetLastError(ERROR_BAD_NETPATH);  // no computer is reachable
            return false;
    }
    return false;
}

// The folders held without delete sharing, by the host path they were
// opened by, and their descriptors.
struct HeldFolder {
    std::string host;
    int fd;
};
std::mutex g_heldLock;
std::vector<HeldFolder> g_held;

std::string WithoutTrailingSlashes(std::string host) {
    while (host.size() > 1 && host.back() == '/') {
        host.pop_back();
    }
    return host;
}

}  // namespace

namespace emulated {

AnchoredPath::AnchoredPath(const std::string& host) : folder(AT_FDCWD), rest(host) {
    const std::lock_guard<std::mutex> guard(g_heldLock);
    const HeldFolder* deepest = nullptr;
    for (const HeldFolder& h : g_held) {
        if (host.size() > h.host.size() + 1 && host.compare(0, h.host.size(), h.host) == 0 &&
            host[h.host.size()] == '/' &&
            (deepest == nullptr || h.host.size() > deepest->host.size())) {
            deepest = &h;
        }
    }
    if (deepest != nullptr) {
        const int copy = ::fcntl(deepest->fd, F_DUPFD_CLOEXEC, 0);
        if (copy >= 0) {
            folder = copy;
            rest = host.substr(deepest->host.size() + 1);
        }
    }
}

AnchoredPath::~AnchoredPath() {
    if (folder != AT_FDCWD) {
        ::close(folder);
    }
}

void ForgetHeldFolder(int fd) {
    const std::lock_guard<std::mutex> guard(g_heldLock);
    for (std::size_t i = 0; i < g_held.size(); ++i) {
        if (g_held[i].fd == fd) {
            g_held.erase(g_held.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

}  // namespace emulated

DWORD GetTempPathW(DWORD nBufferLength, WCHAR* lpBuffer) {
    if (const std::uint32_t error = g_tempPathError.load(); error != 0) {
        SetLastError(error);
        return 0;
    }
    std::string host;
    emulated::ToHostPath(kTempDirectory, host);
    emulated::CreateHostFolders(host);  // a system's temporary directory exists
    constexpr DWORD length = sizeof kTempDirectory / sizeof kTempDirectory[0] - 1;
    if (lpBuffer == nullptr || nBufferLength < length + 1) {
        return length + 1;
    }
    for (DWORD i = 0; i <= length; ++i) {
        lpBuffer[i] = kTempDirectory[i];
    }
    return length;
}

DWORD GetFileAttributesW(const WCHAR* lpFileName) {
    std::string host;
    if (!MapPathText(lpFileName, host)) {
        return INVALID_FILE_ATTRIBUTES;
    }
    const emulated::AnchoredPath at(host);
    struct stat st {};
    if (::fstatat(at.Folder(), at.Rest(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : MissingPathError(host));
        return INVALID_FILE_ATTRIBUTES;
    }
    // A link is a reparse point; a link to a folder is a folder too.
    DWORD link = 0;
    if (S_ISLNK(st.st_mode)) {
        link = FILE_ATTRIBUTE_REPARSE_POINT;
        struct stat target {};
        st.st_mode = ::fstatat(at.Folder(), at.Rest(), &target, 0) == 0 && S_ISDIR(target.st_mode)
                         ? S_IFDIR
                         : S_IFREG;
    }
    DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // The attribute is the file's own, for every account: no write permission
    // for anyone, as the other file calls read it (access() would answer for
    // this account only, and always yes to the administrator).
    if (link == 0 && !S_ISDIR(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    return attributes | link;
}

namespace {

// The last error for a failed host call on a path.
DWORD PathError(int hostError, const std::string& host) {
    switch (hostError) {
        case ENOENT:
        case ENOTDIR:
            return MissingPathError(host);
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        default:
            return ERROR_ACCESS_DENIED;
    }
}

// The last error an injected failure of a handle call reports.
DWORD InjectedError(int runtimeError) {
    return runtimeError == ENOSPC ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
}

bool MapPath(const WCHAR* windowsPath, std::string& host) {
    if (windowsPath == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return MapPathText(windowsPath, host);
}

int HandleDescriptor(HANDLE handle) {
    const int fd = emulated::DescriptorOf(handle);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return fd;
}

// Whether a handle holds the file or folder at the path without delete
// sharing (kNoDeleteShareOffset). A link is never held itself.
bool DeniesDelete(const emulated::AnchoredPath& at) {
    const int fd = ::openat(at.Folder(), at.Rest(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct flock mark {};
    mark.l_type = F_WRLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = static_cast<off_t>(emulated::kNoDeleteShareOffset);
    mark.l_len = 1;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &mark) == 0 && mark.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// Takes the file that a rename is to replace from every opener: the
// descriptor holding its open mark exclusively, or -1 with the last error
// set (ERROR_ACCESS_DENIED: it is open, or a folder). `none` is set when
// nothing has that name.
int TakeReplacedFile(const emulated::AnchoredPath& at, bool replace, bool& none) {
    struct stat st {};
    none = ::fstatat(at.Folder(), at.Rest(), &st, AT_SYMLINK_NOFOLLOW) != 0;
    if (none) {
        return -1;
    }
    if (!replace) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return -1;
    }
    if (S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        // A link or another special file is replaced as it is, unheld.
        return ::openat(at.Folder(), at.Rest(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    }
    // An open file is not replaced: every open descriptor holds its mark.
    const int held = ::openat(at.Folder(), at.Rest(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct flock mark {};
    mark.l_type = F_WRLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = static_cast<off_t>(emulated::kOpenMarkOffset);
    mark.l_len = 1;
    if (held < 0 || ::fcntl(held, F_OFD_SETLK, &mark) != 0) {
        if (held >= 0) {
            ::close(held);
        }
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    return held;
}

}  // namespace

HANDLE CreateFileW(const WCHAR* lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   void* lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    // Security attributes and templates are not emulated.
    if (lpSecurityAttributes != nullptr || hTemplateFile != nullptr ||
        dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string host;
    if (!MapPath(lpFileName, host)) {
        return INVALID_HANDLE_VALUE;
    }
    if (int error = 0; emulated::InjectedDescriptorFailure(emulated::DescriptorCall::Open, error)) {
        SetLastError(InjectedError(error));
        return INVALID_HANDLE_VALUE;
    }
    const bool read = (dwDesiredAccess & GENERIC_READ) != 0;
    const bool write = (dwDesiredAccess & GENERIC_WRITE) != 0;
    // Opening never waits: a pipe without a peer opens at once, as Windows'
    // pipes answer at once.
    int flags = O_CLOEXEC | O_NONBLOCK | (write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY);
    switch (dwCreationDisposition) {
        case CREATE_NEW:
            flags |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            flags |= O_CREAT | O_TRUNC;
            break;
        case OPEN_ALWAYS:
            flags |= O_CREAT;
            break;
        case TRUNCATE_EXISTING:
            flags |= O_TRUNC;
            break;
        default:
            break;
    }
    const bool ownLink = (dwFlagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT) != 0;
    if (ownLink) {
        flags |= O_NOFOLLOW;
    }
    // A file is cut only once it is opened as Windows would open it: an open
    // that fails for its mark leaves the file as it is.
    const bool truncate = (flags & O_TRUNC) != 0 && write;
    if (truncate) {
        flags &= ~O_TRUNC;
    }
    const emulated::AnchoredPath at(host);
    struct stat st {};
    if (write && ::fstatat(at.Folder(), at.Rest(), &st, 0) == 0 && !S_ISDIR(st.st_mode) &&
        (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);  // the read-only attribute, as _wsopen_s has it
        return INVALID_HANDLE_VALUE;
    }
    int fd;
    do {
        fd = ::openat(at.Folder(), at.Rest(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ELOOP && ownLink && (flags & O_EXCL) == 0) {
        // The link itself: a handle that can be asked about, not read.
        fd = ::openat(at.Folder(), at.Rest(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            return emulated::FileHandleOf(fd);
        }
        errno = ELOOP;
    }
    if (fd < 0) {
        SetLastError(errno == EISDIR ? ERROR_ACCESS_DENIED : PathError(errno, host));
        return INVALID_HANDLE_VALUE;
    }
    // A folder opens only for backup semantics, and then for reading alone.
    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    if (folder && (write || (dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) == 0)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Windows opens a file for deleting only when every handle that has it
    // open shares deleting.
    constexpr DWORD kDeleteAccess = 0x00010000;
    if (!folder && (dwDesiredAccess & kDeleteAccess) != 0 && !S_ISLNK(st.st_mode) &&
        DeniesDelete(at)) {
        ::close(fd);
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    if (!folder) {
        if (!emulated::MarkOpen(fd)) {
            ::close(fd);
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
        if (truncate && ::ftruncate(fd, 0) != 0) {
            const int error = errno;
            ::close(fd);
            SetLastError(PathError(error, host));
            return INVALID_HANDLE_VALUE;
        }
    }
    if ((dwShareMode & FILE_SHARE_DELETE) == 0) {
        struct flock mark {};
        mark.l_type = F_RDLCK;
        mark.l_whence = SEEK_SET;
        mark.l_start = static_cast<off_t>(emulated::kNoDeleteShareOffset);
        mark.l_len = 1;
        ::fcntl(fd, F_OFD_SETLK, &mark);  // only a rename's check ever asks for it exclusively
        if (folder && ownLink) {
            const std::lock_guard<std::mutex> guard(g_heldLock);
            g_held.push_back({WithoutTrailingSlashes(host), fd});
        }
    }
    return emulated::FileHandleOf(fd);
}

BOOL GetFileInformationByHandle(HANDLE hFile, BY_HANDLE_FILE_INFORMATION* lpFileInformation) {
    const int fd = HandleDescriptor(hFile);
    if (fd < 0) {
        return FALSE;
    }
    struct stat st {};
    if (lpFileInformation == nullptr || ::fstat(fd, &st) != 0) {
        SetLastError(lpFileInformation == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    info.dwFileAttributes = S_ISLNK(st.st_mode)   ? FILE_ATTRIBUTE_REPARSE_POINT
                            : S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY
                                                  : FILE_ATTRIBUTE_ARCHIVE;
    if (!S_ISDIR(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        info.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    }
    info.dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    info.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    info.nFileSizeLow = static_cast<DWORD>(size);
    info.nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
    const auto index = static_cast<std::uint64_t>(st.st_ino);
    info.nFileIndexHigh = static_cast<DWORD>(index >> 32);
    info.nFileIndexLow = static_cast<DWORD>(index);
    *lpFileInformation = info;
    return TRUE;
}

BOOL GetFileInformationByHandleEx(HANDLE hFile, FILE_INFO_BY_HANDLE_CLASS FileInformationClass,
                                  void* lpFileInformation, DWORD dwBufferSize) {
    const int fd = HandleDescriptor(hFile);
    if (fd < 0) {
        return FALSE;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (FileInformationClass == FileStandardInfo && lpFileInformation != nullptr &&
        dwBufferSize >= sizeof(FILE_STANDARD_INFO)) {
        FILE_STANDARD_INFO info{};
        info.AllocationSize = static_cast<std::int64_t>(st.st_blocks) * 512;
        info.EndOfFile = static_cast<std::int64_t>(st.st_size);
        info.NumberOfLinks = static_cast<DWORD>(st.st_nlink);
        info.DeletePending = FALSE;  // a deleted file's name goes at once here
        info.Directory = S_ISDIR(st.st_mode) ? TRUE : FALSE;
        *static_cast<FILE_STANDARD_INFO*>(lpFileInformation) = info;
        return TRUE;
    }
    if (FileInformationClass == FileIdInfo && lpFileInformation != nullptr &&
        dwBufferSize >= sizeof(FILE_ID_INFO)) {
        FILE_ID_INFO info{};
        info.VolumeSerialNumber = static_cast<std::uint64_t>(st.st_dev);
        const auto index = static_cast<std::uint64_t>(st.st_ino);
        for (int i = 0; i < 8; ++i) {
            info.FileId.Identifier[i] = static_cast<BYTE>(index >> (8 * i));
        }
        *static_cast<FILE_ID_INFO*>(lpFileInformation) = info;
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

DWORD GetFileType(HANDLE hFile) {
    const int fd = HandleDescriptor(hFile);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    SetLastError(ERROR_SUCCESS);
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        return FILE_TYPE_PIPE;
    }
    // Devices in the file system are devices to Windows, not files on a disk.
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        return FILE_TYPE_CHAR;
    }
    return FILE_TYPE_DISK;
}

namespace {

BOOL SetLock(HANDLE hFile, short type, int command, DWORD low, DWORD high, const OVERLAPPED* at) {
    const int fd = HandleDescriptor(hFile);
    if (fd < 0) {
        return FALSE;
    }
    const std::uint64_t start =
        at == nullptr ? 0 : (std::uint64_t{at->OffsetHigh} << 32 | at->Offset);
    const std::uint64_t length = std::uint64_t{high} << 32 | low;
    if (at == nullptr || length == 0 || start > 0x7FFFFFFFFFFFFFFFULL - length) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(start);
    range.l_len = static_cast<off_t>(length);
    int result;
    do {
        result = ::fcntl(fd, command, &range);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        SetLastError(errno == EAGAIN || errno == EACCES ? ERROR_LOCK_VIOLATION
                                                        : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL LockFileEx(HANDLE hFile, DWORD dwFlags, DWORD dwReserved, DWORD nNumberOfBytesToLockLow,
                DWORD nNumberOfBytesToLockHigh, OVERLAPPED* lpOverlapped) {
    if (dwReserved != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (int error = 0; emulated::InjectedDescriptorFailure(emulated::DescriptorCall::Lock, error)) {
        SetLastError(InjectedError(error));
        return FALSE;
    }
    const short type = (dwFlags & LOCKFILE_EXCLUSIVE_LOCK) != 0 ? F_WRLCK : F_RDLCK;
    const int command = (dwFlags & LOCKFILE_FAIL_IMMEDIATELY) != 0 ? F_OFD_SETLK : F_OFD_SETLKW;
    return SetLock(hFile, type, command, nNumberOfBytesToLockLow, nNumberOfBytesToLockHigh,
                   lpOverlapped);
}

BOOL UnlockFileEx(HANDLE hFile, DWORD dwReserved, DWORD nNumberOfBytesToUnlockLow,
                  DWORD nNumberOfBytesToUnlockHigh, OVERLAPPED* lpOverlapped) {
    if (dwReserved != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return SetLock(hFile, F_UNLCK, F_OFD_SETLK, nNumberOfBytesToUnlockLow,
                   nNumberOfBytesToUnlockHigh, lpOverlapped);
}

BOOL MoveFileExW(const WCHAR* lpExistingFileName, const WCHAR* lpNewFileName, DWORD dwFlags) {
    std::string from;
    std::string to;
    if (!MapPath(lpExistingFileName, from) || !MapPath(lpNewFileName, to)) {
        return FALSE;
    }
    if (int error = 0;
        emulated::InjectedDescriptorFailure(emulated::DescriptorCall::Replace, error)) {
        SetLastError(InjectedError(error));
        return FALSE;
    }
    const emulated::AnchoredPath source(from);
    const emulated::AnchoredPath target(to);
    struct stat st {};
    if (::fstatat(source.Folder(), source.Rest(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        SetLastError(PathError(errno, from));
        return FALSE;
    }
    if (DeniesDelete(source)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    bool none = false;
    const int held = TakeReplacedFile(target, (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0, none);
    if (held < 0 && !none) {
        return FALSE;
    }
    const int result = ::renameat(source.Folder(), source.Rest(), target.Folder(), target.Rest());
    const int error = errno;
    if (held >= 0) {
        ::close(held);
    }
    if (result != 0) {
        SetLastError(PathError(error, to));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFinalPathNameByHandleW(HANDLE hFile, WCHAR* lpszFilePath, DWORD cchFilePath,
                                DWORD dwFlags) {
    const int fd = HandleDescriptor(hFile);
    if (fd < 0) {
        return 0;
    }
    if (dwFlags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);  // only the drive-letter form is emulated
        return 0;
    }
    char resolved[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = ::readlink(link.c_str(), resolved, sizeof resolved - 1);
    if (size <= 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const std::string host(resolved, static_cast<std::size_t>(size));
    // Below drive C:'s folder a path is on C:, anywhere else on Z:.
    const std::string& root = emulated::DriveCRoot();
    std::u16string windows;
    if (host.compare(0, root.size(), root) == 0 &&
        (host.size() == root.size() || host[root.size()] == '/')) {
        windows = u"C:" + emulated::ToDriveZPath(host.substr(root.size())).substr(2);
    } else {
        windows = emulated::ToDriveZPath(host);
    }
    windows = u"\\\\?\\" + windows;
    const auto length = static_cast<DWORD>(windows.size());
    if (lpszFilePath == nullptr || cchFilePath <= length) {
        return length + 1;
    }
    for (DWORD i = 0; i < length; ++i) {
        lpszFilePath[i] = windows[i];
    }
    lpszFilePath[length] = u'\0';
    return length;
}

BOOL DeleteFileW(const WCHAR* lpFileName) {
    std::string host;
    if (!MapPath(lpFileName, host)) {
        return FALSE;
    }
    const emulated::AnchoredPath at(host);
    struct stat st {};
    if (::fstatat(at.Folder(), at.Rest(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (DeniesDelete(at)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (::unlinkat(at.Folder(), at.Rest(), 0) != 0) {
        SetLastError(PathError(errno, host));
        return FALSE;
    }
    return TRUE;
}

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The host path of the open file's name, when the name is still the file's.
bool NameOfOpenFile(int fd, std::string& host, struct stat& self) {
    char resolved[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = ::readlink(link.c_str(), resolved, sizeof resolved - 1);
    struct stat named {};
    if (size <= 0 || ::fstat(fd, &self) != 0 || S_ISDIR(self.st_mode)) {
        return false;
    }
    host.assign(resolved, static_cast<std::size_t>(size));
    return ::lstat(host.c_str(), &named) == 0 && SameFile(named, self);
}

// The rename of an open file: the file itself takes the new name, whatever
// came to stand at its old one, and replaces what had the new one.
BOOL RenameOpenFile(int fd, const FILE_RENAME_INFO& info, DWORD size) {
    constexpr std::size_t nameAt = offsetof(FILE_RENAME_INFO, FileName);
    if (info.RootDirectory != nullptr || size < nameAt || info.FileNameLength % 2 != 0 ||
        info.FileNameLength > size - nameAt) {
        SetLastError(ERROR_INVALID_PARAMETER);  // only whole paths are emulated
        return FALSE;
    }
    const std::u16string name(info.FileName, info.FileNameLength / 2);
    std::string to;
    if (!MapPath(name.c_str(), to)) {
        return FALSE;
    }
    if (int error = 0;
        emulated::InjectedDescriptorFailure(emulated::DescriptorCall::Replace, error)) {
        SetLastError(InjectedError(error));
        return FALSE;
    }
    std::string from;
    struct stat self {};
    if (!NameOfOpenFile(fd, from, self)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const emulated::AnchoredPath target(to);
    bool none = false;
    const int held = TakeReplacedFile(target, info.ReplaceIfExists != 0, none);
    if (held < 0 && !none) {
        return FALSE;
    }
    struct stat replaced {};
    if (held >= 0 && ::fstat(held, &replaced) == 0 && SameFile(replaced, self)) {
        ::close(held);
        return TRUE;  // already its name
    }
    // The host renames names, not files: the two are swapped in one step and
    // swapped back unless the file the handle has went in.
    const unsigned mode = held >= 0 ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    int result = ::renameat2(AT_FDCWD, from.c_str(), target.Folder(), target.Rest(), mode);
    if (result != 0 && errno == EINVAL) {
        // A file system that swaps no names: the name was checked just before.
        result = ::renameat(AT_FDCWD, from.c_str(), target.Folder(), target.Rest());
    }
    DWORD error = result == 0 ? ERROR_SUCCESS : PathError(errno, to);
    struct stat now {};
    if (result == 0 && (::fstatat(target.Folder(), target.Rest(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
                        !SameFile(now, self))) {
        if (held >= 0) {
            ::renameat2(AT_FDCWD, from.c_str(), target.Folder(), target.Rest(), RENAME_EXCHANGE);
        } else {
            ::renameat2(target.Folder(), target.Rest(), AT_FDCWD, from.c_str(), RENAME_NOREPLACE);
        }
        result = -1;
        error = ERROR_ACCESS_DENIED;
    } else if (result == 0 && held >= 0) {
        // The replaced file now has the old name: it goes, if it is still the one.
        if (::lstat(from.c_str(), &now) == 0 && SameFile(now, replaced)) {
            ::unlink(from.c_str());
        }
    }
    if (held >= 0) {
        ::close(held);
    }
    if (result != 0) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

// A search: the entries that matched, all read when it began.
struct Search {
    std::vector<WIN32_FIND_DATAW> entries;
    std::size_t next = 0;
};

char16_t Folded(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Windows' wildcards: * any run of characters, ? any one; "*.*" any name.
bool Matches(std::u16string_view pattern, std::u16string_view name) {
    if (pattern == u"*.*") {
        pattern = u"*";
    }
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::u16string_view::npos;
    std::size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || Folded(pattern[p]) == Folded(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (star != std::u16string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') {
        ++p;
    }
    return p == pattern.size();
}

FILETIME FileTimeOf(const struct timespec& at) {
    // 100-ns intervals since 1601-01-01; 11,644,473,600 s before 1970.
    const std::int64_t ticks =
        (static_cast<std::int64_t>(at.tv_sec) + 11644473600LL) * 10000000 + at.tv_nsec / 100;
    const auto bits = static_cast<std::uint64_t>(ticks < 0 ? 0 : ticks);
    return {static_cast<DWORD>(bits), static_cast<DWORD>(bits >> 32)};
}

// An entry as the listing reports it: a link's own attributes, with the
// folder bit when it leads to a folder.
bool EntryOf(const std::string& hostFolder, const std::string& name, WIN32_FIND_DATAW& entry) {
    const std::u16string wide = emulated::Utf8ToUtf16(name, emulated::Utf8Rules::Loose);
    if (wide.size() >= MAX_PATH) {
        return false;
    }
    const std::string host = hostFolder + "/" + name;
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0) {
        return false;  // gone since it was listed
    }
    entry = WIN32_FIND_DATAW{};
    DWORD attributes = 0;
    if (S_ISLNK(st.st_mode)) {
        struct stat target {};
        attributes = FILE_ATTRIBUTE_REPARSE_POINT |
                     (::stat(host.c_str(), &target) == 0 && S_ISDIR(target.st_mode)
                          ? FILE_ATTRIBUTE_DIRECTORY
                          : 0);
    } else if (S_ISDIR(st.st_mode)) {
        attributes = FILE_ATTRIBUTE_DIRECTORY;
    } else {
        attributes = FILE_ATTRIBUTE_ARCHIVE;
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            attributes |= FILE_ATTRIBUTE_READONLY;
        }
        const auto size = static_cast<std::uint64_t>(st.st_size);
        entry.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        entry.nFileSizeLow = static_cast<DWORD>(size);
    }
    entry.dwFileAttributes = attributes;
    entry.ftCreationTime = FileTimeOf(st.st_ctim);
    entry.ftLastAccessTime = FileTimeOf(st.st_atim);
    entry.ftLastWriteTime = FileTimeOf(st.st_mtim);
    std::copy(wide.begin(), wide.end(), entry.cFileName);
    return true;
}

}  // namespace

BOOL SetFileInformationByHandle(HANDLE hFile, FILE_INFO_BY_HANDLE_CLASS FileInformationClass,
                                void* lpFileInformation, DWORD dwBufferSize) {
    const int fd = HandleDescriptor(hFile);
    if (fd < 0) {
        return FALSE;
    }
    if (lpFileInformation == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    switch (FileInformationClass) {
        case FileRenameInfo:
            return RenameOpenFile(fd, *static_cast<const FILE_RENAME_INFO*>(lpFileInformation),
                                  dwBufferSize);
        case FileDispositionInfo: {
            if (dwBufferSize < sizeof(FILE_DISPOSITION_INFO)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            if (static_cast<const FILE_DISPOSITION_INFO*>(lpFileInformation)->DeleteFile == 0) {
                return TRUE;
            }
            // The name goes at once, where Windows waits for the handle's close.
            std::string host;
            struct stat self {};
            if (!NameOfOpenFile(fd, host, self) || ::unlink(host.c_str()) != 0) {
                SetLastError(ERROR_ACCESS_DENIED);
                return FALSE;
            }
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

HANDLE FindFirstFileW(const WCHAR* lpFileName, WIN32_FIND_DATAW* lpFindFileData) {
    if (lpFileName == nullptr || lpFindFileData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::u16string path(lpFileName);
    const std::size_t cut = path.find_last_of(u"\\/");
    const std::u16string pattern = cut == std::u16string::npos ? path : path.substr(cut + 1);
    std::u16string folder = cut == std::u16string::npos ? u"." : path.substr(0, cut + 1);
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string host;
    if (!MapPath(folder.c_str(), host)) {
        return INVALID_HANDLE_VALUE;
    }
    while (host.size() > 1 && host.back() == '/') {
        host.pop_back();
    }
    DIR* dir = ::opendir(host.c_str());
    if (dir == nullptr) {
        SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto* search = new Search;
    for (const dirent* e = ::readdir(dir); e != nullptr; e = ::readdir(dir)) {
        const std::string name = e->d_name;
        WIN32_FIND_DATAW entry;
        if (Matches(pattern, emulated::Utf8ToUtf16(name, emulated::Utf8Rules::Loose)) &&
            EntryOf(host, name, entry)) {
            search->entries.push_back(entry);
        }
    }
    ::closedir(dir);
    std::sort(search->entries.begin(), search->entries.end(),
              [](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
                  return std::u16string_view(a.cFileName) < std::u16string_view(b.cFileName);
              });
    if (search->entries.empty()) {
        delete search;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *lpFindFileData = search->entries[0];
    search->next = 1;
    SetLastError(ERROR_SUCCESS);
    return search;
}

BOOL FindNextFileW(HANDLE hFindFile, WIN32_FIND_DATAW* lpFindFileData) {
    auto* search = static_cast<Search*>(hFindFile);
    if (search == nullptr || hFindFile == INVALID_HANDLE_VALUE || lpFindFileData == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (search->next >= search->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *lpFindFileData = search->entries[search->next++];
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
    if (hFindFile == nullptr || hFindFile == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete static_cast<Search*>(hFindFile);
    return TRUE;
}

namespace emulated {

void FailGetTempPath(std::uint32_t error) {
    g_tempPathError.store(error);
}

}  // namespace emulated

}  // namespace qv::platform
