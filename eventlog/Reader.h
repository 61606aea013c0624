// qv-eventlog: reads the event-log ring files for the people who support the
// product. Everything but the process's entry point is in the library, so
// that the tests, the fuzz target and the benchmark run the program's own
// code.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace qv::eventlog {

// The program: options in `args` (without the program's name); output to
// `out` and `err`. Returns the exit status.
int Run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace qv::eventlog
