// Constants the list forgot, and forms the check cannot read.
// clang-format off
#pragma once

namespace qv::platform {

constexpr DWORD FORGOTTEN = 1;
inline const HANDLE FORGOTTEN_HANDLE = nullptr;
#define AS_A_MACRO 2
enum { AS_AN_ENUMERATOR = 3 };
constexpr DWORD FIRST = 4, SECOND = 5;
constexpr DWORD BROKEN =
    6;
constexpr DWORD LISTED = 1;

}  // namespace qv::platform
