// Critical sections as recursive mutexes.
#include "platform/Sync.h"

#include <mutex>
#include <new>

namespace qv::platform {

// The mutex is built inside the caller's struct, so both its size and its alignment have to fit.
static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION) &&
                  alignof(std::recursive_mutex) <= alignof(CRITICAL_SECTION),
              "the seam's storage must hold the mutex");

namespace {
// The storage is declared as another type, so launder is needed to reach the mutex that placement
// new put there.
std::recursive_mutex* Mutex(CRITICAL_SECTION* section) {
    return std::launder(reinterpret_cast<std::recursive_mutex*>(section->opaque));
}
}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* lpCriticalSection) {
    new (lpCriticalSection->opaque) std::recursive_mutex();
}
void EnterCriticalSection(CRITICAL_SECTION* lpCriticalSection) {
    Mutex(lpCriticalSection)->lock();
}
// A thread that already owns the section succeeds again and then owes one more
// LeaveCriticalSection.
BOOL TryEnterCriticalSection(CRITICAL_SECTION* lpCriticalSection) {
    return Mutex(lpCriticalSection)->try_lock() ? TRUE : FALSE;
}
void LeaveCriticalSection(CRITICAL_SECTION* lpCriticalSection) {
    Mutex(lpCriticalSection)->unlock();
}
// Ends the mutex but frees no storage. No thread may hold the section at this point.
void DeleteCriticalSection(CRITICAL_SECTION* lpCriticalSection) {
    Mutex(lpCriticalSection)->~recursive_mutex();
}

}  // namespace qv::platform
