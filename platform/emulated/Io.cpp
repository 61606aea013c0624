// The C runtime's low-level file I/O on the drive map. Descriptors are the
// host's own; every open is binary and shared for reading and writing, the
// only kind the module makes.
#include "platform/Io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <string>

#include "platform/CRuntime.h"
#include "platform/File.h"
#include "platform/emulated/DriveMap.h"
#include "platform/emulated/FileHandle.h"
#include "platform/emulated/Hooks.h"
#include "platform/emulated/RuntimeError.h"

namespace qv::platform {

namespace {

// One injected failure per kind of call, armed by FailDescriptorCall.
struct CallFailure {
    std::atomic<std::uint64_t> calls{0};   // calls since the process started
    std::atomic<std::uint64_t> failAt{0};  // the call number that fails; 0: none
    std::atomic<bool> sticky{false};
    std::atomic<int> error{0};
    std::atomic<std::uint64_t> stopAfter{0};  // the call after which the process stops; 0: none
    std::atomic<std::uint32_t> delayMs{0};    // how long each call waits first
};

constexpr int kCallKinds = 6;
CallFailure g_failures[kCallKinds];

CallFailure& FailureOf(emulated::DescriptorCall kind) {
    return g_failures[static_cast<int>(kind)];
}

// Bytes writes may still put in; kNoDiskLimit: no limit.
std::atomic<std::uint64_t> g_diskLeft{emulated::kNoDiskLimit};

int Fail(int runtimeError) {
    *_errno() = runtimeError;
    return -1;
}

int FailFromHost() {
    emulated::SetRuntimeErrorFromHost(errno);
    return -1;
}

}  // namespace

int _wsopen_s(int* pfh, const WCHAR* filename, int oflag, int shflag, int pmode) {
    if (pfh == nullptr) {
        *_errno() = EINVAL;
        return EINVAL;
    }
    *pfh = -1;
    const int access = oflag & (kO_WRONLY | kO_RDWR);
    constexpr int kKnown =
        kO_WRONLY | kO_RDWR | kO_APPEND | kO_CREAT | kO_TRUNC | kO_EXCL | kO_BINARY;
    // Text mode's line-end translation and the denying sharing modes are not
    // emulated: refuse them rather than pretend.
    if (filename == nullptr || access == (kO_WRONLY | kO_RDWR) || (oflag & ~kKnown) != 0 ||
        (oflag & kO_BINARY) == 0 || shflag != kSH_DENYNO) {
        *_errno() = EINVAL;
        return EINVAL;
    }
    if (int error = 0; emulated::InjectedDescriptorFailure(emulated::DescriptorCall::Open, error)) {
        *_errno() = error;
        return error;
    }
    std::string host;
    if (emulated::ToHostPath(filename, host) != emulated::PathMapping::Mapped) {
        *_errno() = ENOENT;
        return ENOENT;
    }
    int flags = O_CLOEXEC;
    flags |= access == kO_RDWR ? O_RDWR : access == kO_WRONLY ? O_WRONLY : O_RDONLY;
    if (oflag & kO_APPEND) {
        flags |= O_APPEND;
    }
    if (oflag & kO_CREAT) {
        flags |= O_CREAT;
    }
    if (oflag & kO_TRUNC) {
        flags |= O_TRUNC;
    }
    if (oflag & kO_EXCL) {
        flags |= O_EXCL;
    }
    // A file created without kS_IWRITE gets the read-only attribute.
    const mode_t mode = (pmode & kS_IWRITE) ? 0666 : 0444;

    // Windows honours the read-only attribute for every account and opens no
    // directory as a file; the host lets its administrator write anyway and
    // opens directories for reading, so both are checked first.
    const emulated::AnchoredPath at(host);
    struct stat st {};
    if (::fstatat(at.Folder(), at.Rest(), &st, 0) == 0) {
        if (S_ISDIR(st.st_mode)) {
            *_errno() = EACCES;
            return EACCES;
        }
        if (access != kO_RDONLY && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            *_errno() = EACCES;
            return EACCES;
        }
    }
    // A file is cut only once it is opened as Windows would open it: an open
    // that fails for its marks leaves the file as it is.
    const bool truncate = (flags & O_TRUNC) != 0 && (flags & O_ACCMODE) != O_RDONLY;
    if (truncate) {
        flags &= ~O_TRUNC;
    }
    // A descriptor that only writes is opened for reading too where the host
    // lets it, so that it can hold its marks.
    const int asked = flags;
    if ((flags & O_ACCMODE) == O_WRONLY) {
        flags = (flags & ~O_ACCMODE) | O_RDWR;
    }
    int fd;
    do {
        fd = ::openat(at.Folder(), at.Rest(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EACCES && flags != asked) {
        do {
            fd = ::openat(at.Folder(), at.Rest(), asked, mode);
        } while (fd < 0 && errno == EINTR);
    }
    if (fd >= 0 && !emulated::MarkOpen(fd)) {
        ::close(fd);
        *_errno() = EACCES;  // what the runtime makes of a sharing violation
        return EACCES;
    }
    // The runtime shares reading and writing (_SH_DENYNO), not deleting.
    emulated::SharedAccess shared;
    shared.read = access != kO_WRONLY;
    shared.write = access != kO_RDONLY;
    if (DWORD error = 0;
        fd >= 0 && !emulated::TakeSharing(fd, shared, FILE_SHARE_READ | FILE_SHARE_WRITE, error)) {
        ::close(fd);
        *_errno() = EACCES;  // a sharing violation, or a file being deleted
        return EACCES;
    }
    if (fd >= 0 && flags != asked && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR) {
        emulated::SetWriteOnly(fd);
    }
    if (fd >= 0 && truncate && ::ftruncate(fd, 0) != 0) {
        emulated::SetRuntimeErrorFromHost(errno);
        emulated::CloseDescriptor(fd);
        return *_errno();
    }
    if (fd < 0) {
        const int hostError = errno;
        // A file in the way of a parent folder: Windows finds no such path.
        emulated::SetRuntimeErrorFromHost(hostError == ENOTDIR  ? ENOENT
                                          : hostError == EISDIR ? EACCES
                                                                : hostError);
        return *_errno();
    }
    *pfh = fd;
    return 0;
}

int _read(int fd, void* buffer, unsigned int count) {
    if (count > static_cast<unsigned int>(INT_MAX) || (buffer == nullptr && count != 0)) {
        return Fail(EINVAL);
    }
    if (int error = 0; emulated::InjectedDescriptorFailure(emulated::DescriptorCall::Read, error)) {
        return Fail(error);
    }
    if (emulated::ReadsRefused(fd)) {
        return Fail(EBADF);
    }
    ssize_t got;
    do {
        got = ::read(fd, buffer, count);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        return errno == EISDIR ? Fail(EACCES) : FailFromHost();
    }
    return static_cast<int>(got);
}

int _write(int fd, const void* buffer, unsigned int count) {
    if (count > static_cast<unsigned int>(INT_MAX) || (buffer == nullptr && count != 0)) {
        return Fail(EINVAL);
    }
    if (int error = 0;
        emulated::InjectedDescriptorFailure(emulated::DescriptorCall::Write, error)) {
        return Fail(error);
    }
    // A full disk takes what fits and fails the rest.
    unsigned int allowed = count;
    for (std::uint64_t left = g_diskLeft.load(); left != emulated::kNoDiskLimit;) {
        const std::uint64_t take = left < count ? left : count;
        if (g_diskLeft.compare_exchange_weak(left, left - take)) {
            allowed = static_cast<unsigned int>(take);
            break;
        }
    }
    // The runtime's binary write hands the whole block to the system; the
    // host may take it in parts.
    const char* p = static_cast<const char*>(buffer);
    unsigned int done = 0;
    while (done < allowed) {
        const ssize_t put = ::write(fd, p + done, allowed - done);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return FailFromHost();
        }
        done += static_cast<unsigned int>(put);
    }
    if (done < count) {
        return Fail(ENOSPC);
    }
    return static_cast<int>(done);
}

LONG _lseek(int fd, LONG offset, int origin) {
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) {
        return Fail(EINVAL);
    }
    if (int error = 0; emulated::InjectedDescriptorFailure(emulated::DescriptorCall::Seek, error)) {
        return Fail(error);
    }
    // Only a seek from the current position or the end can land beyond what
    // the 32-bit result reports; then the position must be restored.
    off_t before = 0;
    if (origin != SEEK_SET) {
        before = ::lseek(fd, 0, SEEK_CUR);
        if (before < 0) {
            return FailFromHost();
        }
    }
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), origin);
    if (at < 0) {
        return FailFromHost();
    }
    if (at > static_cast<off_t>(INT32_MAX)) {
        // The 32-bit seek cannot report the position: stay where we were.
        ::lseek(fd, before, SEEK_SET);
        return Fail(EINVAL);
    }
    return static_cast<LONG>(at);
}

