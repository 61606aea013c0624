// Run with TZ=EST5: local time is UTC - 5 h all year.
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/CRuntime.h"
#include "platform/Error.h"
#include "platform/Locale.h"

namespace qv::platform {
namespace {

// Ticks are 100 ns, so five hours west of UTC come to -180,000,000,000. The LL suffix makes the
// product 64-bit; it would not fit a 32-bit int.
constexpr std::int64_t kEstBias = -5LL * 3600 * 10000000;

// The first cast keeps the lower 32 bits and the shift brings down the upper ones:
// 0x8000000000000000 becomes low 0, high 0x80000000. Ticks() is the inverse.
FILETIME Ft(std::uint64_t ticks) {
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
std::uint64_t Ticks(const FILETIME& ft) {
    return (std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
}

// SYSTEMTIME puts the day of the week between month and day, so {2021, 3, 0, 7, ...} reads as
// Sunday, 7 March 2021.
struct SystemTimeCase {
    std::uint64_t ticks;
    SYSTEMTIME expected;
};

// Tick 0 is the start of 1601. The 1900 case is 109266 days later: 109207 up to 1 January 1900,
// then 31 + 28, which gives 1 March only if February has no 29th. 109266 mod 7 is 3, and three
// days after Monday is Thursday, 4. The 2021 case ends in 1239999 ticks past the second, or
// 123.9999 ms, and must give 123.
TEST(FileTimeToSystemTime, CalendarFieldsAcrossTheRange) {
    const SystemTimeCase cases[] = {
        {0, {1601, 1, 1, 1, 0, 0, 0, 0}},                              // a Monday
        {94405824000000000ULL, {1900, 3, 4, 1, 0, 0, 0, 0}},           // 1900 not a leap year
        {125962992000000000ULL, {2000, 2, 2, 29, 12, 0, 0, 0}},        // 2000 one
        {132596067091239999ULL, {2021, 3, 0, 7, 16, 5, 9, 123}},       // ms cut, not rounded
        {2650467743999999999ULL, {9999, 12, 5, 31, 23, 59, 59, 999}},  //
        {0x7FFFFFFFFFFFFFFFULL, {30828, 9, 4, 14, 2, 48, 5, 477}},     // the last one
    };
    for (const SystemTimeCase& c : cases) {
        const FILETIME ft = Ft(c.ticks);
        SYSTEMTIME st{};
        // ASSERT stops the test here, since after a failed call the zeroed st would only add
        // misleading field mismatches.
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st)) << c.ticks;
        const SYSTEMTIME& e = c.expected;
        EXPECT_EQ(st.wYear, e.wYear) << c.ticks;
        EXPECT_EQ(st.wMonth, e.wMonth) << c.ticks;
        EXPECT_EQ(st.wDayOfWeek, e.wDayOfWeek) << c.ticks;
        EXPECT_EQ(st.wDay, e.wDay) << c.ticks;
        EXPECT_EQ(st.wHour, e.wHour) << c.ticks;
        EXPECT_EQ(st.wMinute, e.wMinute) << c.ticks;
        EXPECT_EQ(st.wSecond, e.wSecond) << c.ticks;
        EXPECT_EQ(st.wMilliseconds, e.wMilliseconds) << c.ticks;
    }
}

// The top bit decides: 0x7FFFFFFFFFFFFFFF still converts in the test above, and one tick more is
// refused.
TEST(FileTimeToSystemTime, FailsFromTwoToTheSixtyThird) {
    for (const std::uint64_t ticks : {0x8000000000000000ULL, 0xFFFFFFFFFFFFFFFFULL}) {
        const FILETIME ft = Ft(ticks);
        SYSTEMTIME st{};
        // Clearing the last error first ensures that the code read below was set by this call.
        SetLastError(0);
        EXPECT_FALSE(FileTimeToSystemTime(&ft, &st)) << ticks;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

// The sum is taken in unsigned 64-bit arithmetic. 132596067091230000 becomes 132595887091230000,
// while 0 wraps to 2^64 - 180000000000. The call must succeed there too, although
// FileTimeToSystemTime refuses values of that size.
TEST(FileTimeToLocalFileTime, AddsTheBiasModuloTwoToTheSixtyFour) {
    for (const std::uint64_t ticks : {132596067091230000ULL, 0ULL}) {
        const FILETIME ft = Ft(ticks);
        FILETIME local{};
        ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local));
        EXPECT_EQ(Ticks(local), ticks + static_cast<std::uint64_t>(kEstBias)) << ticks;
    }
}

// The clock is read before and after the call and the result must lie between the two. Comparing
// with a single reading would fail whenever a second ends in between.
TEST(GetSystemTimeAsFileTime, FollowsTheSystemClock) {
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr));
    // Dividing by 10^7 drops the fraction, as std::time does. From 1601 to 1970 there are 134774
    // days of 86400 s, which is the 11644473600 subtracted.
    const std::int64_t seconds =
        static_cast<std::int64_t>(Ticks(ft) / 10000000) - 11644473600LL;  // since 1970
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
}

