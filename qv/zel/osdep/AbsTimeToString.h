// An AbsTime as date and time text in the user's conventions, with fractional
// seconds.
#pragma once

#include <cstdint>

#include "qv/zel/DllString.h"
#include "qv/zel/osdep/AbsTime.h"

namespace qv::zel::osdep {

// Which clock the calendar fields show. Other values count as Local.
enum class TimeZoneMode : std::int32_t {
    Universal = 0,
    Local = 1,  // the C runtime's local time; SystemLocal where it refuses the time
    SystemLocal = 2,
};

// The text in front of the fraction digits. Other values count as FromLocale.
enum class DecimalSeparatorMode : std::int32_t {
    FromLocale = 0,
    Point = 1,
    Comma = 2,
};

// dateFormat and timeFormat are formats of the C runtime's wide time
// formatting; null means the user's short date or time picture, an empty text
// no date or time part. Up to 6 fraction digits go after every seconds
// conversion of the time part, timeSuffix (if any) after one space at its end.
// AbsTimeMin gives the empty text, and so does a text longer than 511
// characters or a format that the runtime rejects.
DllWString AbsTimeToString(AbsTime time, const char16_t* dateFormat, const char16_t* timeFormat,
                           std::uint32_t fractionDigits, TimeZoneMode zone, bool timeFirst,
                           const char16_t* timeSuffix, DecimalSeparatorMode separator);

}  // namespace qv::zel::osdep
