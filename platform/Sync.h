// Critical sections: recursive locks of one process.
#pragma once

#include "platform/Types.h"

namespace qv::platform {

// Storage for the system's critical section; only the backends look inside.
struct CRITICAL_SECTION {
    alignas(8) unsigned char opaque[64];
};

void InitializeCriticalSection(CRITICAL_SECTION* lpCriticalSection);
void EnterCriticalSection(CRITICAL_SECTION* lpCriticalSection);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* lpCriticalSection);
void LeaveCriticalSection(CRITICAL_SECTION* lpCriticalSection);
void DeleteCriticalSection(CRITICAL_SECTION* lpCriticalSection);

}  // namespace qv::platform
