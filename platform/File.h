// File-system queries of the system.
#pragma once

#include "platform/Types.h"

namespace qv::platform {

constexpr DWORD MAX_PATH = 260;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFU;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;

// The temporary directory with its trailing backslash. Returns its length
// without the terminator; when nBufferLength is too small, the size needed
// with the terminator (the buffer is not written); 0 on failure.
DWORD GetTempPathW(DWORD nBufferLength, WCHAR* lpBuffer);

// INVALID_FILE_ATTRIBUTES on failure: ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND, ...
DWORD GetFileAttributesW(const WCHAR* lpFileName);

}  // namespace qv::platform
