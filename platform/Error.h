// The per-thread last error of the Windows services.
#pragma once

#include "platform/Types.h"

namespace qv::platform {

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;

DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

}  // namespace qv::platform
