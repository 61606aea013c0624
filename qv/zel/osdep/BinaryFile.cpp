#include "qv/zel/osdep/BinaryFile.h"

#include <cerrno>
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/CRuntime.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/Io.h"
#include "platform/Registry.h"
#include "platform/Thread.h"
#include "qv/zel/Exceptions.h"
#include "qv/zel/NumericCast.h"
#include "qv/zel/osdep/Handle.h"
#include "qv/zel/osdep/OSException.h"
#include "qv/zel/osdep/path.h"

namespace qv::zel::osdep {

BinaryFile::~BinaryFile() {
    Close();
}

int BinaryFile::TryOpen(const DllWString& path, std::uint32_t flags) {
    if (IsOpen()) {
        *platform::_errno() = EINVAL;
        return -1;
    }
    int oflag = platform::kO_BINARY;
    if (flags & WriteOnly) {
        oflag |= platform::kO_WRONLY;
    }
    if (flags & ReadWrite) {
        oflag |= platform::kO_RDWR;
    }
    if (flags & Truncate) {
        oflag |= platform::kO_TRUNC;
    }
    if (flags & Create) {
        oflag |= platform::kO_CREAT;
    }
    int fd = -1;
    if (platform::_wsopen_s(&fd, path.Text(), oflag, platform::kSH_DENYNO,
                            platform::kS_IREAD | platform::kS_IWRITE) != 0) {
        return -1;
    }
    descriptor = fd;
    return 0;
}

void BinaryFile::Open(const DllWString& path, std::uint32_t flags) {
    if (TryOpen(path, flags) != 0) {
        throw exception::WithLocation(PosixError(), "qv/zel/osdep/BinaryFile", 250);
    }
}

namespace {

// Peers that resize the file at once may each replace it under an opener.
constexpr int kReplacedOpenAttempts = 16;

int RuntimeErrorOf(platform::DWORD error) {
    switch (error) {
        case platform::ERROR_FILE_NOT_FOUND:
        case platform::ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case platform::ERROR_FILE_EXISTS:
        case platform::ERROR_ALREADY_EXISTS:
            return EEXIST;
        case platform::ERROR_DISK_FULL:
            return ENOSPC;
        default:
            return EACCES;
    }
}

// Whether the open file goes by the name it was opened with. Where a system
// follows a link at the path although asked not to, the path it resolved
// names the link's target instead; a system that gives no answer leaves the
// other checks to stand alone.
bool OpenedByItsOwnName(platform::HANDLE handle, const DllWString& path, const HeldFolders* folder,
                        HeldFolders::Unanswered unanswered = HeldFolders::Unanswered::Refused) {
    if (folder != nullptr) {
        const std::u16string_view name = LastName(std::u16string_view(path.Text(), path.Size()));
        return folder->HoldsFile(handle, name, unanswered);
    }
    const FinalPath resolved(handle);
    if (resolved.View().empty()) {
        return true;
    }
    return SameFileName(LastName(resolved.View()),
                        LastName(std::u16string_view(path.Text(), path.Size())));
}

// Where the lock lies: 2^62, beyond the end of any file.
constexpr platform::DWORD kLockOffsetHigh = 0x40000000;

}  // namespace

int BinaryFile::TryOpenPlain(const DllWString& path, Missing missing, Existing existing,
                             const HeldFolders* folder) {
    if (IsOpen()) {
        *platform::_errno() = EINVAL;
        return -1;
    }
    // A missing file is made with CREATE_NEW, never by an open that creates:
    // where a link to nothing stands, a system that follows it anyway would
    // create the file it leads to.
    // A file of this opening's own can go by its handle; one that others
    // share is not opened for deleting, which would keep them out.
    const platform::DWORD access = platform::GENERIC_READ | platform::GENERIC_WRITE |
                                   (existing == Existing::Fail ? platform::DELETE : 0);
    const auto openOnce = [&](platform::DWORD disposition) {
        // The link itself, if the path ends in one, so that it can be refused.
        // Shared for reading and writing, not for deleting: while it is open,
        // no one removes the file or puts another in its place.
        return Handle(platform::CreateFileW(
            path.Text(), access, platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE, nullptr,
            disposition, platform::FILE_ATTRIBUTE_NORMAL | platform::FILE_FLAG_OPEN_REPARSE_POINT,
            nullptr));
    };
    const auto openAsAsked = [&] {
        if (existing == Existing::Fail) {
            return openOnce(platform::CREATE_NEW);
        }
        Handle found = openOnce(platform::OPEN_EXISTING);
        // Created by another opener in between: opened as it is now.
        for (int round = 0; round < 2 && !found.IsOpen() && missing == Missing::Create &&
                            platform::GetLastError() == platform::ERROR_FILE_NOT_FOUND;
             ++round) {
            found = openOnce(platform::CREATE_NEW);
            if (!found.IsOpen() && platform::GetLastError() == platform::ERROR_FILE_EXISTS) {
                found = openOnce(platform::OPEN_EXISTING);
            }
        }
        return found;
    };
    // A file that lost its name while it was being opened (another file took
    // its place) is opened again, to find the one now at the path. It has no
    // name left, so it is known by its count of names, before the name check.
    Handle handle;
    bool replaced = false;
    bool elsewhere = false;
    for (int attempt = 0; attempt < kReplacedOpenAttempts; ++attempt) {
        handle = openAsAsked();
        if (!handle.IsOpen()) {
            *platform::_errno() = RuntimeErrorOf(platform::GetLastError());
            return -1;
        }
        platform::BY_HANDLE_FILE_INFORMATION info{};
        constexpr platform::DWORD kNotAFile =
            platform::FILE_ATTRIBUTE_DIRECTORY | platform::FILE_ATTRIBUTE_REPARSE_POINT;
        const bool known = platform::GetFileType(handle.Get()) == platform::FILE_TYPE_DISK &&
                           platform::GetFileInformationByHandle(handle.Get(), &info);
        replaced = known && info.nNumberOfLinks == 0;
        const bool plain = known && !replaced && (info.dwFileAttributes & kNotAFile) == 0 &&
                           info.nNumberOfLinks == 1;
        if (plain && OpenedByItsOwnName(handle.Get(), path, folder)) {
            break;
        }
        // A plain file, but not in the folder held as it was when held: the
        // folder has been moved, which only a system that lets the held
        // folder go can do, and may come back.
        elsewhere = plain && folder != nullptr;
        if (plain && existing == Existing::Fail) {
            // Made here, and not where it was asked for: it goes again.
            platform::FILE_DISPOSITION_INFO gone{platform::TRUE};
            platform::SetFileInformationByHandle(handle.Get(), platform::FileDispositionInfo, &gone,
                                                 sizeof gone);
        }
        handle.Close();
        if (!replaced) {
            break;
        }
    }
    if (!handle.IsOpen()) {
        // Replaced at every attempt is a busy file, not a wrong one.
        *platform::_errno() = replaced || elsewhere ? EAGAIN : EACCES;
        return -1;
    }
    const int fd = platform::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle.Get()),
                                             platform::kO_RDWR | platform::kO_BINARY);
    if (fd == -1) {
        return -1;
    }
    handle.Release();  // the descriptor closes it
    descriptor = fd;
    return 0;
}

