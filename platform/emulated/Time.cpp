// System time from the system clock; local time by the process's TZ; the
// Windows C runtime's wide time formatting in its "C" locale, carried out by
// the C library's own on UTF-32 text.
#include "platform/Time.h"

#include <locale.h>
#include <time.h>
#include <wchar.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/CRuntime.h"
#include "platform/Error.h"
#include "platform/TimeFormatRules.h"
#include "platform/emulated/Hooks.h"
#include "platform/emulated/Unicode.h"

namespace qv::platform {

namespace {

constexpr std::uint64_t kTicksPerSecond = 10000000;
constexpr std::uint64_t kTicksPerDay = kTicksPerSecond * 86400;
// 1601-01-01 to 1970-01-01.
constexpr std::uint64_t kPosixEpochTicks = 116444736000000000ULL;
// The runtime's limit: 3000-12-31 23:59:59 UTC.
constexpr std::int64_t kLastLocalTime = 32535215999LL;
constexpr int kEINVAL = 22;  // the same number in both runtimes

std::atomic<DWORD> g_localFileTimeError{0};

std::uint64_t Ticks(const FILETIME& ft) {
    return (std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
}

FILETIME FromTicks(std::uint64_t ticks) {
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

bool IsLeap(unsigned year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Reads the zone again when TZ has changed since the last call, and only
// then: tzset stats the zone file every time, and Windows keeps the zone in
// memory too.
void FollowTimeZone() {
    static std::mutex lock;
    static bool known = false;
    static bool set = false;
    static std::string last;
    const std::lock_guard<std::mutex> held(lock);
    const char* tz = std::getenv("TZ");
    if (known && set == (tz != nullptr) && (tz == nullptr || last == tz)) {
        return;
    }
    ::tzset();
    known = true;
    set = tz != nullptr;
    last = tz != nullptr ? tz : "";
}

// The current offset of local time from UTC, in seconds east.
long CurrentUtcOffset() {
    FollowTimeZone();
    const time_t now = ::time(nullptr);
    struct tm local {};
    if (::localtime_r(&now, &local) == nullptr) {
        return 0;
    }
    return local.tm_gmtoff;
}

void Invalidate(std::tm* t) {
    t->tm_sec = t->tm_min = t->tm_hour = t->tm_mday = t->tm_mon = t->tm_year = -1;
    t->tm_wday = t->tm_yday = t->tm_isdst = -1;
}

// UTF-16 to the C library's wide characters; an unpaired surrogate stays as it is.
void AppendUtf16(std::wstring& out, const WCHAR*& p) {
    const char32_t high = *p;
    if (emulated::IsHighSurrogate(high) && emulated::IsLowSurrogate(p[1])) {
        const char32_t low = *++p;
        out.push_back(static_cast<wchar_t>(emulated::CombineSurrogates(high, low)));
    } else {
        out.push_back(static_cast<wchar_t>(high));
    }
}

void AppendEscaped(std::wstring& out, const char* text) {
    for (; *text != 0; ++text) {
        if (*text == '%') {
            out.push_back(L'%');
        }
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*text)));
    }
}

// The Windows format in the C library's terms. The Windows "C" locale writes
// dates as 03/07/21 and long dates as Sunday, March 07, 2021; "#" drops
// leading zeros of numbers, selects the long date of c and x and does nothing
// elsewhere; z and Z both name the zone.
std::wstring Translate(const WCHAR* format, const std::tm& t) {
    std::wstring out;
    for (const WCHAR* p = format; *p != 0; ++p) {
        if (*p != u'%') {
            AppendUtf16(out, p);
            continue;
        }
        ++p;
        const bool alternate = *p == u'#';
        if (alternate) {
            ++p;
        }
        const wchar_t c = static_cast<wchar_t>(*p);
        switch (c) {
            case L'c':
                out += alternate ? L"%A, %B %d, %Y %H:%M:%S" : L"%m/%d/%y %H:%M:%S";
                break;
            case L'x':
                out += alternate ? L"%A, %B %d, %Y" : L"%m/%d/%y";
                break;
            case L'X':
                out += L"%H:%M:%S";
                break;
            case L'z':
            case L'Z':
                FollowTimeZone();
                AppendEscaped(out, ::tzname[t.tm_isdst != 0 ? 1 : 0]);
                break;
            case L'd':
            case L'H':
            case L'I':
            case L'j':
            case L'm':
            case L'M':
            case L'S':
            case L'U':
            case L'W':
            case L'y':
            case L'Y':
                out += alternate ? L"%-" : L"%";
                out.push_back(c);
                break;
            default:  // a A b B p w %
                out.push_back(L'%');
                out.push_back(c);
                break;
        }
    }
    return out;
}

locale_t CLocale() {
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

void GetSystemTimeAsFileTime(FILETIME* lpSystemTimeAsFileTime) {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    const auto sinceEpoch =
        std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
    *lpSystemTimeAsFileTime =
        FromTicks(kPosixEpochTicks + static_cast<std::uint64_t>(sinceEpoch.count()));
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime) {
    if (lpFileTime == nullptr || lpSystemTime == nullptr || Ticks(*lpFileTime) >> 63 != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::uint64_t ticks = Ticks(*lpFileTime);
    std::uint64_t days = ticks / kTicksPerDay;
    const std::uint64_t inDay = ticks % kTicksPerDay;
    const unsigned weekday = static_cast<unsigned>((days + 1) % 7);  // 1601-01-01 was a Monday

    // 1601 begins a 400-year cycle of the Gregorian calendar.
    const std::uint64_t cycles = days / 146097;
    days %= 146097;
    std::uint64_t centuries = days / 36524;
    if (centuries == 4) {
        centuries = 3;  // the last day of a cycle's leap year 400
    }
    days -= centuries * 36524;
    const std::uint64_t olympiads = days / 1461;
    days %= 1461;
    std::uint64_t years = days / 365;
    if (years == 4) {
        years = 3;  // the last day of a leap year
    }
    days -= years * 365;
    const unsigned year =
        static_cast<unsigned>(1601 + cycles * 400 + centuries * 100 + olympiads * 4 + years);

    static const unsigned kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    unsigned month = 0;
    unsigned dayOfYear = static_cast<unsigned>(days);
    for (;; ++month) {
        const unsigned length = kMonthDays[month] + (month == 1 && IsLeap(year) ? 1 : 0);
        if (dayOfYear < length) {
            break;
        }
        dayOfYear -= length;
    }
    lpSystemTime->wYear = static_cast<WORD>(year);
    lpSystemTime->wMonth = static_cast<WORD>(month + 1);
    lpSystemTime->wDayOfWeek = static_cast<WORD>(weekday);
    lpSystemTime->wDay = static_cast<WORD>(dayOfYear + 1);
    lpSystemTime->wHour = static_cast<WORD>(inDay / (kTicksPerSecond * 3600));
    lpSystemTime->wMinute = static_cast<WORD>(inDay / (kTicksPerSecond * 60) % 60);
    lpSystemTime->wSecond = static_cast<WORD>(inDay / kTicksPerSecond % 60);
    lpSystemTime->wMilliseconds = static_cast<WORD>(inDay / 10000 % 1000);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, FILETIME* lpLocalFileTime) {
    const DWORD error = g_localFileTimeError.load();
    if (lpFileTime == nullptr || lpLocalFileTime == nullptr || error != 0) {
        SetLastError(error != 0 ? error : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // No range check: the bias is added modulo 2^64, as the system does.
    const std::int64_t bias =
        static_cast<std::int64_t>(CurrentUtcOffset()) * static_cast<std::int64_t>(kTicksPerSecond);
    *lpLocalFileTime = FromTicks(Ticks(*lpFileTime) + static_cast<std::uint64_t>(bias));
    return TRUE;
}

int _localtime64_s(std::tm* tmDest, const std::int64_t* sourceTime) {
    if (tmDest == nullptr) {
        *_errno() = kEINVAL;
        return kEINVAL;
    }
    if (sourceTime == nullptr || *sourceTime < 0 || *sourceTime > kLastLocalTime) {
        Invalidate(tmDest);
        *_errno() = kEINVAL;
        return kEINVAL;
    }
    FollowTimeZone();
    const time_t time = static_cast<time_t>(*sourceTime);
    struct tm local {};
    if (::localtime_r(&time, &local) == nullptr) {
        Invalidate(tmDest);
        *_errno() = kEINVAL;
        return kEINVAL;
    }
    *tmDest = local;
    return 0;
}

std::size_t wcsftime(WCHAR* strDest, std::size_t maxsize, const WCHAR* format,
                     const std::tm* timeptr) {
    if (strDest == nullptr || maxsize == 0) {
        *_errno() = kEINVAL;
        return 0;
    }
    strDest[0] = 0;
    if (format == nullptr || timeptr == nullptr || !detail::TimeFormatAccepted(format, *timeptr)) {
        *_errno() = kEINVAL;
        return 0;
    }
    const std::wstring hostFormat = Translate(format, *timeptr);
    // A text that fits in UTF-16 fits in as many UTF-32 characters. The
    // runtime's usual buffer of 512 needs no storage.
    wchar_t small[512];
    std::vector<wchar_t> large(maxsize > std::size(small) ? maxsize : 0);
    wchar_t* const host = large.empty() ? small : large.data();
    const std::size_t length = ::wcsftime_l(host, large.empty() ? std::size(small) : maxsize,
                                            hostFormat.c_str(), timeptr, CLocale());
    std::size_t written = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char32_t c = static_cast<char32_t>(host[i]);
        const std::size_t units = c >= 0x10000 ? 2 : 1;
        if (written + units >= maxsize) {
            strDest[0] = 0;
            return 0;
        }
        if (units == 2) {
            strDest[written++] = emulated::HighSurrogate(c);
            strDest[written++] = emulated::LowSurrogate(c);
        } else {
            strDest[written++] = static_cast<WCHAR>(c);
        }
    }
    strDest[written] = 0;
    return written;
}

namespace emulated {

void FailFileTimeToLocalFileTime(std::uint32_t error) {
    g_localFileTimeError.store(error);
}

}  // namespace emulated

}  // namespace qv::platform
