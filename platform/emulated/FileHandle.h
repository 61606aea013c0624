// Internal to the emulated backend: system file handles on host descriptors,
// and what the descriptor and handle calls share (the injected failures, the
// mark an open file carries).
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

// Windows renames and deletes no file or folder that a handle holds without
// FILE_SHARE_DELETE. Such a handle holds a shared lock on the byte before the
// open mark, which a rename or delete by name looks for.
constexpr std::int64_t kNoDeleteShareOffset = kOpenMarkOffset - 1;

// So a path through a held folder keeps leading into it, as on Windows, where
// it cannot be renamed: the host can move it all the same, so what lies below
// a held folder is reached from its descriptor. A host path as a folder's
// descriptor and the rest of the path: below the deepest held folder, a
// duplicate of its descriptor; elsewhere AT_FDCWD and the whole path.
class AnchoredPath {
  public:
    explicit AnchoredPath(const std::string& host);
    ~AnchoredPath();
    AnchoredPath(const AnchoredPath&) = delete;
    AnchoredPath& operator=(const AnchoredPath&) = delete;

    int Folder() const { return folder; }
    const char* Rest() const { return rest.c_str(); }

  private:
    int folder;
    std::string rest;
};

// A handle of a held folder is closed: paths no longer lead through it.
void ForgetHeldFolder(int fd);

// Counts a call of that kind; true (with the error to report in `error`) when
// it is to fail. Stops the process first if a planned stop is due.
bool InjectedDescriptorFailure(DescriptorCall kind, int& error);

}  // namespace qv::platform::emulated
