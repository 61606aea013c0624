// Internal to the platform backends: which wide time formats and calendar
// fields the Windows C runtime accepts. Both backends decline the rest before
// formatting: the Windows runtime would call its invalid-parameter handler on
// them, whose default ends the process, and the emulated runtime must decline
// exactly what the Windows one does.
#pragma once

#include <ctime>

#include "platform/Types.h"

namespace qv::platform::detail {

inline bool InRange(int value, int low, int high) {
    return value >= low && value <= high;
}

// Whether the runtime formats conversion `c` (with the "#" flag when `alternate`)
// of `t`. The runtime knows the conversions of C90 and checks only the fields
// that a conversion prints.
inline bool TimeConversionAccepted(WCHAR c, bool alternate, const std::tm& t) {
    const bool second = InRange(t.tm_sec, 0, 59);
    const bool minute = InRange(t.tm_min, 0, 59);
    const bool hour = InRange(t.tm_hour, 0, 23);
    const bool day = InRange(t.tm_mday, 1, 31);
    const bool month = InRange(t.tm_mon, 0, 11);
    const bool weekday = InRange(t.tm_wday, 0, 6);
    const bool yearDay = InRange(t.tm_yday, 0, 365);
    // Two-digit years exist from 1900 on, four-digit ones up to 9999.
    const bool shortYear = t.tm_year >= 0;
    const bool longYear = InRange(t.tm_year, -1900, 8099);
    switch (c) {
        case u'a':
        case u'A':
        case u'w':
            return weekday;
        case u'b':
        case u'B':
        case u'm':
            return month;
        case u'c':  // date and time; the long form names the weekday
            return second && minute && hour && day && month && shortYear &&
                   (!alternate || (weekday && longYear));
        case u'x':
            return day && month && shortYear && (!alternate || (weekday && longYear));
        case u'X':
            return second && minute && hour;
        case u'd':
            return day;
        case u'H':
        case u'I':
        case u'p':
            return hour;
        case u'j':
            return yearDay;
        case u'M':
            return minute;
        case u'S':
            return second;
        case u'U':
        case u'W':
            return weekday && yearDay;
        case u'y':
            return shortYear;
        case u'Y':
            return longYear;
        case u'z':
        case u'Z':
        case u'%':
            return true;
        default:
            return false;
    }
}

// Whether the runtime formats the whole of `format` with `t`: every "%" starts
// a known conversion, optionally flagged with "#".
inline bool TimeFormatAccepted(const WCHAR* format, const std::tm& t) {
    for (const WCHAR* p = format; *p != 0; ++p) {
        if (*p != u'%') {
            continue;
        }
        ++p;
        bool alternate = false;
        if (*p == u'#') {
            alternate = true;
            ++p;
        }
        if (*p == 0 || !TimeConversionAccepted(*p, alternate, t)) {
            return false;
        }
    }
    return true;
}

}  // namespace qv::platform::detail
