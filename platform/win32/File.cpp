#include "platform/File.h"

#include <windows.h>

namespace qv::platform {

DWORD GetTempPathW(DWORD nBufferLength, WCHAR* lpBuffer) {
    return ::GetTempPathW(nBufferLength, reinterpret_cast<wchar_t*>(lpBuffer));
}

DWORD GetFileAttributesW(const WCHAR* lpFileName) {
    return ::GetFileAttributesW(reinterpret_cast<const wchar_t*>(lpFileName));
}

}  // namespace qv::platform