int BinaryFile::TryOpenForReading(const DllWString& path) {
    if (IsOpen()) {
        *platform::_errno() = EINVAL;
        return -1;
    }
    Handle handle(platform::CreateFileW(
        path.Text(), platform::GENERIC_READ,
        platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE | platform::FILE_SHARE_DELETE,
        nullptr, platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.IsOpen()) {
        *platform::_errno() = RuntimeErrorOf(platform::GetLastError());
        return -1;
    }
    platform::BY_HANDLE_FILE_INFORMATION info{};
    const bool plain = platform::GetFileType(handle.Get()) == platform::FILE_TYPE_DISK &&
                       platform::GetFileInformationByHandle(handle.Get(), &info) &&
                       (info.dwFileAttributes & platform::FILE_ATTRIBUTE_DIRECTORY) == 0;
    const int fd = plain ? platform::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle.Get()),
                                                     platform::kO_RDONLY | platform::kO_BINARY)
                         : -1;
    if (fd == -1) {
        handle.Close();
        *platform::_errno() = EACCES;
        return -1;
    }
    handle.Release();  // the descriptor closes it
    descriptor = fd;
    return 0;
}

void BinaryFile::Swap(BinaryFile& other) noexcept {
    const std::int32_t mine = descriptor;
    descriptor = other.descriptor;
    other.descriptor = mine;
}