// The mode each descriptor was set to. The host moves the bytes as they are
// in either mode; the mode is kept so that the call answers as the runtime
// does: the standard descriptors start in text mode, opened files in binary.
namespace {
std::mutex g_modesLock;
std::map<int, int> g_modes;
}  // namespace

int _close(int fd) {
    if (fd < 0) {
        return Fail(EBADF);
    }
    {
        const std::lock_guard<std::mutex> hold(g_modesLock);
        g_modes.erase(fd);
    }
    if (emulated::CloseDescriptor(fd) != 0) {
        return FailFromHost();
    }
    return 0;
}

int _setmode(int fd, int mode) {
    if (mode != kO_TEXT && mode != kO_BINARY) {
        return Fail(EINVAL);
    }
    if (fd < 0 || ::fcntl(fd, F_GETFD) == -1) {
        return Fail(EBADF);
    }
    const std::lock_guard<std::mutex> hold(g_modesLock);
    const auto it = g_modes.find(fd);
    const int previous = it != g_modes.end() ? it->second : fd <= 2 ? kO_TEXT : kO_BINARY;
    g_modes[fd] = mode;
    return previous;
}

// The runtime knows its descriptors without asking the system; a closed one
// shows when its handle is used.
std::intptr_t _get_osfhandle(int fd) {
    if (fd < 0) {
        *_errno() = EBADF;
        return -1;
    }
    return reinterpret_cast<std::intptr_t>(emulated::FileHandleOf(fd));
}

