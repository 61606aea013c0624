#include "platform/CRuntime.h"

#include <direct.h>
#include <errno.h>
#include <string.h>

namespace qv::platform {

int* _errno() {
    return ::_errno();
}

const char* strerror(int errnum) {
    return ::strerror(errnum);
}

int _wmkdir(const WCHAR* dirname) {
    return ::_wmkdir(reinterpret_cast<const wchar_t*>(dirname));
}

}  // namespace qv::platform