bool BinaryFile::Lock(std::uint32_t patienceMs, std::uint32_t* waitedMs) {
    return LockRange(platform::LOCKFILE_EXCLUSIVE_LOCK, patienceMs, waitedMs);
}

bool BinaryFile::LockShared(std::uint32_t patienceMs) {
    return LockRange(0, patienceMs, nullptr);
}

bool BinaryFile::LockRange(std::uint32_t mode, std::uint32_t patienceMs, std::uint32_t* waitedMs) {
    std::uint32_t none = 0;
    std::uint32_t& waited = waitedMs != nullptr ? *waitedMs : none;
    waited = 0;
    if (!IsOpen()) {
        return false;
    }
    const auto handle = reinterpret_cast<platform::HANDLE>(platform::_get_osfhandle(descriptor));
    platform::OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    // Asks again with growing pauses; the pauses add up to the patience.
    platform::DWORD pause = 1;
    for (;;) {
        if (platform::LockFileEx(handle, mode | platform::LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                                 &at)) {
            return true;
        }
        if (platform::GetLastError() != platform::ERROR_LOCK_VIOLATION || waited >= patienceMs) {
            return false;
        }
        platform::Sleep(pause);
        waited += pause;
        pause = pause < 16 ? pause * 2 : pause;
    }
}

void BinaryFile::Unlock() {
    if (!IsOpen()) {
        return;
    }
    const auto handle = reinterpret_cast<platform::HANDLE>(platform::_get_osfhandle(descriptor));
    platform::OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    platform::UnlockFileEx(handle, 0, 1, 0, &at);
}

bool BinaryFile::Information(platform::BY_HANDLE_FILE_INFORMATION& info) {
    if (!IsOpen()) {
        return false;
    }
    const auto handle = reinterpret_cast<platform::HANDLE>(platform::_get_osfhandle(descriptor));
    return platform::GetFileInformationByHandle(handle, &info) != 0;
}

std::int64_t BinaryFile::Links() {
    platform::BY_HANDLE_FILE_INFORMATION info{};
    return Information(info) ? std::int64_t{info.nNumberOfLinks} : -1;
}

bool BinaryFile::StillAt(const DllWString& path, const HeldFolders* folder) {
    return LengthWithOneName() != -2 && StillNamed(path, folder);
}

bool BinaryFile::StillNamed(const DllWString& path, const HeldFolders* folder) {
    // Asked at every append: only an answer that the file moved counts. A
    // system that tells nothing this time (Wine, busy with other writers,
    // now and then) gives no sign of a move, and the file was checked when
    // it was opened.
    return IsOpen() && OpenedByItsOwnName(
                           reinterpret_cast<platform::HANDLE>(platform::_get_osfhandle(descriptor)),
                           path, folder, HeldFolders::Unanswered::Held);
}

std::int64_t BinaryFile::LengthWithOneName() {
    // Its names and length alone, which cost the system far less than all it
    // knows of the file.
    platform::FILE_STANDARD_INFO info{};
    if (!IsOpen() || !platform::GetFileInformationByHandleEx(
                         reinterpret_cast<platform::HANDLE>(platform::_get_osfhandle(descriptor)),
                         platform::FileStandardInfo, &info, sizeof info)) {
        return -1;
    }
    if (info.NumberOfLinks != 1 || info.DeletePending) {
        return -2;
    }
    return info.EndOfFile;
}

std::int64_t BinaryFile::Length() {
    platform::BY_HANDLE_FILE_INFORMATION info{};
    if (!Information(info)) {
        return -1;
    }
    return static_cast<std::int64_t>(std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow);
}

bool BinaryFile::SetLength(std::int64_t length) {
    return IsOpen() && platform::_chsize_s(descriptor, length) == 0;
}

