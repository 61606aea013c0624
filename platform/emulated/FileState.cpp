// What a file handle carries on the host, as Windows' handles carry it: the
// sharing it was opened with, checked against every other handle of the file
// in any process; a deletion it asked for, which waits for the file's last
// handle; its byte-range locks. What other processes must see lives in
// locks of the host's open file description (marks, FileHandle.h); what only
// this handle needs to know lives in a table here.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Error.h"
#include "platform/File.h"
#include "platform/emulated/FileHandle.h"

namespace qv::platform::emulated {

namespace {

struct LockedRange {
    std::uint64_t start;
    std::uint64_t length;
    bool exclusive;
};

struct HandleState {
    SharedAccess access;
    std::vector<std::int64_t> marks;  // held shared on the handle's description
    bool deletion = false;            // this handle asked for the file's deletion
    std::vector<LockedRange> locks;   // in the order they were taken
    bool writeOnly = false;           // opened for reading only to hold its marks
};

std::mutex g_stateLock;
std::condition_variable g_lockReleased;
std::unordered_map<int, HandleState> g_states;
// Descriptors kept open after their handle closed, holding only the mark of
// a deletion they asked for, until the file's last handle has closed.
std::vector<int> g_keepers;
// Descriptors that only write; most processes have none, and their reads ask
// nothing.
std::atomic<int> g_writeOnly{0};

bool SetRange(int fd, short type, std::int64_t start, std::int64_t length, bool wait = false) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(start);
    range.l_len = static_cast<off_t>(length);
    int result;
    do {
        result = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// Whether another open file description than fd's holds a lock on the byte.
bool HeldByOthers(int fd, std::int64_t offset) {
    struct flock mark {};
    mark.l_type = F_WRLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = static_cast<off_t>(offset);
    mark.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &mark) == 0 && mark.l_type != F_UNLCK;
}

// Opens of one file check and take their marks one at a time, so that two
// opens at once cannot both pass. The gate is the host's whole-file lock,
// which is apart from the range locks; a holder that does not let go within
// the open mark's patience is stuck or hostile.
bool EnterGate(int fd) {
    long pauseMs = 1;
    for (long waitedMs = 0;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            return true;  // a descriptor the host gives no such lock: no gate to pass
        }
        if (waitedMs >= kOpenMarkPatienceMs) {
            return false;
        }
        const struct timespec pause { 0, pauseMs * 1000000L };
        ::nanosleep(&pause, nullptr);
        waitedMs += pauseMs;
        pauseMs = pauseMs < 16 ? pauseMs * 2 : pauseMs;
    }
}

void LeaveGate(int fd) {
    ::flock(fd, LOCK_UN);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the name the open file has, if it still is the file's.
void RemoveName(int fd) {
    char resolved[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = ::readlink(link.c_str(), resolved, sizeof resolved - 1);
    struct stat self {};
    struct stat named {};
    if (size <= 0 || ::fstat(fd, &self) != 0 || self.st_nlink == 0) {
        return;
    }
    const std::string host(resolved, static_cast<std::size_t>(size));
    if (::lstat(host.c_str(), &named) == 0 && SameFile(named, self) && !S_ISDIR(self.st_mode)) {
        ::unlink(host.c_str());
    }
}

// Keepers whose file has no other handle left take its name with them.
// Under g_stateLock.
void SweepKeepers() {
    for (std::size_t i = 0; i < g_keepers.size();) {
        const int keeper = g_keepers[i];
        if (HeldByOthers(keeper, kOpenMarkOffset)) {
            ++i;
            continue;
        }
        RemoveName(keeper);
        ::close(keeper);
        g_keepers.erase(g_keepers.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

bool Overlap(const LockedRange& a, std::uint64_t start, std::uint64_t length) {
    return a.start < start + length && start < a.start + a.length;
}

// The marks live above every range a lock may take but the highest ones; a
// lock over them and its release leave the handle's marks as they were.
void RestoreMarks(int fd, const HandleState& state) {
    for (const std::int64_t mark : state.marks) {
        SetRange(fd, F_RDLCK, mark, 1);
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        SetRange(fd, F_RDLCK, kOpenMarkOffset, 1);  // every descriptor of a file holds it
    }
}

}  // namespace

bool TakeSharing(int fd, SharedAccess access, DWORD share, DWORD& error) {
    if (!EnterGate(fd)) {
        error = ERROR_SHARING_VIOLATION;
        return false;
    }
    const bool shareRead = (share & FILE_SHARE_READ) != 0;
    const bool shareWrite = (share & FILE_SHARE_WRITE) != 0;
    const bool shareDelete = (share & FILE_SHARE_DELETE) != 0;
    // An open for no data (attributes alone) neither meets nor sets sharing.
    const bool data = access.read || access.write || access.remove;
    bool granted = true;
    if (HeldByOthers(fd, kDeletePendingOffset)) {
        error = ERROR_ACCESS_DENIED;
        granted = false;
    } else if (data && ((access.read && HeldByOthers(fd, kDeniesReadOffset)) ||
                        (access.write && HeldByOthers(fd, kDeniesWriteOffset)) ||
                        (access.remove && HeldByOthers(fd, kDeniesDeleteOffset)) ||
                        (!shareRead && HeldByOthers(fd, kReadsOffset)) ||
                        (!shareWrite && HeldByOthers(fd, kWritesOffset)) ||
                        (!shareDelete && HeldByOthers(fd, kDeletesOffset)))) {
        error = ERROR_SHARING_VIOLATION;
        granted = false;
    }
    if (granted) {
        HandleState state;
        state.access = access;
        const std::pair<bool, std::int64_t> wanted[] = {
            {access.read, kReadsOffset},       {access.write, kWritesOffset},
            {access.remove, kDeletesOffset},   {!shareRead, kDeniesReadOffset},
            {!shareWrite, kDeniesWriteOffset}, {!shareDelete, kDeniesDeleteOffset},
        };
        for (const auto& [take, mark] : wanted) {
            // A descriptor the host lets take no lock (write-only, a link
            // itself) is left unmarked, as its open mark is.
            if (data && take && SetRange(fd, F_RDLCK, mark, 1)) {
                state.marks.push_back(mark);
            }
        }
        const std::lock_guard<std::mutex> guard(g_stateLock);
        g_states[fd] = std::move(state);
    }
    LeaveGate(fd);
    return granted;
}

void SetWriteOnly(int fd) {
    const std::lock_guard<std::mutex> guard(g_stateLock);
    HandleState& state = g_states[fd];
    if (!state.writeOnly) {
        state.writeOnly = true;
        g_writeOnly.fetch_add(1);
    }
}

bool ReadsRefused(int fd) {
    if (g_writeOnly.load() == 0) {
        return false;
    }
    const std::lock_guard<std::mutex> guard(g_stateLock);
    const auto found = g_states.find(fd);
    return found != g_states.end() && found->second.writeOnly;
}

bool DeletionPending(int fd) {
    return HeldByOthers(fd, kDeletePendingOffset);
}

bool HasDeleteAccess(int fd) {
    const std::lock_guard<std::mutex> guard(g_stateLock);
    const auto found = g_states.find(fd);
    return found != g_states.end() && found->second.access.remove;
}

bool SetDeletion(int fd, bool remove, DWORD& error) {
    const std::lock_guard<std::mutex> guard(g_stateLock);
    const auto found = g_states.find(fd);
    if (found == g_states.end() || !found->second.access.remove) {
        error = ERROR_ACCESS_DENIED;
        return false;
    }
    HandleState& state = found->second;
    if (remove && !state.deletion) {
        if (!SetRange(fd, F_RDLCK, kDeletePendingOffset, 1)) {
            error = ERROR_ACCESS_DENIED;
            return false;
        }
        state.marks.push_back(kDeletePendingOffset);
    } else if (!remove && state.deletion) {
        SetRange(fd, F_UNLCK, kDeletePendingOffset, 1);
        state.marks.erase(std::remove(state.marks.begin(), state.marks.end(), kDeletePendingOffset),
                          state.marks.end());
    }
    state.deletion = remove;
    return true;
}

int CloseDescriptor(int fd) {
    ForgetHeldFolder(fd);
    std::unique_lock<std::mutex> guard(g_stateLock);
    bool deletion = false;
    if (const auto found = g_states.find(fd); found != g_states.end()) {
        deletion = found->second.deletion;
        if (found->second.writeOnly) {
            g_writeOnly.fetch_sub(1);
        }
        g_states.erase(found);
        g_lockReleased.notify_all();
    }
    if (deletion || HeldByOthers(fd, kDeletePendingOffset)) {
        if (!HeldByOthers(fd, kOpenMarkOffset)) {
            RemoveName(fd);  // the file's last handle
        } else if (deletion) {
            // Others still have the file open: the request outlives this
            // handle, which lets go of everything else it held.
            SetRange(fd, F_UNLCK, 0, kDeletePendingOffset);
            SetRange(fd, F_UNLCK, kDeletePendingOffset + 1, 0);
            g_keepers.push_back(fd);
            SweepKeepers();
            return 0;
        }
    }
    SweepKeepers();
    guard.unlock();
    // An interrupted close has released the descriptor all the same.
    return ::close(fd) == 0 || errno == EINTR ? 0 : -1;
}

bool LockRange(int fd, std::uint64_t start, std::uint64_t length, bool exclusive, bool wait,
               DWORD& error) {
    std::unique_lock<std::mutex> guard(g_stateLock);
    // An exclusive lock overlaps no lock at all, a shared one no exclusive
    // lock, this handle's own included: such a request fails at once, or
    // waits for another thread to release this handle's lock. (The handle
    // may be closed meanwhile: its state is looked up each time.)
    const auto ownConflict = [&] {
        const std::vector<LockedRange>& locks = g_states[fd].locks;
        return std::any_of(locks.begin(), locks.end(), [&](const LockedRange& r) {
            return (exclusive || r.exclusive) && Overlap(r, start, length);
        });
    };
    while (ownConflict()) {
        if (!wait) {
            error = ERROR_LOCK_VIOLATION;
            return false;
        }
        g_lockReleased.wait(guard);
    }
    // Taken before the host is asked, so that no other thread's request on
    // this handle passes meanwhile.
    g_states[fd].locks.push_back({start, length, exclusive});
    guard.unlock();
    const bool had = SetRange(fd, exclusive ? F_WRLCK : F_RDLCK, static_cast<std::int64_t>(start),
                              static_cast<std::int64_t>(length), wait);
    const int hostError = errno;
    guard.lock();
    HandleState& now = g_states[fd];
    if (!had) {
        for (std::size_t i = now.locks.size(); i-- > 0;) {
            const LockedRange& r = now.locks[i];
            if (r.start == start && r.length == length && r.exclusive == exclusive) {
                now.locks.erase(now.locks.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        g_lockReleased.notify_all();
        error = hostError == EAGAIN || hostError == EACCES ? ERROR_LOCK_VIOLATION
                                                           : ERROR_INVALID_HANDLE;
        return false;
    }
    return true;
}

bool UnlockRange(int fd, std::uint64_t start, std::uint64_t length, DWORD& error) {
    const std::lock_guard<std::mutex> guard(g_stateLock);
    const auto found = g_states.find(fd);
    std::vector<LockedRange>* locks = found == g_states.end() ? nullptr : &found->second.locks;
    // Only a range exactly as it was locked is released, one lock at a time.
    const auto match = locks == nullptr
                           ? std::vector<LockedRange>::iterator{}
                           : std::find_if(locks->begin(), locks->end(), [&](const LockedRange& r) {
                                 return r.start == start && r.length == length;
                             });
    if (locks == nullptr || match == locks->end()) {
        error = ERROR_NOT_LOCKED;
        return false;
    }
    locks->erase(match);
    // What other locks of this handle still cover stays locked: shared ones
    // all, as no lock overlaps an exclusive one.
    std::vector<LockedRange> rest;
    for (const LockedRange& r : *locks) {
        if (Overlap(r, start, length)) {
            rest.push_back(r);
        }
    }
    std::sort(rest.begin(), rest.end(),
              [](const LockedRange& a, const LockedRange& b) { return a.start < b.start; });
    std::uint64_t at = start;
    const std::uint64_t end = start + length;
    for (const LockedRange& r : rest) {
        if (r.start > at) {
            SetRange(fd, F_UNLCK, static_cast<std::int64_t>(at),
                     static_cast<std::int64_t>(r.start - at));
        }
        at = std::max(at, std::min(end, r.start + r.length));
    }
    if (at < end) {
        SetRange(fd, F_UNLCK, static_cast<std::int64_t>(at), static_cast<std::int64_t>(end - at));
    }
    if (end > static_cast<std::uint64_t>(kDeletePendingOffset)) {
        RestoreMarks(fd, found->second);
    }
    g_lockReleased.notify_all();
    return true;
}

}  // namespace qv::platform::emulated
