// Release assertions into the module's internal event log.
#pragma once

#include <cstdint>
#include <memory>

#include "qv/zel/osdep/CriticalSection.h"
#include "qv/zel/osdep/InternalEventLog.h"

namespace qv::zel::osdep {

// Appends an event of priority 1000 to the module's log. The first call
// creates the log below the common application-data directory, in
// "ZEL\Error Logs\", named after the executable (my.tool.exe logs into
// my.html), with `rows` rows; later calls keep that capacity. Throws nothing.
void AppendInternalEvent(const char* message, const char* executable, const char* file,
                         std::int32_t line, std::uint32_t rows) noexcept;

// The module-wide objects of the log (ModuleObjects.cpp): the lock under which
// the log is built and written, and the log, made on first use and closed at
// unload before the lock goes.
extern CriticalSection g_eventLogLock;
extern std::unique_ptr<InternalEventLog> g_internalEventLog;

}  // namespace qv::zel::osdep
