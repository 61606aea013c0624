// The JSON lines output: one object a row, ended by a line feed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "eventlog/LogRows.h"

namespace qv::eventlog {

// A row as a JSON object: row (its number in the file), time, priority,
// module, line, description, newest. The priority and line are JSON numbers
// when their cells hold one (digits, no leading zero), else strings; texts
// are UTF-8, with '"', '\\' and the control characters (C0, DEL and C1)
// escaped.
void AppendJsonRow(const char* row, std::uint32_t number, bool newest, std::string& out);

// The rows in use of a sound log (SoundRing) as JSON lines, oldest first, in
// one reading of the file; `spill` is called when `out` has grown, `damaged`
// tells whether an examination would find anything. NotApplicable, with
// nothing printed, when the log is not sound.
Outcome StreamSoundJson(Source& source, std::uint64_t length, std::string& out,
                        const std::function<bool()>& spill, bool& damaged);

}  // namespace qv::eventlog
