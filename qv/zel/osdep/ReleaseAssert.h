// Release assertions: conditions that must never occur in a shipped build are
// reported, as the machine's setting says, and the program goes on.
#pragma once

#include <cstdint>

namespace qv::zel::osdep {

// Reports a failed condition, by the REG_DWORD ShowReleaseAsserts of
// HKEY_LOCAL_MACHINE\Software\Quorvane\Common\ZEL Shared, read on every call:
// 0 or missing ignores it, 1 shows a message box naming the executable, the
// file, the line and the message, 2 appends a row to the internal event log
// of ReleaseAssertLogFileSize rows (default 1000); other values ignore it.
// The condition text is not reported. Never throws and never ends the
// process.
void ReleaseAssert(const char* condition, const char* message, const char* file,
                   std::int32_t line) noexcept;

}  // namespace qv::zel::osdep
