// File-system queries and files by handle on the drive map. A file handle
// is a host descriptor (FileHandle.h); byte-range locks are the host's locks
// of an open file description, which belong to a handle as Windows' do, and
// are advisory where Windows' keep other handles from the bytes.
#include "platform/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Registry.h"
#include "platform/emulated/DriveMap.h"
#include "platform/emulated/FileHandle.h"
#include "platform/emulated/Hooks.h"
#include "platform/emulated/Unicode.h"

namespace qv::platform {

namespace {

constexpr char16_t kTempDirectory[] = u"C:\\Temp\\";

std::atomic<std::uint32_t> g_tempPathError{0};

// The error Windows gives for a path that cannot be opened: the file itself
// is missing when its folder exists.
DWORD MissingPathError(const emulated::AnchoredPath& at) {
    std::string parent = at.Rest();
    const bool trailing = !parent.empty() && parent.back() == '/';
    while (parent.size() > 1 && parent.back() == '/') {
        parent.pop_back();
    }
    const std::size_t slash = parent.rfind('/');
    parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : parent.substr(0, slash));
    struct stat st {};
    if (!trailing && ::fstatat(at.Folder(), parent.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode)) {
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

// The names of a host path, without empty ones.
std::vector<std::string> NamesOf(const std::string& host) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < host.size()) {
        std::size_t slash = host.find('/', at);
        if (slash == std::string::npos) {
            slash = host.size();
        }
        if (slash > at) {
            names.push_back(host.substr(at, slash - at));
        }
        at = slash + 1;
    }
    return names;
}

std::string JoinNames(const std::vector<std::string>& names, std::size_t from, bool absolute) {
    std::string path = absolute ? "/" : "";
    for (std::size_t i = from; i < names.size(); ++i) {
        if (!path.empty() && path.back() != '/') {
            path += '/';
        }
        path += names[i];
    }
    return path;
}

std::u16string Wide(const std::string& name) {
    return emulated::Utf8ToUtf16(name, emulated::Utf8Rules::Loose);
}

// Puts for each name of the path that does not exist as it is written the
// name that exists under another case, folder by folder from `folder` on, as
// far as the names exist.
void ResolveCase(int folder, std::string& path) {
    struct stat st {};
    if (path.empty() || ::fstatat(folder, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
        errno != ENOENT) {
        return;
    }
    const bool absolute = path.front() == '/';
    const bool trailing = path.size() > 1 && path.back() == '/';
    std::vector<std::string> names = NamesOf(path);
    std::string prefix = absolute ? "/" : "";
    for (std::string& name : names) {
        const std::string joint = prefix.empty() || prefix.back() == '/' ? "" : "/";
        if (::fstatat(folder, (prefix + joint + name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                break;
            }
            const int listed = ::openat(folder, prefix.empty() ? "." : prefix.c_str(),
                                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
            if (dir == nullptr) {
                if (listed >= 0) {
                    ::close(listed);
                }
                break;
            }
            const std::u16string wanted = Wide(name);
            std::string found;
            for (const dirent* e = ::readdir(dir); e != nullptr; e = ::readdir(dir)) {
                const std::string entry = e->d_name;
                if (entry != "." && entry != ".." &&
                    emulated::SameNameIgnoringCase(Wide(entry), wanted)) {
                    found = entry;
                    break;
                }
            }
            ::closedir(dir);
            if (found.empty()) {
                break;
            }
            name = found;
        }
        prefix += joint + name;
    }
    path = JoinNames(names, 0, absolute);
    if (trailing) {
        path += '/';
    }
}

// The folders held without delete sharing, by the host path they were
// opened by, their descriptors, and the folder each was held in.
struct HeldFolder {
    std::vector<std::string> names;  // of its host path
    int fd;
    dev_t parentDevice;
    ino_t parentNode;
};
std::mutex g_heldLock;
std::vector<HeldFolder> g_held;

bool SameNames(const std::vector<std::string>& a, const std::vector<std::string>& b,
               std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (a[i] != b[i] && !emulated::SameNameIgnoringCase(Wide(a[i]), Wide(b[i]))) {
            return false;
        }
    }
    return true;
}

bool StillInPlace(const HeldFolder& held, int depth);

// Under g_heldLock: the deepest held folder, still held where it was, that
// the absolute path leads through (or to, with `orItself`); -1 for none.
int DeepestHeld(const std::vector<std::string>& names, bool orItself, int depth) {
    int deepest = -1;
    for (std::size_t i = 0; i < g_held.size(); ++i) {
        const HeldFolder& h = g_held[i];
        const bool fits =
            h.names.size() < names.size() || (orItself && h.names.size() == names.size());
        if (fits && (deepest < 0 || h.names.size() > g_held[deepest].names.size()) &&
            SameNames(h.names, names, h.names.size()) && StillInPlace(h, depth)) {
            deepest = static_cast<int>(i);
        }
    }
    return deepest;
}

// Under g_heldLock: the folder an absolute path leads to, by the way paths
// through held folders lead.
bool IdentityOf(const std::vector<std::string>& names, struct stat& st, int depth) {
    const int held = DeepestHeld(names, true, depth);
    if (held >= 0 && g_held[held].names.size() == names.size()) {
        return ::fstat(g_held[held].fd, &st) == 0;
    }
    const int folder = held >= 0 ? g_held[held].fd : AT_FDCWD;
    std::string rest = JoinNames(names, held >= 0 ? g_held[held].names.size() : 0, held < 0);
    ResolveCase(folder, rest);
    return ::fstatat(folder, rest.c_str(), &st, 0) == 0;
}

// Whether the way to the folder a held folder was held in still leads to
// that folder: a path through a folder renamed on the way leads nowhere.
bool StillInPlace(const HeldFolder& held, int depth) {
    if (depth > 32) {
        return false;
    }
    const std::vector<std::string> parent(held.names.begin(), held.names.end() - 1);
    struct stat st {};
    return IdentityOf(parent, st, depth + 1) && st.st_dev == held.parentDevice &&
           st.st_ino == held.parentNode;
}

}  // namespace

namespace emulated {

AnchoredPath::AnchoredPath(const std::string& host) : folder(AT_FDCWD), rest(host) {
    if (!host.empty() && host.front() == '/') {
        const std::lock_guard<std::mutex> guard(g_heldLock);
        if (!g_held.empty()) {
            const std::vector<std::string> names = NamesOf(host);
            const int deepest = DeepestHeld(names, false, 0);
            const int copy = deepest < 0 ? -1 : ::fcntl(g_held[deepest].fd, F_DUPFD_CLOEXEC, 0);
            if (copy >= 0) {
                folder = copy;
                rest = JoinNames(names, g_held[deepest].names.size(), false);
                if (host.back() == '/') {
                    rest += '/';
                }
            }
        }
    }
    const std::string given = rest;
    ResolveCase(folder, rest);
    // The last name as asked for, in the folder as it exists.
    named = rest;
    std::vector<std::string> names = NamesOf(rest);
    const std::vector<std::string> asked = NamesOf(given);
    if (!names.empty() && names.size() == asked.size() && names.back() != asked.back()) {
        names.back() = asked.back();
        named = JoinNames(names, 0, !rest.empty() && rest.front() == '/');
        if (rest.size() > 1 && rest.back() == '/') {
            named += '/';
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

void HoldFolder(int fd, const std::string& host) {
    struct stat parent {};
    if (host.empty() || host.front() != '/' || ::fstatat(fd, "..", &parent, 0) != 0) {
        return;
    }
    std::vector<std::string> names = NamesOf(host);
    if (names.empty()) {
        return;
    }
    const std::lock_guard<std::mutex> guard(g_heldLock);
    g_held.push_back({std::move(names), fd, parent.st_dev, parent.st_ino});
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
        SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : MissingPathError(at));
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
DWORD PathError(int hostError, const emulated::AnchoredPath& at) {
    switch (hostError) {
        case ENOENT:
        case ENOTDIR:
            return MissingPathError(at);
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

// The specific rights that sharing is about, beside the generic ones.
constexpr DWORD kFileReadData = 0x0001;
constexpr DWORD kFileWriteData = 0x0002;
constexpr DWORD kFileAppendData = 0x0004;
constexpr DWORD kFileExecute = 0x0020;

emulated::SharedAccess AccessOf(DWORD desired) {
    emulated::SharedAccess access;
    access.read =
        (desired & (GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL | kFileReadData | kFileExecute)) !=
        0;
    access.write =
        (desired & (GENERIC_WRITE | GENERIC_ALL | kFileWriteData | kFileAppendData)) != 0;
    access.remove = (desired & (DELETE | GENERIC_ALL)) != 0;
    return access;
}

// What renaming and deleting by name open the file or folder with: DELETE
// access, sharing everything. The descriptor with its marks, -1 when none
// could be opened (a link is renamed and deleted as it is, unheld), or -2
// with the last error set when the sharing of a handle open on it refuses.
int OpenForDeleting(const emulated::AnchoredPath& at) {
    const int fd = ::openat(at.Folder(), at.Rest(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    DWORD error = 0;
    emulated::SharedAccess access;
    access.remove = true;
    if (!emulated::TakeSharing(fd, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               error)) {
        ::close(fd);
        SetLastError(error);
        return -2;
    }
    return fd;
}

// Takes the file that a rename is to replace from every opener: the
// descriptor holding its open mark exclusively, or -1 with the last error
// set (ERROR_ACCESS_DENIED: it is open, being deleted, or a folder). `none`
// is set when nothing has that name.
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
    if (held < 0 || ::fcntl(held, F_OFD_SETLK, &mark) != 0 || emulated::DeletionPending(held)) {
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
    const emulated::SharedAccess access = AccessOf(dwDesiredAccess);
    const bool write = access.write;
    // Opening never waits: a pipe without a peer opens at once, as Windows'
    // pipes answer at once. A handle that only writes is opened for reading
    // too where the host lets it, so that it can hold its marks.
    int flags = O_CLOEXEC | O_NONBLOCK | (write ? O_RDWR : O_RDONLY);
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
    // that fails for its marks leaves the file as it is.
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
    if (fd < 0 && errno == EACCES && write && !access.read) {
        flags = (flags & ~O_ACCMODE) | O_WRONLY;  // the host lets this account only write
        do {
            fd = ::openat(at.Folder(), at.Rest(), flags, 0666);
        } while (fd < 0 && errno == EINTR);
    }
    if (fd < 0 && errno == ELOOP && ownLink && (flags & O_EXCL) == 0) {
        // The link itself: a handle that can be asked about, not read.
        fd = ::openat(at.Folder(), at.Rest(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            return emulated::FileHandleOf(fd);
        }
        errno = ELOOP;
    }
    if (fd < 0) {
        DWORD error = errno == EISDIR ? ERROR_ACCESS_DENIED : PathError(errno, at);
        if (errno == EEXIST) {
            // A name whose file is being deleted opens for no one, not even
            // to find that it exists.
            const int existing =
                ::openat(at.Folder(), at.Rest(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (existing >= 0 && emulated::DeletionPending(existing)) {
                error = ERROR_ACCESS_DENIED;
            }
            if (existing >= 0) {
                ::close(existing);
            }
        }
        SetLastError(error);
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
    if (!folder && !emulated::MarkOpen(fd)) {
        ::close(fd);
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    if (DWORD error = 0; !emulated::TakeSharing(fd, access, dwShareMode, error)) {
        ::close(fd);
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    if (write && !access.read && (flags & O_ACCMODE) == O_RDWR) {
        emulated::SetWriteOnly(fd);
    }
    if (!folder && truncate && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        emulated::CloseDescriptor(fd);
        SetLastError(PathError(error, at));
        return INVALID_HANDLE_VALUE;
    }
    if (folder && ownLink && (dwShareMode & FILE_SHARE_DELETE) == 0) {
        emulated::HoldFolder(fd, host);
    }
    return emulated::FileHandleOf(fd);
}

namespace {

FILETIME FileTimeOf(std::int64_t seconds, long nanoseconds) {
    // 100-ns intervals since 1601-01-01; 11,644,473,600 s before 1970.
    const std::int64_t ticks = (seconds + 11644473600LL) * 10000000 + nanoseconds / 100;
    const auto bits = static_cast<std::uint64_t>(ticks < 0 ? 0 : ticks);
    return {static_cast<DWORD>(bits), static_cast<DWORD>(bits >> 32)};
}

FILETIME FileTimeOf(const struct timespec& at) {
    return FileTimeOf(static_cast<std::int64_t>(at.tv_sec), at.tv_nsec);
}

// The file's state, and when it was made: its birth, where the host's file
// system keeps it, else the last change of its state. One call of the host's.
bool StatWithBirth(int folder, const char* path, int flags, struct stat& st, FILETIME& created) {
    struct statx x {};
    if (::statx(folder, path, flags, STATX_BASIC_STATS | STATX_BTIME, &x) != 0) {
        if (errno != ENOSYS || ::fstatat(folder, path, &st, flags) != 0) {
            return false;
        }
        created = FileTimeOf(st.st_ctim);
        return true;
    }
    st = {};
    st.st_mode = x.stx_mode;
    st.st_nlink = x.stx_nlink;
    st.st_size = static_cast<off_t>(x.stx_size);
    st.st_ino = x.stx_ino;
    st.st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
    st.st_atim = {static_cast<time_t>(x.stx_atime.tv_sec), static_cast<long>(x.stx_atime.tv_nsec)};
    st.st_mtim = {static_cast<time_t>(x.stx_mtime.tv_sec), static_cast<long>(x.stx_mtime.tv_nsec)};
    st.st_ctim = {static_cast<time_t>(x.stx_ctime.tv_sec), static_cast<long>(x.stx_ctime.tv_nsec)};
    created = (x.stx_mask & STATX_BTIME) != 0
                  ? FileTimeOf(x.stx_btime.tv_sec, static_cast<long>(x.stx_btime.tv_nsec))
                  : FileTimeOf(st.st_ctim);
    return true;
}

}  // namespace

BOOL GetFileInformationByHandle(HANDLE hFile, BY_HANDLE_FILE_INFORMATION* lpFileInformation) {
    const int fd = HandleDescriptor(hFile);
    if (fd < 0) {
        return FALSE;
    }
    struct stat st {};
    BY_HANDLE_FILE_INFORMATION info{};
    if (lpFileInformation == nullptr ||
        !StatWithBirth(fd, "", AT_EMPTY_PATH, st, info.ftCreationTime)) {
        SetLastError(lpFileInformation == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const bool folder = S_ISDIR(st.st_mode);
    info.dwFileAttributes = S_ISLNK(st.st_mode) ? FILE_ATTRIBUTE_REPARSE_POINT
                            : folder            ? FILE_ATTRIBUTE_DIRECTORY
                                                : FILE_ATTRIBUTE_ARCHIVE;
    if (!folder && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        info.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    }
    info.ftLastAccessTime = FileTimeOf(st.st_atim);
    info.ftLastWriteTime = FileTimeOf(st.st_mtim);
    info.dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
    // A folder has no bytes of its own, and one name: the host counts its
    // entries' links to it too.
    const auto size = folder ? std::uint64_t{0} : static_cast<std::uint64_t>(st.st_size);
    info.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    info.nFileSizeLow = static_cast<DWORD>(size);
    info.nNumberOfLinks = folder ? 1 : static_cast<DWORD>(st.st_nlink);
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
        // As GetFileInformationByHandle has them: a folder has no bytes of
        // its own and one name.
        const bool folder = S_ISDIR(st.st_mode);
        FILE_STANDARD_INFO info{};
        info.AllocationSize = folder ? 0 : static_cast<std::int64_t>(st.st_blocks) * 512;
        info.EndOfFile = folder ? 0 : static_cast<std::int64_t>(st.st_size);
        info.NumberOfLinks = folder ? 1 : static_cast<DWORD>(st.st_nlink);
        info.DeletePending = !folder && emulated::DeletionPending(fd) ? TRUE : FALSE;
        info.Directory = folder ? TRUE : FALSE;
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

// The range a lock request names, or false with ERROR_INVALID_PARAMETER.
bool RangeOf(const OVERLAPPED* at, DWORD low, DWORD high, std::uint64_t& start,
             std::uint64_t& length) {
    start = at == nullptr ? 0 : (std::uint64_t{at->OffsetHigh} << 32 | at->Offset);
    length = std::uint64_t{high} << 32 | low;
    if (at == nullptr || length == 0 || start > 0x7FFFFFFFFFFFFFFFULL - length) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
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
    const int fd = HandleDescriptor(hFile);
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    if (fd < 0 ||
        !RangeOf(lpOverlapped, nNumberOfBytesToLockLow, nNumberOfBytesToLockHigh, start, length)) {
        return FALSE;
    }
    DWORD error = 0;
    if (!emulated::LockRange(fd, start, length, (dwFlags & LOCKFILE_EXCLUSIVE_LOCK) != 0,
                             (dwFlags & LOCKFILE_FAIL_IMMEDIATELY) == 0, error)) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL UnlockFileEx(HANDLE hFile, DWORD dwReserved, DWORD nNumberOfBytesToUnlockLow,
                  DWORD nNumberOfBytesToUnlockHigh, OVERLAPPED* lpOverlapped) {
    if (dwReserved != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int fd = HandleDescriptor(hFile);
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    if (fd < 0 || !RangeOf(lpOverlapped, nNumberOfBytesToUnlockLow, nNumberOfBytesToUnlockHigh,
                           start, length)) {
        return FALSE;
    }
    DWORD error = 0;
    if (!emulated::UnlockRange(fd, start, length, error)) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name a rename gives: as asked for, also where only its case differs
// from the name it found (the file itself, or the file it replaced).
void RenameToNameAsAsked(const emulated::AnchoredPath& target) {
    if (std::string(target.Rest()) != target.AsNamed()) {
        ::renameat2(target.Folder(), target.Rest(), target.Folder(), target.AsNamed(),
                    RENAME_NOREPLACE);
    }
}

}  // namespace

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
        SetLastError(PathError(errno, source));
        return FALSE;
    }
    // Held for the rename as Windows holds it: with DELETE access.
    const int moving = OpenForDeleting(source);
    if (moving == -2) {
        return FALSE;
    }
    struct stat there {};
    const bool itself =
        ::fstatat(target.Folder(), target.Rest(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(there, st);
    bool none = itself;
    const int held =
        itself ? -1 : TakeReplacedFile(target, (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0, none);
    int result = -1;
    int error = 0;
    if (held >= 0 || none) {
        result = ::renameat(source.Folder(), source.Rest(), target.Folder(),
                            itself ? target.AsNamed() : target.Rest());
        error = errno;
        if (result == 0 && !itself) {
            RenameToNameAsAsked(target);
        }
    }
    if (held >= 0) {
        ::close(held);
    }
    if (moving >= 0) {
        emulated::CloseDescriptor(moving);
    }
    if (held < 0 && !none) {
        return FALSE;
    }
    if (result != 0) {
        SetLastError(PathError(error, target));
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

// An open for deleting, the deletion asked for, and the close: the name goes
// when no other handle (one that shares deleting) has the file open any more.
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
    const int fd = OpenForDeleting(at);
    if (fd == -2) {
        return FALSE;
    }
    if (fd >= 0) {
        const bool marked = emulated::MarkOpen(fd);
        DWORD error = 0;
        if (marked) {
            emulated::SetDeletion(fd, true, error);
        }
        emulated::CloseDescriptor(fd);
        if (!marked) {
            SetLastError(ERROR_SHARING_VIOLATION);
        }
        return marked ? TRUE : FALSE;
    }
    // A link, or a file this account cannot open: its name goes at once.
    if (::unlinkat(at.Folder(), at.Rest(), 0) != 0) {
        SetLastError(PathError(errno, at));
        return FALSE;
    }
    return TRUE;
}

namespace {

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

// Gives the name at `target` to the file open on `fd` by a new link of the
// file itself, and takes away the name it had, wherever that is now. False
// when the host links no open file so.
bool GiveNameBack(int fd, const emulated::AnchoredPath& target) {
    static std::atomic<std::uint64_t> calls{0};
    const std::uint64_t bits =
        (calls.fetch_add(1) + 1) * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(::getpid()) ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%016llx.back", static_cast<unsigned long long>(bits));
    const std::string spare = std::string(target.Rest()) + suffix;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), target.Folder(), spare.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        return false;
    }
    if (::renameat(target.Folder(), spare.c_str(), target.Folder(), target.Rest()) != 0) {
        ::unlinkat(target.Folder(), spare.c_str(), 0);
        return false;
    }
    // The name the file was opened by, as far as it has been moved since.
    char resolved[4096];
    const ssize_t size = ::readlink(self.c_str(), resolved, sizeof resolved - 1);
    struct stat file {};
    struct stat named {};
    const std::string old(resolved, size > 0 ? static_cast<std::size_t>(size) : 0);
    if (!old.empty() && ::fstat(fd, &file) == 0 && ::lstat(old.c_str(), &named) == 0 &&
        SameFile(named, file) && file.st_nlink > 1) {
        ::unlink(old.c_str());
    }
    return true;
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
    if (!emulated::HasDeleteAccess(fd)) {
        SetLastError(ERROR_ACCESS_DENIED);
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
        RenameToNameAsAsked(target);  // already its name, but for its case
        return TRUE;
    }
    // The host renames names, not files: the two are swapped in one step and
    // swapped back unless the file the handle has went in.
    const unsigned mode = held >= 0 ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    int result = ::renameat2(AT_FDCWD, from.c_str(), target.Folder(), target.Rest(), mode);
    if (result != 0 && errno == EINVAL) {
        // A file system that swaps no names: the name was checked just before.
        result = ::renameat(AT_FDCWD, from.c_str(), target.Folder(), target.Rest());
    }
    DWORD error = result == 0 ? ERROR_SUCCESS : PathError(errno, target);
    struct stat now {};
    struct stat back {};
    if (result == 0 && (::fstatat(target.Folder(), target.Rest(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
                        !SameFile(now, self))) {
        // A host process swapped names meanwhile. The name goes back to the
        // file it had, by that file itself: the name the swap left it under
        // may have been swapped again.
        if (held >= 0) {
            if (!GiveNameBack(held, target)) {
                ::renameat2(AT_FDCWD, from.c_str(), target.Folder(), target.Rest(),
                            RENAME_EXCHANGE);
            }
        } else if (::renameat2(target.Folder(), target.Rest(), AT_FDCWD, from.c_str(),
                               RENAME_NOREPLACE) != 0 &&
                   ::fstatat(target.Folder(), target.Rest(), &back, AT_SYMLINK_NOFOLLOW) == 0 &&
                   SameFile(back, now)) {
            ::unlinkat(target.Folder(), target.Rest(), 0);  // what came in through the swap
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
    RenameToNameAsAsked(target);
    return TRUE;
}

// A search: the entries that matched, all read when it began.
struct Search {
    std::vector<WIN32_FIND_DATAW> entries;
    std::size_t next = 0;
};

bool SameLetter(char16_t a, char16_t b) {
    return a == b ||
           emulated::SameNameIgnoringCase(std::u16string_view(&a, 1), std::u16string_view(&b, 1));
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
        if (p < pattern.size() && (pattern[p] == u'?' || SameLetter(pattern[p], name[n]))) {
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

// An entry as the listing reports it: a link's own attributes, with the
// folder bit when it leads to a folder.
bool EntryOf(int folder, const std::string& name, WIN32_FIND_DATAW& entry) {
    const std::u16string wide = emulated::Utf8ToUtf16(name, emulated::Utf8Rules::Loose);
    if (wide.size() >= MAX_PATH) {
        return false;
    }
    struct stat st {};
    FILETIME created{};
    if (!StatWithBirth(folder, name.c_str(), AT_SYMLINK_NOFOLLOW, st, created)) {
        return false;  // gone since it was listed
    }
    entry = WIN32_FIND_DATAW{};
    DWORD attributes = 0;
    if (S_ISLNK(st.st_mode)) {
        struct stat target {};
        attributes = FILE_ATTRIBUTE_REPARSE_POINT |
                     (::fstatat(folder, name.c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode)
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
    entry.ftCreationTime = created;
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
            // The name stays until the file's last handle closes; meanwhile
            // the file opens for no one.
            const bool remove =
                static_cast<const FILE_DISPOSITION_INFO*>(lpFileInformation)->DeleteFile != 0;
            std::string host;
            struct stat self {};
            DWORD error = 0;
            if (remove && !NameOfOpenFile(fd, host, self)) {
                SetLastError(ERROR_ACCESS_DENIED);
                return FALSE;
            }
            if (!emulated::SetDeletion(fd, remove, error)) {
                SetLastError(error);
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
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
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
    const emulated::AnchoredPath at(host);
    const int listed = ::openat(at.Folder(), at.Rest(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (dir == nullptr) {
        const int error = errno;
        if (listed >= 0) {
            ::close(listed);
        }
        // A file named as the folder is a name that cannot be one.
        std::string named = at.Rest();
        while (named.size() > 1 && named.back() == '/') {
            named.pop_back();
        }
        struct stat st {};
        SetLastError(error == EACCES ? ERROR_ACCESS_DENIED
                     : error == ENOTDIR && ::fstatat(at.Folder(), named.c_str(), &st, 0) == 0
                         ? ERROR_INVALID_NAME
                         : ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto* search = new Search;
    for (const dirent* e = ::readdir(dir); e != nullptr; e = ::readdir(dir)) {
        const std::string name = e->d_name;
        WIN32_FIND_DATAW entry;
        if (Matches(pattern, emulated::Utf8ToUtf16(name, emulated::Utf8Rules::Loose)) &&
            EntryOf(::dirfd(dir), name, entry)) {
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
