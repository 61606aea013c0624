/*
 * Runs the system's critical sections inside storage that the seam's own structure provides.
 * InitializeCriticalSection must come before any other call on a section, and
 * DeleteCriticalSection last, once no thread holds it.
 */
#include "platform/Sync.h"

#include <windows.h>

namespace qv::platform {

namespace {
::CRITICAL_SECTION* System(CRITICAL_SECTION* section) {
    // The system's object lives in these bytes, so an initialized section must not be copied or
    // moved.
    return reinterpret_cast<::CRITICAL_SECTION*>(section->opaque);
}
}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* lpCriticalSection) {
    ::InitializeCriticalSection(System(lpCriticalSection));
}
void EnterCriticalSection(CRITICAL_SECTION* lpCriticalSection) {
    ::EnterCriticalSection(System(lpCriticalSection));
}
// Also succeeds when the calling thread already owns the section; each success needs its own
// LeaveCriticalSection.
BOOL TryEnterCriticalSection(CRITICAL_SECTION* lpCriticalSection) {
    return ::TryEnterCriticalSection(System(lpCriticalSection));
}
void LeaveCriticalSection(CRITICAL_SECTION* lpCriticalSection) {
    ::LeaveCriticalSection(System(lpCriticalSection));
}
void DeleteCriticalSection(CRITICAL_SECTION* lpCriticalSection) {
    ::DeleteCriticalSection(System(lpCriticalSection));
}

}  // namespace qv::platform
