// Threads on std::thread. A handle names a record that outlives the thread
// until the handle is closed, so that its exit code can still be read.
#include "platform/Thread.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/CRuntime.h"
#include "platform/Error.h"
#include "platform/emulated/FileHandle.h"
#include "platform/emulated/Hooks.h"

namespace qv::platform {

namespace {

// Runs each started procedure on a detached std::thread and lets callers wait for it and read its
// exit code through a handle. The thread and the handle table share one record: the thread stores
// its result there and signals, while WaitForSingleObject and GetExitCodeThread look the record up
// and read it under its own lock. The table lock covers only the map and the counters, so a long
// wait does not hold up other handles. CloseHandle removes the table's share without stopping the
// thread.
struct ThreadRecord {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    DWORD exitCode = STILL_ACTIVE;
};

std::mutex g_tableLock;
std::map<std::uintptr_t, std::shared_ptr<ThreadRecord>> g_threads;
std::uintptr_t g_lastHandle = 0x1000;
unsigned int g_lastThreadId = 0x100;

std::atomic<std::uint64_t> g_threadStarts{0};
std::atomic<std::uint64_t> g_failStartAt{0};

// Returns a share of the record, not a bare pointer, so that a wait in progress survives a
// CloseHandle on the same handle.
std::shared_ptr<ThreadRecord> Find(HANDLE handle) {
    std::lock_guard<std::mutex> guard(g_tableLock);
    const auto it = g_threads.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == g_threads.end()) {
        return nullptr;
    }
    return it->second;
}

}  // namespace

std::uintptr_t _beginthreadex(void* /*security*/, unsigned int /*stack_size*/,
                              ThreadProcedure procedure, void* arglist, unsigned int initflag,
                              unsigned int* thrdaddr) {
    // A suspended start would need ResumeThread, which the module never calls.
    if (procedure == nullptr || initflag != 0) {
        *_errno() = EINVAL;
        return 0;
    }
    const std::uint64_t start = g_threadStarts.fetch_add(1) + 1;
    // Counting begins at 1, so a stored 0 matches no start. Calls rejected for their arguments are
    // not counted.
    if (start == g_failStartAt.load()) {
        *_errno() = EAGAIN;
        return 0;
    }
    auto record = std::make_shared<ThreadRecord>();
    try {
        std::thread([record, procedure, arglist] {
            const unsigned int result = procedure(arglist);
            {
                // Exit code and done change together under the lock, so a waiter that sees done
                // also sees the final code.
                std::lock_guard<std::mutex> guard(record->lock);
                record->exitCode = result;
                record->done = true;
            }
            record->ended.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        *_errno() = EAGAIN;
        return 0;
    }
    // The procedure may already be running or have ended by now; its result stays in the record
    // until someone asks. Handles only count up, the first being 0x1004, so a closed one is not
    // soon given to another thread.
    std::lock_guard<std::mutex> guard(g_tableLock);
    g_lastHandle += 4;
    g_threads.emplace(g_lastHandle, std::move(record));
    if (thrdaddr != nullptr) {
        *thrdaddr = ++g_lastThreadId;
    }
    return g_lastHandle;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    const std::shared_ptr<ThreadRecord> record = Find(hHandle);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    std::unique_lock<std::mutex> guard(record->lock);
    if (dwMilliseconds == INFINITE) {
        // The predicate covers both a thread that ended before the wait and a spurious wakeup.
        // Nothing resets done, so later waits succeed at once.
        record->ended.wait(guard, [&] { return record->done; });
        return WAIT_OBJECT_0;
    }
    return record->ended.wait_for(guard, std::chrono::milliseconds(dwMilliseconds),
                                  [&] { return record->done; })
               ? WAIT_OBJECT_0
               : WAIT_TIMEOUT;
}

BOOL GetExitCodeThread(HANDLE hThread, DWORD* lpExitCode) {
    const std::shared_ptr<ThreadRecord> record = Find(hThread);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpExitCode == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(record->lock);
    *lpExitCode = record->exitCode;
    return TRUE;
}

BOOL CloseHandle(HANDLE hObject) {
    // File handles share this call and are tried first; only what has no descriptor is looked up
    // among the threads.
    if (const int fd = emulated::DescriptorOf(hObject); fd >= 0) {
        return emulated::CloseDescriptor(fd) == 0 ? TRUE : FALSE;
    }
    std::lock_guard<std::mutex> guard(g_tableLock);
    if (g_threads.erase(reinterpret_cast<std::uintptr_t>(hObject)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

void Sleep(DWORD dwMilliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

namespace emulated {

void FailThreadStart(std::uint64_t n) {
    // Counts from the starts made so far: after 5 starts, n = 2 makes the 7th fail and later ones
    // work again. 0 cancels a pending failure.
    g_failStartAt.store(n == 0 ? 0 : g_threadStarts.load() + n);
}

}  // namespace emulated

}  // namespace qv::platform