TEST(LocalTime64, ConvertsInTheProcessZone) {
    struct Case {
        std::int64_t time;
        int year, mon, mday, hour, min, sec, wday, yday;
    };
    // tm_year counts from 1900, and tm_mon and tm_yday from 0. Time 0 is 19:00 on 31 December 1969
    // in this zone, hence 69, 11, 31 and day 364. 1615133109 is 16:05:09 UTC on 7 March 2021, so
    // 11:05:09 here, on day 31 + 28 + 7 - 1 = 65.
    const Case cases[] = {
        {0, 69, 11, 31, 19, 0, 0, 3, 364},
        {1615133109, 121, 2, 7, 11, 5, 9, 0, 65},
        {32535215999LL, 1100, 11, 31, 18, 59, 59, 3, 364},  // 3000-12-31 23:59:59 UTC
    };
    for (const Case& c : cases) {
        std::tm t{};
        ASSERT_EQ(platform::_localtime64_s(&t, &c.time), 0) << c.time;
        EXPECT_EQ(t.tm_year, c.year) << c.time;
        EXPECT_EQ(t.tm_mon, c.mon) << c.time;
        EXPECT_EQ(t.tm_mday, c.mday) << c.time;
        EXPECT_EQ(t.tm_hour, c.hour) << c.time;
        EXPECT_EQ(t.tm_min, c.min) << c.time;
        EXPECT_EQ(t.tm_sec, c.sec) << c.time;
        EXPECT_EQ(t.tm_wday, c.wday) << c.time;
        EXPECT_EQ(t.tm_yday, c.yday) << c.time;
        // EST5 names no summer time, so the flag stays 0 at any date.
        EXPECT_EQ(t.tm_isdst, 0) << c.time;
    }
}

TEST(LocalTime64, RefusesTimesOutsideItsRange) {
    // Times before 1970 are refused, however near. 32535244800 is 28800 s, or eight hours, past
    // 32535216000, the first second of the year 3001 in UTC, so it lies outside both runtimes'
    // ranges.
    std::vector<std::int64_t> refused = {-1, -86400LL * 365, 32535244800LL};
#ifndef _WIN32
    // Windows' runtime stops at 3000-12-31 23:59:59 UTC; Wine's accepts eight
    // hours more.
    refused.push_back(32535216000LL);
#endif
    for (const std::int64_t time : refused) {
        std::tm t{};
        // A refusal returns the error code and also overwrites the fields with -1. As t starts out
        // zeroed, the -1 values must come from the call.
        EXPECT_EQ(platform::_localtime64_s(&t, &time), 22) << time;  // EINVAL
        EXPECT_EQ(t.tm_year, -1) << time;
        EXPECT_EQ(t.tm_mday, -1) << time;
        EXPECT_EQ(t.tm_isdst, -1) << time;
    }
}

// 2021-03-07 16:05:09, a Sunday.
std::tm SampleFields() {
    std::tm t{};
    t.tm_year = 121;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 16;
    t.tm_min = 5;
    t.tm_sec = 9;
    // Nothing here derives these two from the date, so they must be kept in step with it by hand.
    // The week number conversions need both.
    t.tm_wday = 0;
    t.tm_yday = 65;
    t.tm_isdst = -1;
    return t;
}

// The size counts char16_t units and includes the terminator. A return of 0 becomes an empty
// string, so callers that need the cause must look at errno. The filler z would show up in the
// result if the reported length were too large.
std::u16string Format(const char16_t* format, const std::tm& t, std::size_t size = 512) {
    std::u16string buffer(size, u'z');
    const std::size_t n = platform::wcsftime(&buffer[0], size, format, &t);
    return n == 0 ? std::u16string() : buffer.substr(0, n);
}

TEST(Wcsftime, ConversionsOfTheRuntimeInItsCLocale) {
    const std::tm t = SampleFields();
    // With # the numbers lose their leading zeros and %c and %x take the long form, while %p, %a
    // and %X stay as they are. %U is (65 + 7 - 0) / 7 = 10, counting weeks from Sunday; %W counts
    // from Monday, where Sunday is day 6, so (65 + 7 - 6) / 7 = 9. %% is consumed as a pair, which
    // leaves the S of %%S as plain text.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"%c", u"03/07/21 16:05:09"},
        {u"%#c", u"Sunday, March 07, 2021 16:05:09"},
        {u"%x|%#x", u"03/07/21|Sunday, March 07, 2021"},
        {u"%X|%#X", u"16:05:09|16:05:09"},
        {u"%#d/%#m/%#y %#I %#H %#M %#S %#j %#Y", u"7/3/21 4 16 5 9 66 2021"},
        {u"%d/%m/%y %I %H %M %S %j %Y", u"07/03/21 04 16 05 09 066 2021"},
        {u"%p %#p %a %#a %A %b %B", u"PM PM Sun Sun Sunday Mar March"},
        {u"%U %W %w %#U", u"10 09 0 10"},
        {u"%%S %% %#%", u"%S % %"},
        {u"x\u00e9y", u"x\u00e9y"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Format(cases[i].first, t), cases[i].second) << "case " << i;
    }
    // Hour 0 modulo 12 is 0, which the 12-hour clock has to show as 12.
    std::tm midnight = t;
    midnight.tm_hour = 0;
    EXPECT_EQ(Format(u"%I %#I %p", midnight), u"12 12 AM");
}

