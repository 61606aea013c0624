// The C runtime's low-level file I/O on the drive map. Descriptors are the
// host's own; every open is binary and shared for reading and writing, the
// only kind the module makes.
#include "platform/Io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/CRuntime.h"
#include "platform/emulated/DriveMap.h"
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
};

CallFailure g_failures[4];

CallFailure& FailureOf(emulated::DescriptorCall kind) {
    return g_failures[static_cast<int>(kind)];
}

// Counts the call; true (with the error number set) when it is to fail.
bool InjectedFailure(emulated::DescriptorCall kind) {
    CallFailure& f = FailureOf(kind);
    const std::uint64_t call = f.calls.fetch_add(1, std::memory_order_relaxed) + 1;
    const std::uint64_t at = f.failAt.load(std::memory_order_acquire);
    if (at == 0 || call < at || (call > at && !f.sticky.load(std::memory_order_relaxed))) {
        return false;
    }
    *_errno() = f.error.load(std::memory_order_relaxed);
    return true;
}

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
    if (InjectedFailure(emulated::DescriptorCall::Open)) {
        return *_errno();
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
    struct stat st {};
    if (::stat(host.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            *_errno() = EACCES;
            return EACCES;
        }
        if (access != kO_RDONLY && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            *_errno() = EACCES;
            return EACCES;
        }
    }
    int fd;
    do {
        fd = ::open(host.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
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
    if (InjectedFailure(emulated::DescriptorCall::Read)) {
        return -1;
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
    if (InjectedFailure(emulated::DescriptorCall::Write)) {
        return -1;
    }
    // The runtime's binary write hands the whole block to the system; the
    // host may take it in parts.
    const char* p = static_cast<const char*>(buffer);
    unsigned int done = 0;
    while (done < count) {
        const ssize_t put = ::write(fd, p + done, count - done);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return FailFromHost();
        }
        done += static_cast<unsigned int>(put);
    }
    return static_cast<int>(done);
}

LONG _lseek(int fd, LONG offset, int origin) {
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) {
        return Fail(EINVAL);
    }
    if (InjectedFailure(emulated::DescriptorCall::Seek)) {
        return -1;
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

int _close(int fd) {
    if (fd < 0) {
        return Fail(EBADF);
    }
    // An interrupted close has released the descriptor all the same.
    if (::close(fd) != 0 && errno != EINTR) {
        return FailFromHost();
    }
    return 0;
}

namespace emulated {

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
