#include "qv/zel/osdep/AbsTimeToString.h"

#include <cmath>
#include <ctime>

#include "platform/Locale.h"
#include "platform/Time.h"
#include "qv/zel/Exceptions.h"
#include "qv/zel/osdep/GetSystemDateFormat.h"
#include "qv/zel/osdep/GetSystemTimeFormat.h"
#include "qv/zel/osdep/OSException.h"

namespace qv::zel::osdep {

namespace {

// The numbers passed with it are fixed identifiers that logs and callers
// compare; not line numbers.
constexpr const char* kSource = "qv/zel/osdep/AbsTimeToString";
constexpr std::size_t kBufferSize = 512;

bool IsLeapYear(unsigned year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

std::tm FieldsFromSystemTime(const platform::SYSTEMTIME& st) {
    static const int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    std::tm fields{};
    fields.tm_sec = st.wSecond;
    fields.tm_min = st.wMinute;
    fields.tm_hour = st.wHour;
    fields.tm_mday = st.wDay;
    fields.tm_mon = st.wMonth - 1;
    fields.tm_year = st.wYear - 1900;
    fields.tm_wday = st.wDayOfWeek;
    fields.tm_yday = kDaysBeforeMonth[st.wMonth - 1] + st.wDay - 1 +
                     (st.wMonth > 2 && IsLeapYear(st.wYear) ? 1 : 0);
    fields.tm_isdst = -1;  // no daylight-saving information
    return fields;
}

platform::FILETIME AsFileTime(std::int64_t ticks) {
    const auto bits = static_cast<std::uint64_t>(ticks);
    return platform::FILETIME{static_cast<platform::DWORD>(bits),
                              static_cast<platform::DWORD>(bits >> 32)};
}

std::tm SystemFields(const platform::FILETIME& fileTime) {
    platform::SYSTEMTIME st;
    if (!platform::FileTimeToSystemTime(&fileTime, &st)) {
        throw WithLocation(exception::OutOfRange(), kSource, 240);
    }
    if (st.wYear > 9999) {
        throw WithLocation(exception::OutOfRange(), kSource, 245);
    }
    return FieldsFromSystemTime(st);
}

std::tm SystemLocalFields(const AbsTime& time) {
    const platform::FILETIME universal = AsFileTime(time.ToFileTime(AbsTime::Rounding::Nearest));
    platform::FILETIME local;
    if (!platform::FileTimeToLocalFileTime(&universal, &local)) {
        throw WithLocation(exception::OutOfRange(), kSource, 260);
    }
    return SystemFields(local);
}

std::tm CalendarFields(const AbsTime& time, TimeZoneMode zone, std::uint32_t fractionDigits) {
    switch (zone) {
        case TimeZoneMode::Universal:
            return SystemFields(AsFileTime(time.ToFileTime(AbsTime::Rounding::Nearest)));
        case TimeZoneMode::SystemLocal:
            return SystemLocalFields(time);
        default: {
            // Whole seconds: rounded when no fraction is printed, cut
            // otherwise so that the fraction digits belong to them.
            const std::int64_t posix = time.ToPosixSeconds(
                fractionDigits == 0 ? AbsTime::Rounding::Nearest : AbsTime::Rounding::TowardsZero);
            std::tm fields{};
            if (platform::_localtime64_s(&fields, &posix) == 0) {
                return fields;
            }
            return SystemLocalFields(time);  // outside the runtime's range
        }
    }
}

// Appends text to a format so that it prints as itself.
void AppendLiteral(DllWString& format, const DllWString& text) {
    for (std::uint32_t i = 0; i < text.Size(); ++i) {
        const char16_t c = *text.At(i);
        format.Append(c == u'%' ? 2 : 1, c);
    }
}

DllWString SeparatorText(DecimalSeparatorMode separator) {
    switch (separator) {
        case DecimalSeparatorMode::Point:
            return DllWString(u".");
        case DecimalSeparatorMode::Comma:
            return DllWString(u",");
        default: {
            char decimal[5];
            if (platform::GetLocaleInfoA(platform::LOCALE_USER_DEFAULT, platform::LOCALE_SDECIMAL,
                                         decimal, static_cast<int>(sizeof decimal)) <= 0) {
                throw WithLocation(WinError(), kSource, 280);
            }
            return DllWString(static_cast<const char*>(decimal));
        }
    }
}

// The separator and `digits` digits of the fraction of `time`, to follow a
// seconds conversion. A fraction that rounds up to a whole second moves `time`
// to that second.
DllWString FractionText(AbsTime& time, std::uint32_t digits, DecimalSeparatorMode separator) {
    const double scale = std::pow(10.0, static_cast<double>(digits));
    double n = time.FractionalSeconds() * scale + 0.5;
    if (n >= scale) {
        time.AddSecond();
        // The carried second is whole; a fraction left behind could round the
        // file time up by a second more.
        time.fraction = 0;
        n = 0;
    }
    DllWString text;
    AppendLiteral(text, SeparatorText(separator));
    auto value = static_cast<std::uint32_t>(n);
    char16_t number[6];
    for (std::uint32_t i = digits; i > 0; --i) {
        number[i - 1] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    }
    text.Append(DllWString(number, digits));
    return text;
}

// Inserts the fraction after every seconds conversion, %S and %#S.
DllWString InsertFraction(const DllWString& timeFormat, const DllWString& fraction) {
    DllWString result;
    const std::uint32_t size = timeFormat.Size();
    for (std::uint32_t i = 0; i < size; ++i) {
        const char16_t c = *timeFormat.At(i);
        result.Append(1, c);
        if (c == u'S' && i > 0 &&
            (*timeFormat.At(i - 1) == u'%' ||
             (*timeFormat.At(i - 1) == u'#' && i > 1 && *timeFormat.At(i - 2) == u'%'))) {
            result.Append(fraction);
        }
    }
    return result;
}

}  // namespace

DllWString AbsTimeToString(AbsTime time, const char16_t* dateFormat, const char16_t* timeFormat,
                           std::uint32_t fractionDigits, TimeZoneMode zone, bool timeFirst,
                           const char16_t* timeSuffix, DecimalSeparatorMode separator) {
    if (fractionDigits > 6) {
        throw WithLocation(exception::InvalidArgument(), kSource, 558);
    }
    if (time == AbsTimeMin) {
        return DllWString();
    }
    const DllWString date = dateFormat != nullptr ? DllWString(dateFormat) : GetSystemDateFormat();
    DllWString clock = timeFormat != nullptr ? DllWString(timeFormat) : GetSystemTimeFormat();
    if (timeSuffix != nullptr && *timeSuffix != 0 && !clock.IsEmpty()) {
        clock.Append(1, u' ');
        clock.Append(timeSuffix);
    }
    if (fractionDigits != 0 && !clock.IsEmpty()) {
        clock = InsertFraction(clock, FractionText(time, fractionDigits, separator));
    }

    const DllWString& first = timeFirst ? clock : date;
    const DllWString& second = timeFirst ? date : clock;
    DllWString format(first);
    if (!first.IsEmpty() && !second.IsEmpty()) {
        format.Append(1, u' ');
    }
    format.Append(second);

    const std::tm fields = CalendarFields(time, zone, fractionDigits);
    char16_t buffer[kBufferSize];
    const std::size_t length = platform::wcsftime(buffer, kBufferSize, format.Text(), &fields);
    // 0 when the text does not fit or the runtime rejects the format; a runtime
    // that fills the whole buffer leaves no room for the terminator either.
    if (length == 0 || length >= kBufferSize) {
        return DllWString();
    }
    return DllWString(buffer, static_cast<std::uint32_t>(length));
}

}  // namespace qv::zel::osdep