TEST(Wcsftime, RejectsWhatTheRuntimeDoesNotKnow) {
    const std::tm t = SampleFields();
    // These are conversions from C99, the E and O modifiers, unknown letters, and formats that end
    // before the conversion letter. abc% shows that text before the bad conversion is not returned
    // either.
    const char16_t* const formats[] = {u"%e", u"%D",  u"%T",  u"%F",   u"%n", u"%E",
                                       u"%Q", u"%Ec", u"%Oy", u"abc%", u"%#", u"%#Q"};
    for (std::size_t i = 0; i < std::size(formats); ++i) {
        *_errno() = 0;
        // Text that does not fit also comes back empty, so errno is what proves the format was
        // refused.
        EXPECT_EQ(Format(formats[i], t), u"") << "case " << i;
        EXPECT_EQ(*_errno(), 22) << "case " << i;
    }
}

TEST(Wcsftime, ChecksOnlyTheFieldsAConversionPrints) {
    struct Case {
        int std::tm::*field;
        int value;
        const char16_t* rejected;
        const char16_t* accepted;
    };
    // Each case spoils one field and pairs a format that reads it with one that does not. %y
    // refuses a tm_year of -1, yet %Y accepts it as 1899. 8100 would be the year 10000, too long
    // for %Y, but %y takes it. Second 60 is refused, so leap seconds cannot be printed.
    const Case cases[] = {
        {&std::tm::tm_sec, 60, u"%S", u"%H%M%d"}, {&std::tm::tm_min, -1, u"%X", u"%S"},
        {&std::tm::tm_hour, 24, u"%p", u"%M"},    {&std::tm::tm_mday, 0, u"%x", u"%m"},
        {&std::tm::tm_mon, 12, u"%b", u"%d"},     {&std::tm::tm_wday, 7, u"%#x", u"%x"},
        {&std::tm::tm_yday, 366, u"%U", u"%w"},   {&std::tm::tm_year, -1, u"%y", u"%Y"},
        {&std::tm::tm_year, 8100, u"%Y", u"%y"},  {&std::tm::tm_year, -1901, u"%Y", u"%H"},
    };
    for (const Case& c : cases) {
        std::tm t = SampleFields();
        t.*c.field = c.value;
        EXPECT_EQ(Format(c.rejected, t), u"") << c.value;
        EXPECT_NE(Format(c.accepted, t), u"") << c.value;
    }
    std::tm early = SampleFields();
    // This is -299, so a negative tm_year is fine for %Y as long as the full year is in range.
    early.tm_year = 1601 - 1900;
    EXPECT_EQ(Format(u"%Y", early), u"1601");
}

TEST(Wcsftime, TextAndTerminatorMustFit) {
    const std::tm t = SampleFields();
    // 511 letters and the terminator fill the default 512 units exactly, just as 2021 and its
    // terminator fill 5.
    EXPECT_EQ(Format(std::u16string(511, u'a').c_str(), t), std::u16string(511, u'a'));
    EXPECT_EQ(Format(u"%Y", t, 5), u"2021");
#ifndef _WIN32
    // Wine's runtime fills the whole buffer and reports its size, leaving no
    // room for the terminator.
    EXPECT_EQ(Format(u"%Y", t, 4), u"");
    EXPECT_EQ(Format(std::u16string(512, u'a').c_str(), t), u"");
#endif
}

TEST(GetLocaleInfoA, PicturesOfTheUserDefaultLocale) {
    const std::pair<LCTYPE, const char*> cases[] = {{LOCALE_SSHORTDATE, "M/d/yyyy"},
                                                    {LOCALE_STIMEFORMAT, "h:mm:ss tt"},
                                                    {LOCALE_SDECIMAL, "."}};
    for (const auto& c : cases) {
        const int length = static_cast<int>(std::string(c.second).size()) + 1;
        // A null buffer with size 0 asks for the length needed, terminator included: 9 for
        // M/d/yyyy. That exact size must then succeed, and one less must fail.
        EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, c.first, nullptr, 0), length);
        char buffer[512] = {};
        EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, c.first, buffer, length), length);
        EXPECT_STREQ(buffer, c.second);
        SetLastError(0);
        EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, c.first, buffer, length - 1), 0);
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    }
}

TEST(GetLocaleInfoA, UnknownItemsAndLocalesFail) {
    char buffer[16];
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, 0x7777, buffer, 16), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoA(0x12345, LOCALE_SDECIMAL, buffer, 16), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    // Null is accepted only together with size 0; with a size given it is a parameter error.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, nullptr, 16), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace qv::platform