bool BinaryFile::MoveTo(const DllWString& path) {
    if (!IsOpen()) {
        return false;
    }
    // The structure with the name after it, in storage aligned for it.
    constexpr std::size_t nameAt = offsetof(platform::FILE_RENAME_INFO, FileName);
    const std::size_t bytes = nameAt + (std::size_t{path.Size()} + 1) * sizeof(platform::WCHAR);
    std::vector<std::uint64_t> storage((bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
    auto* info = reinterpret_cast<platform::FILE_RENAME_INFO*>(storage.data());
    info->ReplaceIfExists = platform::TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = path.Size() * sizeof(platform::WCHAR);
    platform::WCHAR* name = reinterpret_cast<platform::WCHAR*>(
        reinterpret_cast<unsigned char*>(storage.data()) + nameAt);
    for (std::uint32_t i = 0; i < path.Size(); ++i) {
        name[i] = *path.At(i);
    }
    name[path.Size()] = u'\0';
    const auto handle = reinterpret_cast<platform::HANDLE>(platform::_get_osfhandle(descriptor));
    return platform::SetFileInformationByHandle(handle, platform::FileRenameInfo, info,
                                                static_cast<platform::DWORD>(bytes)) != 0;
}

bool BinaryFile::IsNamed(const DllWString& path) {
    if (!IsOpen()) {
        return false;
    }
    const auto handle = reinterpret_cast<platform::HANDLE>(platform::_get_osfhandle(descriptor));
    const Handle named(platform::CreateFileW(
        path.Text(), platform::FILE_READ_ATTRIBUTES,
        platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE | platform::FILE_SHARE_DELETE,
        nullptr, platform::OPEN_EXISTING,
        platform::FILE_FLAG_OPEN_REPARSE_POINT | platform::FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!named.IsOpen()) {
        return false;
    }
    platform::BY_HANDLE_FILE_INFORMATION mine{};
    platform::BY_HANDLE_FILE_INFORMATION found{};
    return platform::GetFileInformationByHandle(handle, &mine) &&
           platform::GetFileInformationByHandle(named.Get(), &found) &&
           (found.dwFileAttributes & platform::FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
           mine.dwVolumeSerialNumber == found.dwVolumeSerialNumber &&
           mine.nFileIndexHigh == found.nFileIndexHigh && mine.nFileIndexLow == found.nFileIndexLow;
}

bool BinaryFile::DeleteUnheld(const DllWString& path, const HeldFolders* folder) {
    // Shared with no one: a file another process has open is refused as a
    // sharing violation, and stays.
    const Handle handle(platform::CreateFileW(
        path.Text(), platform::DELETE | platform::FILE_READ_ATTRIBUTES, 0, nullptr,
        platform::OPEN_EXISTING, platform::FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.IsOpen()) {
        return false;
    }
    platform::BY_HANDLE_FILE_INFORMATION info{};
    constexpr platform::DWORD kNotAFile =
        platform::FILE_ATTRIBUTE_DIRECTORY | platform::FILE_ATTRIBUTE_REPARSE_POINT;
    const bool plain = platform::GetFileType(handle.Get()) == platform::FILE_TYPE_DISK &&
                       platform::GetFileInformationByHandle(handle.Get(), &info) &&
                       (info.dwFileAttributes & kNotAFile) == 0 && info.nNumberOfLinks == 1 &&
                       OpenedByItsOwnName(handle.Get(), path, folder);
    if (!plain) {
        return false;
    }
    platform::FILE_DISPOSITION_INFO gone{platform::TRUE};
    return platform::SetFileInformationByHandle(handle.Get(), platform::FileDispositionInfo, &gone,
                                                sizeof gone) != 0;
}

bool BinaryFile::Delete() {
    if (!IsOpen()) {
        return false;
    }
    const auto handle = reinterpret_cast<platform::HANDLE>(platform::_get_osfhandle(descriptor));
    platform::FILE_DISPOSITION_INFO gone{platform::TRUE};
    const bool deleted = platform::SetFileInformationByHandle(handle, platform::FileDispositionInfo,
                                                              &gone, sizeof gone) != 0;
    Close();
    return deleted;
}

void BinaryFile::Close() noexcept {
    if (IsOpen()) {
        platform::_close(descriptor);
        descriptor = -1;
    }
}

std::int32_t BinaryFile::Read(void* buffer, std::size_t count) {
    if (!IsOpen()) {
        return -1;
    }
    return platform::_read(descriptor, buffer, NumericCast<std::uint32_t>(std::uint64_t{count}));
}

std::int32_t BinaryFile::Write(const void* data, std::size_t count) {
    if (!IsOpen()) {
        return -1;
    }
    return platform::_write(descriptor, data, NumericCast<std::uint32_t>(std::uint64_t{count}));
}

std::int32_t BinaryFile::Seek(std::int32_t offset, int origin) {
    if (!IsOpen()) {
        return -1;
    }
    return platform::_lseek(descriptor, offset, origin);
}

}  // namespace qv::zel::osdep
