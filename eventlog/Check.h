// The check: what the module's next opening of a log would find and mend, a
// line a finding, or the one line of a well-formed log.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "qv/zel/osdep/EventLogFormat.h"

namespace qv::eventlog {

// The lines of the examination of a file whose first kRowsOffset bytes (or
// fewer of a shorter file) are `head` and whose footer is `tail` (empty when
// the file has none).
std::vector<std::string> CheckLines(const zel::osdep::eventlog::Examination& exam,
                                    std::string_view head, std::string_view tail);

// --check of the file named by the argument `file`: status 0 well-formed,
// 1 damaged, 2 no log or unreadable.
int CheckLog(const std::string& file, std::FILE* out, std::FILE* err);

}  // namespace qv::eventlog
