// One system critical section: recursive for the thread that holds it.
#pragma once

#include "platform/Sync.h"

namespace qv::zel::osdep {

class CriticalSection {
  public:
    CriticalSection();  // fails only for want of memory
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter();
    void Leave();

  private:
    platform::CRITICAL_SECTION* section;
};

// Holds a critical section from its construction to the end of its scope,
// however the scope ends.
class CriticalSectionLock {
  public:
    explicit CriticalSectionLock(CriticalSection& toHold) : held(toHold) { held.Enter(); }
    ~CriticalSectionLock() { held.Leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

  private:
    CriticalSection& held;
};

}  // namespace qv::zel::osdep
