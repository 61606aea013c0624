/*
 * Wraps a system critical section kept in DLLAllocator memory; each Enter needs its own Leave on
 * the same thread.
 */
#include "qv/zel/osdep/CriticalSection.h"

#include "qv/zel/DLLAllocator.h"

namespace qv::zel::osdep {

CriticalSection::CriticalSection()
    : section(static_cast<platform::CRITICAL_SECTION*>(
          DLLAllocator::Allocate(sizeof(platform::CRITICAL_SECTION)))) {
    platform::InitializeCriticalSection(section);
}

CriticalSection::~CriticalSection() {
    // Deleted before its memory is freed; no thread may still hold it.
    platform::DeleteCriticalSection(section);
    DLLAllocator::Free(section);
}

void CriticalSection::Enter() {
    platform::EnterCriticalSection(section);
}

void CriticalSection::Leave() {
    platform::LeaveCriticalSection(section);
}

}  // namespace qv::zel::osdep
