// The listing of the logs in the common application-data folder's
// ZEL\Error Logs: a line a file with its capacity, rows in use and the newest
// row's time.
#pragma once

#include <cstdio>

namespace qv::eventlog {

int ListLogs(std::FILE* out, std::FILE* err);

}  // namespace qv::eventlog
