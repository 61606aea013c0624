/*
 * Reads and sets the calling thread's last-error code through Windows.
 */
#include "platform/Error.h"

#include <windows.h>

namespace qv::platform {

DWORD GetLastError() {
    return ::GetLastError();
}
void SetLastError(DWORD dwErrCode) {
    ::SetLastError(dwErrCode);
}

}  // namespace qv::platform
