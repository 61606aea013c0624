// Release assertions into the module's internal event log.
#pragma once

#include <cstdint>

namespace qv::zel::osdep {

// Appends an event of priority 1000 to the module's log. The first call
// creates the log below the common application-data directory, in
// "ZEL\Error Logs\", named after the executable (my.tool.exe logs into
// my.html), with `rows` rows; later calls keep that capacity. A null message
// or file is written as empty text. Throws nothing.
void AppendInternalEvent(const char* message, const char* executable, const char* file,
                         std::int32_t line, std::uint32_t rows) noexcept;

// Closes the module's log, as unloading the module does; the next event makes
// it anew. For tests, which start and end without a log.
void CloseModuleLogForTests();

}  // namespace qv::zel::osdep