int _open_osfhandle(std::intptr_t osfhandle, int /*flags*/) {
    // The descriptor is the handle's own: it takes the handle over as it is.
    const int fd = emulated::DescriptorOf(reinterpret_cast<HANDLE>(osfhandle));
    if (fd < 0) {
        return Fail(EBADF);
    }
    return fd;
}

int _chsize_s(int fd, std::int64_t size) {
    if (size < 0) {
        Fail(EINVAL);
        return EINVAL;
    }
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        FailFromHost();
        return *_errno();
    }
    return 0;
}

namespace emulated {

bool MarkOpen(int fd) {
    struct flock mark {};
    mark.l_type = F_RDLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = static_cast<off_t>(kOpenMarkOffset);
    mark.l_len = 1;
    // Waits while a replacement of this file is under way, which takes a
    // moment; a mark held longer is held by a process that is stuck or
    // hostile, and the open fails as a sharing violation would rather than
    // hang. A descriptor that cannot be read (or a pipe) is left unmarked.
    // The pauses grow and add up to the patience.
    long pauseMs = 1;
    for (long waitedMs = 0;;) {
        if (::fcntl(fd, F_OFD_SETLK, &mark) == 0) {
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        if ((errno != EAGAIN && errno != EACCES) || waitedMs >= kOpenMarkPatienceMs) {
            return errno != EAGAIN && errno != EACCES;
        }
        const struct timespec pause { 0, pauseMs * 1000000L };
        ::nanosleep(&pause, nullptr);
        waitedMs += pauseMs;
        pauseMs = pauseMs < 16 ? pauseMs * 2 : pauseMs;
    }
}

bool InjectedDescriptorFailure(DescriptorCall kind, int& error) {
    for (CallFailure& f : g_failures) {
        const std::uint64_t stop = f.stopAfter.load(std::memory_order_acquire);
        if (stop != 0 && f.calls.load(std::memory_order_relaxed) >= stop) {
            ::kill(::getpid(), SIGKILL);
        }
    }
    CallFailure& f = FailureOf(kind);
    if (const std::uint32_t delay = f.delayMs.load(std::memory_order_relaxed); delay != 0) {
        const struct timespec pause {
            static_cast<time_t>(delay / 1000), static_cast<long>(delay % 1000) * 1000000L
        };
        ::nanosleep(&pause, nullptr);
    }
    const std::uint64_t call = f.calls.fetch_add(1, std::memory_order_relaxed) + 1;
    const std::uint64_t at = f.failAt.load(std::memory_order_acquire);
    if (at == 0 || call < at || (call > at && !f.sticky.load(std::memory_order_relaxed))) {
        return false;
    }
    error = f.error.load(std::memory_order_relaxed);
    return true;
}

void StopProcessAfterDescriptorCall(DescriptorCall kind, std::uint64_t n) {
    CallFailure& f = FailureOf(kind);
    f.stopAfter.store(n == 0 ? 0 : f.calls.load(std::memory_order_relaxed) + n,
                      std::memory_order_release);
}

void DelayDescriptorCalls(DescriptorCall kind, std::uint32_t ms) {
    FailureOf(kind).delayMs.store(ms, std::memory_order_relaxed);
}

void FailWritesAfterBytes(std::uint64_t bytes) {
    g_diskLeft.store(bytes);
}

void FailDescriptorCall(DescriptorCall kind, std::uint64_t n, int error, bool sticky) {
    CallFailure& f = FailureOf(kind);
    f.failAt.store(0, std::memory_order_release);
    if (n == 0) {
        return;
    }
    f.error.store(error, std::memory_order_relaxed);
    f.sticky.store(sticky, std::memory_order_relaxed);
    f.failAt.store(f.calls.load(std::memory_order_relaxed) + n, std::memory_order_release);
}

std::uint64_t DescriptorCalls(DescriptorCall kind) {
    return FailureOf(kind).calls.load(std::memory_order_relaxed);
}

}  // namespace emulated

}  // namespace qv::platform
