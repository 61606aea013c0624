// Test hooks of the emulated platform. They exist only on Linux; tests that use
// them are built for the Linux configurations alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Locale.h"

namespace qv::platform::emulated {

// ---- COM task allocator ----

struct AllocatorStats {
    std::uint64_t allocations;  // blocks handed out (Alloc, and Realloc of null)
    std::uint64_t frees;        // blocks given back (Free, and Realloc to 0 bytes)
    std::uint64_t failures;     // requests refused by FailAllocation
};

AllocatorStats GetAllocatorStats();

// Fails the n-th allocation request from now on (1: the next one), and every
// one after it while `sticky` is set. Reallocations to a non-zero size count
// as requests. 0 cancels.
void FailAllocation(std::uint64_t n, bool sticky = false);

// Number of requests (successful or not) since the process started.
std::uint64_t AllocationRequests();

// References held on the process's task allocator interface (1 for the
// process itself, plus one for each CoGetMalloc not yet released).
std::uint32_t TaskAllocatorReferences();

// Blocks handed out and not yet given back.
inline std::int64_t LiveBlocks() {
    const AllocatorStats s = GetAllocatorStats();
    return static_cast<std::int64_t>(s.allocations) - static_cast<std::int64_t>(s.frees);
}

// Cancels a pending allocation failure when it goes out of scope.
class ScopedAllocationFailure {
  public:
    explicit ScopedAllocationFailure(std::uint64_t n, bool sticky = false) {
        FailAllocation(n, sticky);
    }
    ~ScopedAllocationFailure() { FailAllocation(0); }
    ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;
};

// ---- system message texts, code pages ----

// Makes FormatMessageA report `text` exactly (no CR LF added) for `id`; a null
// text restores the system's own.
void SetSystemMessage(std::uint32_t id, const char* text);

// Fails the n-th MultiByteToWideChar or WideCharToMultiByte call from now on
// (1: the next one) with `error` as the last error. 0 cancels.
void FailConversion(std::uint32_t n, std::uint32_t error);

// Makes `codePage` the system's ANSI code page, the one CP_ACP names in the
// conversions: 1252 (the default) or 932 (a Japanese system's). A page the
// platform has no table for makes every CP_ACP conversion fail with
// ERROR_INVALID_PARAMETER. Locale-aware comparisons keep 1252's rules.
void SetAnsiCodePage(std::uint32_t codePage);

// Chooses the ANSI code page for its lifetime, then restores 1252.
class ScopedAnsiCodePage {
  public:
    explicit ScopedAnsiCodePage(std::uint32_t codePage) { SetAnsiCodePage(codePage); }
    ~ScopedAnsiCodePage() { SetAnsiCodePage(1252); }
    ScopedAnsiCodePage(const ScopedAnsiCodePage&) = delete;
    ScopedAnsiCodePage& operator=(const ScopedAnsiCodePage&) = delete;
};

// ---- registry ----

// Back to a fresh machine's registry (HKLM\SOFTWARE with Classes and
// WOW6432Node, HKLM\SYSTEM, HKCU\Software, HKU\.DEFAULT), HKEY_LOCAL_MACHINE
// writable, no remote computer, and no seeding from QV_PLATFORM_REGISTRY
// later. Handles still open refer to deleted keys.
void ResetRegistry();

// ResetRegistry, then the seeding from QV_PLATFORM_REGISTRY that first use does.
void ReseedRegistry();

// Applies .reg text to the local registry as the seeding does: a malformed
// line is reported on standard error with `sourceName` and its number, and the
// rest of the text is ignored. Returns that line's number, 0 when there is none.
unsigned LoadRegistryText(std::string_view text, const char* sourceName);

// Makes a computer reachable by RegConnectRegistryW, with fresh hives. The
// name is taken with or without its two leading backslashes, case ignored.
void AddRemoteComputer(const char16_t* name);

// With false, HKEY_LOCAL_MACHINE (and HKEY_CLASSES_ROOT) grant only read
// access, as they do to an account that is not an administrator.
void SetLocalMachineWritable(bool writable);

// Handles from RegOpenKeyExW, RegCreateKeyExW and RegConnectRegistryW not yet
// closed (the predefined hives are not counted).
std::size_t OpenRegistryHandles();

// The arguments of the last RegOpenKeyExW or RegCreateKeyExW call, whether it
// succeeded or not.
struct RegistryOpen {
    bool create = false;  // RegCreateKeyExW
    std::u16string subKey;
    std::uint32_t samDesired = 0;
    std::uint32_t options = 0;  // ulOptions, or dwOptions of RegCreateKeyExW
};
RegistryOpen LastRegistryOpen();

// ---- locale information, time ----

// Sets the user's value of a locale item (LOCALE_SSHORTDATE,
// LOCALE_STIMEFORMAT, LOCALE_SDECIMAL) as the control panel would; null
// restores the en-US default ("M/d/yyyy", "h:mm:ss tt", ".").
void SetUserLocaleInfo(std::uint32_t lcType, const char* value);

// Makes FileTimeToLocalFileTime fail with `error` as the last error; 0 cancels.
void FailFileTimeToLocalFileTime(std::uint32_t error);

// Restores the en-US defaults and lets FileTimeToLocalFileTime succeed again
// when it goes out of scope.
class ScopedLocaleAndTimeHooks {
  public:
    ScopedLocaleAndTimeHooks() = default;
    ~ScopedLocaleAndTimeHooks() {
        SetUserLocaleInfo(LOCALE_SSHORTDATE, nullptr);
        SetUserLocaleInfo(LOCALE_STIMEFORMAT, nullptr);
        SetUserLocaleInfo(LOCALE_SDECIMAL, nullptr);
        FailFileTimeToLocalFileTime(0);
    }
    ScopedLocaleAndTimeHooks(const ScopedLocaleAndTimeHooks&) = delete;
    ScopedLocaleAndTimeHooks& operator=(const ScopedLocaleAndTimeHooks&) = delete;
};

// ---- files, shell folders, libraries ----

// Makes GetTempPathW fail with `error` as the last error; 0 restores it.
void FailGetTempPath(std::uint32_t error);

// Makes SHGetFolderPathA fail for the folder's current path (flag 0), its
// default path (flag 1), or both. (false, false) restores it.
void FailShellFolder(bool current, bool defaultPath);

// Makes GetModuleFileNameA and GetModuleFileNameW fail with `error` as the
// last error; 0 restores them.
void FailGetModuleFileName(std::uint32_t error);

// The calls made to the built-in mpr.dll's WNetCancelConnection2W.
struct MprCancelCall {
    std::u16string name;
    std::uint32_t flags;
    std::int32_t force;
};
std::vector<MprCancelCall> MprCancelCalls();
void ClearMprCancelCalls();

// ---- C-runtime file descriptors, threads, message boxes ----

// Open: _wsopen_s and CreateFileW; Read, Write, Seek: _read, _write, _lseek;
// Lock: LockFileEx; Replace: MoveFileExW.
enum class DescriptorCall { Open, Read, Write, Seek, Lock, Replace };

// Fails the n-th call of that kind from now on (1: the next one), on any
// thread, and every later one while `sticky` is set: the call returns -1 (for
// _wsopen_s: `error`) with `error` as the runtime error number (Windows
// numbering, e.g. 28 ENOSPC) and leaves the file alone; CreateFileW, Lock and
// Replace fail with the matching last error (ERROR_DISK_FULL for ENOSPC,
// ERROR_ACCESS_DENIED for the rest). 0 cancels.
void FailDescriptorCall(DescriptorCall kind, std::uint64_t n, int error, bool sticky = false);

// Kills the process (SIGKILL, as a user ending it would) at its first
// descriptor or file-handle call after the n-th call of that kind from now
// on, so that the n-th call has done all it does. 0 cancels.
void StopProcessAfterDescriptorCall(DescriptorCall kind, std::uint64_t n);

// Makes every later call of that kind wait `ms` milliseconds before it does
// anything, so that other processes act in the moment before it (a resize's
// move, say). 0 cancels.
void DelayDescriptorCalls(DescriptorCall kind, std::uint32_t ms);

// A full disk: from now on writes put `bytes` more bytes in all, then fail
// with ENOSPC; the write that reaches the limit puts in the part that fits.
// kNoDiskLimit cancels.
constexpr std::uint64_t kNoDiskLimit = ~std::uint64_t{0};
void FailWritesAfterBytes(std::uint64_t bytes);

class ScopedFullDisk {
  public:
    explicit ScopedFullDisk(std::uint64_t bytes) { FailWritesAfterBytes(bytes); }
    ~ScopedFullDisk() { FailWritesAfterBytes(kNoDiskLimit); }
    ScopedFullDisk(const ScopedFullDisk&) = delete;
    ScopedFullDisk& operator=(const ScopedFullDisk&) = delete;
};

// Calls of that kind since the process started, failed ones included; a test
// that sweeps a failure over a run counts the run's calls with it.
std::uint64_t DescriptorCalls(DescriptorCall kind);

// Cancels a pending descriptor-call failure when it goes out of scope.
class ScopedDescriptorFailure {
  public:
    ScopedDescriptorFailure(DescriptorCall kind, std::uint64_t n, int error, bool sticky = false)
        : kind(kind) {
        FailDescriptorCall(kind, n, error, sticky);
    }
    ~ScopedDescriptorFailure() { FailDescriptorCall(kind, 0, 0); }
    ScopedDescriptorFailure(const ScopedDescriptorFailure&) = delete;
    ScopedDescriptorFailure& operator=(const ScopedDescriptorFailure&) = delete;

