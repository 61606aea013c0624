// The C runtime's error number and its texts, and the runtime's wide
// directory creation. On Windows these are the runtime the module links
// against; the numbers are the Windows runtime's (EEXIST 17, ENOENT 2, ...).
#pragma once

#include "platform/Types.h"

namespace qv::platform {

// The calling thread's runtime error number (what errno names).
int* _errno();

// The runtime's text for an error number; never null.
const char* strerror(int errnum);

// 0 on success; -1 with the error number set on failure.
int _wmkdir(const WCHAR* dirname);

// The runtime's wide alphabetic test; non-zero for letters.
int iswalpha(WCHAR c);

}  // namespace qv::platform
