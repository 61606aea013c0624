// Internal to the emulated backend: system file handles on host descriptors,
// and what the descriptor and handle calls share (the injected failures, the
// marks an open file carries, sharing, locks, deletion, the way to a path).
#pragma once

#include <cstdint>
#include <string>

#include "platform/Types.h"
#include "platform/emulated/Hooks.h"

namespace qv::platform::emulated {

// A file handle is its descriptor with a tag no thread handle carries.
constexpr std::uintptr_t kFileHandleTag = std::uintptr_t{1} << 62;

inline HANDLE FileHandleOf(int fd) {
    return reinterpret_cast<HANDLE>(kFileHandleTag | static_cast<std::uintptr_t>(fd));
}

// The descriptor behind a file handle; -1 for any other handle.
inline int DescriptorOf(HANDLE handle) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if ((value & ~(kFileHandleTag | 0x7FFFFFFFU)) != 0 || (value & kFileHandleTag) == 0) {
        return -1;
    }
    return static_cast<int>(value & 0x7FFFFFFFU);
}

// Windows replaces no file that is open. Every descriptor the emulation opens
// holds a shared lock on one byte at the very end of the host's file offsets
// (kOpenMarkOffset, Hooks.h), which a replacement must be able to take
// exclusively. False when another holder kept it exclusively for longer than
// kOpenMarkPatienceMs: the open is to fail with a sharing violation.
constexpr long kOpenMarkPatienceMs = 1000;
bool MarkOpen(int fd);

// Windows' sharing is checked at every open, in every process: each handle
// holds shared locks on marks beside the open mark, one for each kind of
// access it has and one for each kind it does not share, which a later open
// looks for. A handle that asked for a file's deletion holds one more, which
// keeps everyone out until the file's last handle closes.
constexpr std::int64_t kDeniesDeleteOffset = kOpenMarkOffset - 1;
constexpr std::int64_t kDeniesWriteOffset = kOpenMarkOffset - 2;
constexpr std::int64_t kDeniesReadOffset = kOpenMarkOffset - 3;
constexpr std::int64_t kDeletesOffset = kOpenMarkOffset - 4;
constexpr std::int64_t kWritesOffset = kOpenMarkOffset - 5;
constexpr std::int64_t kReadsOffset = kOpenMarkOffset - 6;
constexpr std::int64_t kDeletePendingOffset = kOpenMarkOffset - 7;

// The kinds of access sharing is about.
struct SharedAccess {
    bool read = false;
    bool write = false;
    bool remove = false;  // DELETE
};

// Checks an open of the file on `fd` against every other handle of it both
// ways (what it asks for against what they share, what it shares against
// what they have) and takes this handle's marks. False with the last error
// to report: ERROR_SHARING_VIOLATION, or ERROR_ACCESS_DENIED when the file's
// deletion is pending.
bool TakeSharing(int fd, SharedAccess access, DWORD share, DWORD& error);

// A descriptor opened for reading only so that it can hold its marks: its
// reads fail, as the handle it stands for cannot read.
void SetWriteOnly(int fd);
bool ReadsRefused(int fd);

// Whether a handle other than the one on `fd` asked for the file's deletion.
bool DeletionPending(int fd);

// For FILE_DISPOSITION_INFO: asks for the file's deletion when its last
// handle closes, or takes the request back. False with the last error when
// the handle has no DELETE access.
bool SetDeletion(int fd, bool remove, DWORD& error);

// Whether the handle was opened with DELETE access.
bool HasDeleteAccess(int fd);

// The end of a file handle or descriptor, for CloseHandle and _close: its
// locks, sharing and held folder go, and the last handle of a file whose
// deletion is pending takes its name with it. 0, or -1 with errno.
int CloseDescriptor(int fd);

// Byte-range locks by handle, as LockFileEx and UnlockFileEx have them.
// `wait`: without LOCKFILE_FAIL_IMMEDIATELY.
bool LockRange(int fd, std::uint64_t start, std::uint64_t length, bool exclusive, bool wait,
               DWORD& error);
bool UnlockRange(int fd, std::uint64_t start, std::uint64_t length, DWORD& error);

// So a path through a held folder keeps leading into it, as on Windows, where
// it cannot be renamed: the host can move it all the same, so what lies below
// a held folder is reached from its descriptor, as long as the way to the
// folder it was held in still leads there (a path through a renamed folder
// leads nowhere on Windows either). Names are found without regard to case,
// as Windows finds them: a name that exists under another case stands for
// that one. A host path as a folder's descriptor and the rest of the path:
// below the deepest held folder, a duplicate of its descriptor; elsewhere
// AT_FDCWD and the whole path.
class AnchoredPath {
  public:
    explicit AnchoredPath(const std::string& host);
    ~AnchoredPath();
    AnchoredPath(const AnchoredPath&) = delete;
    AnchoredPath& operator=(const AnchoredPath&) = delete;

    int Folder() const { return folder; }
    // With the names that exist as they exist.
    const char* Rest() const { return rest.c_str(); }
    // The same, but the last name as it was asked for: the name a file
    // made or renamed there takes.
    const char* AsNamed() const { return named.c_str(); }

  private:
    int folder;
    std::string rest;
    std::string named;
};

// A folder opened by that host path is held without delete sharing: paths
// lead through it as long as the way to it leads to the folder it is in.
void HoldFolder(int fd, const std::string& host);

// A handle of a held folder is closed: paths no longer lead through it.
void ForgetHeldFolder(int fd);

// Counts a call of that kind; true (with the error to report in `error`) when
// it is to fail. Stops the process first if a planned stop is due.
bool InjectedDescriptorFailure(DescriptorCall kind, int& error);

}  // namespace qv::platform::emulated
