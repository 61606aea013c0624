// The module's event log and the lock under which it is built and written:
// module-wide objects (ModuleObjects.cpp) that only AppendInternalEvent.cpp
// uses. The log is made on first use and closed at unload before the lock goes.
#pragma once

#include <memory>

#include "qv/zel/osdep/CriticalSection.h"
#include "qv/zel/osdep/InternalEventLog.h"

namespace qv::zel::osdep {

extern CriticalSection g_eventLogLock;
extern std::unique_ptr<InternalEventLog> g_internalEventLog;

}  // namespace qv::zel::osdep
