// System message texts and the local heap that hands them out.
#pragma once

#include "platform/Types.h"

namespace qv::platform {

using HLOCAL = void*;

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;

// With FORMAT_MESSAGE_ALLOCATE_BUFFER, lpBuffer is really a char** that
// receives a LocalAlloc'ed text, to be released with LocalFree. Returns the
// number of characters stored without the terminator, 0 on failure.
DWORD FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                     char* lpBuffer, DWORD nSize, void* Arguments);

// Null on success, the block itself on failure.
HLOCAL LocalFree(HLOCAL hMem);

}  // namespace qv::platform
