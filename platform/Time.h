// System time, file-time conversions and the C runtime's local time and wide
// time formatting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "platform/Types.h"

namespace qv::platform {

// 100-ns ticks since 1601-01-01 00:00:00 UTC, in two halves.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;      // 1 = January
    WORD wDayOfWeek;  // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

void GetSystemTimeAsFileTime(FILETIME* lpSystemTimeAsFileTime);

// Fails (ERROR_INVALID_PARAMETER) for file times of 2^63 ticks or more.
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime);

// Shifts by the time zone's current bias, daylight saving time included when
// it is in effect now, whatever the date converted.
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, FILETIME* lpLocalFileTime);

// The C runtime's local time of seconds since 1970-01-01 00:00:00 UTC, in the
// runtime's time zone (the TZ variable when set). 0 on success; EINVAL (22)
// outside 1970-01-01 00:00:00 to 3000-12-31 23:59:59 UTC, with every field of
// *tmDest set to -1.
int _localtime64_s(std::tm* tmDest, const std::int64_t* sourceTime);

// The C runtime's wide time formatting, in its "C" locale, with its
// conversions and "#" flag. Returns the number of characters written without
// the terminator; 0 when the text and terminator do not fit in maxsize, and 0
// (errno EINVAL) when the runtime rejects the format or a field it needs.
std::size_t wcsftime(WCHAR* strDest, std::size_t maxsize, const WCHAR* format,
                     const std::tm* timeptr);

}  // namespace qv::platform
