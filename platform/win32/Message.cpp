/*
 * Forwards message formatting, and the release of the buffers it allocates, to Windows.
 */
#include "platform/Message.h"

#include <windows.h>

namespace qv::platform {

// With FORMAT_MESSAGE_ALLOCATE_BUFFER, lpBuffer is really the address of a pointer, and the caller
// releases the buffer stored there through LocalFree.
DWORD FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                     char* lpBuffer, DWORD nSize, void* Arguments) {
    return ::FormatMessageA(dwFlags, lpSource, dwMessageId, dwLanguageId, lpBuffer, nSize,
                            static_cast<va_list*>(Arguments));
}

HLOCAL LocalFree(HLOCAL hMem) {
    return ::LocalFree(hMem);
}

}  // namespace qv::platform