  private:
    DescriptorCall kind;
};

// The byte every open descriptor of a file holds a shared lock on, standing
// in for Windows' rule that an open file is not replaced (LockFileEx takes
// ranges up to it). A test that locks it exclusively through a handle of its
// own plays a process that holds the mark: opening the file waits about a
// second, then fails with ERROR_SHARING_VIOLATION (_wsopen_s: EACCES).
constexpr std::int64_t kOpenMarkOffset = 0x7FFFFFFFFFFFFFFE;

// Fails the n-th _beginthreadex from now on (1: the next one) with EAGAIN, as
// a system out of threads does. 0 cancels.
void FailThreadStart(std::uint64_t n);

struct MessageBoxCall {
    std::string text;
    std::string caption;
    std::uint32_t type;
    bool hasOwner;
    std::thread::id thread;  // the thread that showed the box
};

// From now on MessageBoxA records its calls instead of writing them to
// standard error, and answers `answer`. Clears earlier records.
void CaptureMessageBoxes(int answer = 1 /* IDOK */);

// Ends the capture and hands over what it recorded.
std::vector<MessageBoxCall> StopCapturingMessageBoxes();

// What the running capture has recorded so far.
std::vector<MessageBoxCall> CapturedMessageBoxes();

// Captures message boxes for its lifetime.
class ScopedMessageBoxCapture {
  public:
    explicit ScopedMessageBoxCapture(int answer = 1 /* IDOK */) { CaptureMessageBoxes(answer); }
    ~ScopedMessageBoxCapture() { StopCapturingMessageBoxes(); }
    ScopedMessageBoxCapture(const ScopedMessageBoxCapture&) = delete;
    ScopedMessageBoxCapture& operator=(const ScopedMessageBoxCapture&) = delete;

    std::vector<MessageBoxCall> Calls() const { return CapturedMessageBoxes(); }
};

}  // namespace qv::platform::emulated
