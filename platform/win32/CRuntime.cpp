/*
 * Forwards to the Windows C runtime; the leading :: selects the global function, without which a
 * wrapper would call itself.
 */
#include "platform/CRuntime.h"

#include <direct.h>
#include <errno.h>
#include <string.h>
#include <wctype.h>

namespace qv::platform {

// Returns the address, so callers can assign the error number as well as read it.
int* _errno() {
    return ::_errno();
}

const char* strerror(int errnum) {
    return ::strerror(errnum);
}

int _wmkdir(const WCHAR* dirname) {
    return ::_wmkdir(reinterpret_cast<const wchar_t*>(dirname));
}

int iswalpha(WCHAR c) {
    return ::iswalpha(static_cast<wint_t>(c));
}

}  // namespace qv::platform
