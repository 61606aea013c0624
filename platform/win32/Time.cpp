/*
 * Forwards clock reading, time conversion and formatting to Windows and the C runtime. FILETIME
 * and SYSTEMTIME pointers are cast in place, which rests on the matching layouts that
 * SeamCheck.cpp asserts. Only wcsftime does work of its own, checking its arguments before the
 * runtime sees them.
 */
#include "platform/Time.h"

#include "platform/TimeFormatRules.h"

#include <windows.h>

#include <errno.h>
#include <time.h>
#include <wchar.h>

namespace qv::platform {

void GetSystemTimeAsFileTime(FILETIME* lpSystemTimeAsFileTime) {
    ::GetSystemTimeAsFileTime(reinterpret_cast<::FILETIME*>(lpSystemTimeAsFileTime));
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime) {
    return ::FileTimeToSystemTime(reinterpret_cast<const ::FILETIME*>(lpFileTime),
                                  reinterpret_cast<::SYSTEMTIME*>(lpSystemTime));
}

// Applies the daylight-saving setting in force now, not the one in force at the given time.
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, FILETIME* lpLocalFileTime) {
    return ::FileTimeToLocalFileTime(reinterpret_cast<const ::FILETIME*>(lpFileTime),
                                     reinterpret_cast<::FILETIME*>(lpLocalFileTime));
}

int _localtime64_s(std::tm* tmDest, const std::int64_t* sourceTime) {
    return ::_localtime64_s(tmDest, sourceTime);
}

std::size_t wcsftime(WCHAR* strDest, std::size_t maxsize, const WCHAR* format,
                     const std::tm* timeptr) {
    // Declined here rather than by the runtime, whose invalid-parameter
    // handler would end the process.
    if (strDest == nullptr || maxsize == 0 || format == nullptr || timeptr == nullptr ||
        !detail::TimeFormatAccepted(format, *timeptr)) {
        // Leaves a usable buffer holding the empty text, so a caller that ignores the result reads
        // no stale characters.
        if (strDest != nullptr && maxsize != 0) {
            strDest[0] = 0;
        }
        // A result of 0 also means that the text did not fit, so errno is what marks a refusal.
        errno = EINVAL;
        return 0;
    }
    return ::wcsftime(reinterpret_cast<wchar_t*>(strDest), maxsize,
                      reinterpret_cast<const wchar_t*>(format), timeptr);
}

}  // namespace qv::platform
