// Internal to the emulated backend: system file handles on host descriptors,
// and what the descriptor and handle calls share (the injected failures, the
// mark an open file carries).
#pragma once

#include <cstdint>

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

// Counts a call of that kind; true (with the error to report in `error`) when
// it is to fail. Stops the process first if a planned stop is due.
bool InjectedDescriptorFailure(DescriptorCall kind, int& error);

}  // namespace qv::platform::emulated
