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

}  // namespace qv::zel::osdep
