// Run with TZ=EST5 (UTC - 5 h all year); DaylightSavingTime runs again with
// TZ=EST5EDT.
#include "qv/zel/osdep/AbsTimeToString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <iterator>
#include <utility>

#include "support/ErrorSite.h"
#include "qv/zel/Exceptions.h"
#include "qv/zel/osdep/GetSystemDateFormat.h"
#include "qv/zel/osdep/GetSystemTimeFormat.h"
#include "qv/zel/osdep/LocalePictureToFormat.h"
#include "support/StringText.h"

namespace qv::zel::osdep {
namespace {

using exception::InvalidArgument;
using exception::OutOfRange;
using Zone = TimeZoneMode;
using Order = PartOrder;
using Separator = DecimalSeparatorMode;

// The source name expected in each exception; EXPECT_THROWS_AT compares it together with the line.
constexpr const char* kSource = "qv/zel/osdep/AbsTimeToString";

using qv::test::Text;

// Days from 1970-01-01 to a date of the Gregorian calendar.
std::int64_t DaysSince1970(std::int64_t y, unsigned m, unsigned d) {
    // Counts years from March, so that a leap day is the last day of its year. January and
    // February therefore belong to the year before.
    y -= m <= 2;
    // Division cuts towards zero, so negative years are first moved down by 399 to round towards
    // the earlier block: year -1 falls into block -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // The months from March on repeat a pattern of 153 days in five months, which (153 * n + 2) /
    // 5 turns into the days before month n. April has n = 1 and gives 155 / 5 = 31, the length of
    // March.
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 days make 400 years, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 2021-03-07 the block is 5, the year in it 21 and the day in the year 6, so doe is 7665 + 5 -
    // 0 + 6 = 7676 and the result 730485 + 7676 - 719468 = 18693.
    return era * 146097 + doe - 719468;
}

// Takes the time of day as UTC and leaves the fraction apart from the whole seconds, so that it
// does not lose digits to them.
AbsTime Utc(std::int64_t year, unsigned month, unsigned day, unsigned hour, unsigned minute,
            unsigned second, double fraction = 0) {
    const std::int64_t posix =
        DaysSince1970(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    // 2082844800 seconds are 24107 days, the distance from 1904-01-01 to 1970-01-01: the seconds
    // of an AbsTime count from 1904. The whole number is small enough for a double to hold
    // exactly.
    return AbsTime::FromSeconds(static_cast<double>(posix + 2082844800LL), fraction);
}

// A null date or time format stands for the system's own format, while an empty one leaves that
// part out. Many tests rely on this difference to look at one part alone.
std::u16string Print(AbsTime t, const char16_t* date, const char16_t* time, std::uint32_t digits,
                     std::int32_t zone, Order order = Order::DateFirst,
                     const char16_t* suffix = nullptr, std::int32_t separator = Separator::Point) {
    return Text(AbsTimeToString(t, date, time, digits, zone, order, suffix, separator));
}

// 2021-03-07 16:05:09.123 UTC, 11:05:09.123 local.
const AbsTime kSample = Utc(2021, 3, 7, 16, 5, 9, 0.123);

// The expected texts are those of a US English user locale; the tests below that pass null formats
// build on the same two formats.
TEST(SystemFormats, FromTheUserDefaultLocale) {
    EXPECT_EQ(Text(GetSystemDateFormat()), u"%#m/%#d/%Y");
    EXPECT_EQ(Text(GetSystemTimeFormat()), u"%#I:%M:%S %p");
}

TEST(LocalePictureToFormat, PictureLettersAndLiterals) {
    // A run of one letter is taken as a whole, so its length picks the conversion, and a length
    // without an entry adds nothing. The eight overlong runs in one picture therefore leave just
    // the seven spaces between them. Quotes mark literal text and are dropped, and an unclosed
    // quote reaches to the end. A literal percent sign is doubled, because the result is itself
    // used as a format.
    const std::pair<const char*, const char16_t*> cases[] = {
        {"M/d/yyyy", u"%#m/%#d/%Y"},
        {"h:mm:ss tt", u"%#I:%M:%S %p"},
        {"HH:mm:ss", u"%H:%M:%S"},
        {"dddd, MMMM dd, yyyy", u"%A, %B %d, %Y"},
        {"ddd MMM yy H:m:s t", u"%a %b %y %#H:%#M:%#S %p"},
        {"yyy", u""},  // runs without an entry add nothing
        {"ddddd MMMMM yyyyy hhh HHH mmm sss ttt", u"       "},
        {"'Day' d", u"Day %#d"},
        {"dd''MM", u"%d%m"},
        {"H 'h' mm 'min'", u"%#H h %M min"},
        {"'d''M'", u"dM"},
        {"'unclosed d", u"unclosed d"},
        {"gg yyyy", u" %Y"},  // era
        {"d.M.", u"%#d.%#m."},
        // A percent sign is literal text, and prints as itself.
        {"d'%'M", u"%#d%%%#m"},
        {"yyyy%MM", u"%Y%%%m"},
        // Other bytes come from the ANSI code page.
        {"d\xE9M \x80", u"%#d\u00E9%#m \u20AC"},
    };
    for (const auto& c : cases) {
        // The length includes the closing null character, as GetLocaleInfoA counts it.
        const int length = static_cast<int>(std::string(c.first).size()) + 1;
        EXPECT_EQ(Text(LocalePictureToFormat(c.first, length)), c.second) << c.first;
    }
    // Only the length GetLocaleInfoA reported is read.
    EXPECT_EQ(Text(LocalePictureToFormat("M/d/yyyy'tail'", 9)), u"%#m/%#d/%Y");
}

TEST(AbsTimeToString, EventLogFormInEveryZone) {
    // Local and SystemLocal must agree at 16:05 UTC less five hours, 11:05 AM, while Universal
    // shows 4:05 PM.
    EXPECT_EQ(Print(kSample, nullptr, nullptr, 3, Zone::Local, Order::DateFirst, nullptr,
                    Separator::FromLocale),
              u"3/7/2021 11:05:09.123 AM");
    EXPECT_EQ(Print(kSample, nullptr, nullptr, 3, Zone::SystemLocal, Order::DateFirst, nullptr,
                    Separator::FromLocale),
              u"3/7/2021 11:05:09.123 AM");
    EXPECT_EQ(Print(kSample, nullptr, nullptr, 3, Zone::Universal, Order::DateFirst, nullptr,
                    Separator::FromLocale),
              u"3/7/2021 4:05:09.123 PM");
    EXPECT_EQ(Print(kSample, nullptr, nullptr, 0, Zone::Local), u"3/7/2021 11:05:09 AM");
    // Any other zone counts as Local, any other separator as the locale's.
    for (const std::int32_t other : {7, -1}) {
        // Uses the bool form of the order, where false puts the date first; the zone and the
        // separator are out of range at the same time.
        EXPECT_EQ(Text(AbsTimeToString(kSample, u"", u"%H:%M:%S", 3, other, false, nullptr, other)),
                  u"11:05:09.123");
    }
    // 05:00 UTC is midnight in this zone. The twelve-hour clock must show it as 12 AM, not 0, and
    // noon in the next check as 12 PM.
    EXPECT_EQ(Print(Utc(2021, 3, 7, 5, 0, 0), nullptr, nullptr, 0, Zone::Local),
              u"3/7/2021 12:00:00 AM");
    EXPECT_EQ(Print(Utc(2021, 3, 7, 17, 0, 0), nullptr, nullptr, 0, Zone::Local),
              u"3/7/2021 12:00:00 PM");
}

TEST(AbsTimeToString, FractionDigitsAndTheirCarry) {
    struct Case {
        AbsTime time;
        const char16_t* format;
        std::uint32_t digits;
        Zone zone;
        const char16_t* expected;
    };
    // The fraction is rounded to the digits asked for, and a full second is carried: .9996 with
    // three digits is 1.000, so 09 becomes 10.000, while .9994 stays 09.999. The last three rows
    // set the fraction directly as a 64-bit number. 2^64 - 1024 lies halfway between two doubles
    // and rounds up to 2^64, a whole second, while 2^64 - 4096 is held exactly and carries only
    // when it is rounded to one digit.
    const Case cases[] = {
        {Utc(2021, 3, 7, 16, 5, 9, 0.9996), u"%H:%M:%S", 3, Zone::Local, u"11:05:10.000"},
        {Utc(2021, 3, 7, 16, 5, 9, 0.9994), u"%H:%M:%S", 3, Zone::Local, u"11:05:09.999"},
        {kSample, u"%H:%M:%S", 1, Zone::Local, u"11:05:09.1"},
        {kSample, u"%H:%M:%S", 6, Zone::Local, u"11:05:09.123000"},
        {Utc(2021, 3, 7, 16, 5, 9, 0.0004), u"%S", 3, Zone::Local, u"09.000"},
        // No fraction: Local rounds to the second, a tie to the even one ...
        {Utc(2021, 1, 1, 17, 0, 0, 0.5), u"%H:%M:%S", 0, Zone::Local, u"12:00:00"},
        {Utc(2021, 1, 1, 17, 0, 1, 0.5), u"%H:%M:%S", 0, Zone::Local, u"12:00:02"},
        // ... the system's conversions drop the milliseconds.
        {Utc(2021, 1, 1, 17, 0, 1, 0.9), u"%H:%M:%S", 0, Zone::Universal, u"17:00:01"},
        // A carried second shows without a seconds conversion, and across days.
        {Utc(2021, 1, 1, 17, 59, 59, 0.9996), u"%H:%M", 3, Zone::Local, u"13:00"},
        {Utc(2021, 12, 31, 23, 59, 59, 0.9996), u"%Y-%m-%d %H:%M:%S", 3, Zone::Universal,
         u"2022-01-01 00:00:00.000"},
        // Within 50 ns of the next second the carry is that second, once.
        {Utc(2021, 3, 7, 16, 5, 9, 0.99999996), u"%H:%M:%S", 6, Zone::Universal,
         u"16:05:10.000000"},
        {Utc(2021, 3, 7, 16, 5, 9, 0.99999996), u"%H:%M:%S", 6, Zone::SystemLocal,
         u"11:05:10.000000"},
        // A fraction too close to a whole second for a double carries too.
        {{~std::uint64_t{0}, kSample.seconds}, u"%H:%M:%S", 3, Zone::Universal, u"16:05:10.000"},
        {{~std::uint64_t{0} - 1023, kSample.seconds}, u"%H:%M:%S", 3, Zone::Local, u"11:05:10.000"},
        {{~std::uint64_t{0} - 4095, kSample.seconds},
         u"%H:%M:%S",
         1,
         Zone::SystemLocal,
         u"11:05:10.0"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // The empty date format leaves only the time in the text. The date of the carry across New
        // Year stands in the time format for that reason.
        EXPECT_EQ(Print(c.time, u"", c.format, c.digits, c.zone), c.expected) << "case " << i;
    }
}

TEST(AbsTimeToString, FractionFollowsEverySecondsConversion) {
    // The fraction is put behind each "%S" or "%#S" found in the format, without regard to an
    // escaped percent sign before it. That is why "%%S" prints "%S.123". An S without a percent
    // sign, and "#S", get nothing.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"%S|%S", u"09.123|09.123"},
        {u"%#S", u"9.123"},
        {u"%%S", u"%S.123"},  // an escaped percent sign followed by S too
        {u"S %M", u"S 05"},
        {u"#S", u"#S"},
        {u"%H", u"11"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Print(kSample, u"", cases[i].first, 3, Zone::Local), cases[i].second)
            << "case " << i;
    }
}

TEST(AbsTimeToString, PartsSuffixAndOrder) {
    // No space is left where a part is missing: it stands only between two parts that are both
    // there.
    EXPECT_EQ(Print(kSample, u"", u"%H", 0, Zone::Local), u"11");
    // Three digits are asked for, but without a seconds conversion there is nothing to hang them
    // on.
    EXPECT_EQ(Print(kSample, u"%Y", u"", 3, Zone::Local), u"2021");
    EXPECT_EQ(Print(kSample, u"", u"", 3, Zone::Local), u"");
    // The bool form of the order, where true puts the time first.
    EXPECT_EQ(Text(AbsTimeToString(kSample, u"%Y", u"%H", 0, Local, true, nullptr, Point)),
              u"11 2021");
    EXPECT_EQ(Print(kSample, u"%Y", u"", 0, Zone::Local, Order::TimeFirst), u"2021");
    // The suffix is a format of its own, set after the time with a space between them.
    EXPECT_EQ(Print(kSample, u"%Y", u"%H:%M:%S", 2, Zone::Local, Order::DateFirst, u"%p"),
              u"2021 11:05:09.12 AM");
    // A seconds conversion in the suffix gets the fraction as well.
    EXPECT_EQ(Print(kSample, u"", u"%H:%M:%S", 2, Zone::Local, Order::DateFirst, u"(%S)"),
              u"11:05:09.12 (09.12)");
    // An empty suffix behaves like none: no space is left at the end.
    EXPECT_EQ(Print(kSample, u"", u"%H", 0, Zone::Local, Order::DateFirst, u""), u"11");
    // The suffix belongs to the time, so without a time part it is left out, even though the date
    // is printed.
    EXPECT_EQ(Print(kSample, u"%Y", u"", 0, Zone::Local, Order::DateFirst, u"%p"), u"2021");
}

TEST(AbsTimeToString, DecimalSeparators) {
    EXPECT_EQ(
        Print(kSample, u"", u"%S", 3, Zone::Local, Order::DateFirst, nullptr, Separator::Point),
        u"09.123");
    EXPECT_EQ(
        Print(kSample, u"", u"%S", 3, Zone::Local, Order::DateFirst, nullptr, Separator::Comma),
        u"09,123");
    // The locale of the run uses a point, so this gives the same text as Separator::Point.
    EXPECT_EQ(Print(kSample, u"", u"%S", 3, Zone::Local, Order::DateFirst, nullptr,
                    Separator::FromLocale),
              u"09.123");
}

TEST(AbsTimeToString, NoTimeAndTheDigitLimit) {
    for (std::uint32_t digits = 0; digits <= 6; ++digits) {
        // AbsTimeMin stands for no time and gives empty text with each permitted number of digits,
        // 0 to 6.
        EXPECT_EQ(Print(AbsTimeMin, nullptr, nullptr, digits, Zone::Local), u"");
    }
    // The number of digits is checked before the time is looked at, so 7 throws even where the
    // text would have been empty.
    EXPECT_THROWS_AT(InvalidArgument, Print(AbsTimeMin, nullptr, nullptr, 7, Zone::Local), kSource,
                     558);
    // The limit also holds when no seconds are printed, and for a value that would be -1 if taken
    // as signed.
    EXPECT_THROWS_AT(InvalidArgument, Print(kSample, u"", u"%H", 0xFFFFFFFF, Zone::Universal),
                     kSource, 558);
}

TEST(AbsTimeToString, TimesOutsideTheCalendar) {
    // File times count steps of 100 ns from the start of 1601, so -1 is the last step before it.
    const AbsTime before1601 = AbsTime::FromFileTime(-1);
    const AbsTime justAfter1601 = AbsTime::FromFileTime(3600LL * 10000000);  // 01:00 UTC
    // The first instant of the year 10000 in UTC, one step past the last time that has a
    // four-digit year.
    const AbsTime year10000 = AbsTime::FromFileTime(2650467744000000000LL);
    for (const Zone zone : {Zone::Universal, Zone::SystemLocal, Zone::Local}) {
        EXPECT_THROWS_AT(OutOfRange, Print(before1601, u"%Y", u"", 0, zone), kSource, 240);
    }
    // One step of the fraction above the smallest time: no longer the value that means no time, so
    // it must be refused as too early and not printed as empty text.
    const AbsTime afterMin{1, std::numeric_limits<std::int64_t>::min()};
    EXPECT_THROWS_AT(OutOfRange, Print(afterMin, u"%Y", u"", 0, Zone::Universal), kSource, 240);
    // Five hours west of UTC the first hour of 1601 is still in 1600.
    EXPECT_EQ(Print(justAfter1601, u"%Y", u"", 0, Zone::Universal), u"1601");
    EXPECT_THROWS_AT(OutOfRange, Print(justAfter1601, u"%Y", u"", 0, Zone::SystemLocal), kSource,
                     240);
    EXPECT_THROWS_AT(OutOfRange, Print(year10000, u"%Y", u"", 0, Zone::Universal), kSource, 245);
    EXPECT_THROWS_AT(OutOfRange, Print(AbsTimeMax, u"%Y", u"", 0, Zone::Universal), kSource, 245);
    // The other end of the same rule: five hours west, this instant still belongs to 9999 and
    // prints.
    EXPECT_EQ(Print(year10000, nullptr, nullptr, 0, Zone::SystemLocal), u"12/31/9999 7:00:00 PM");
    EXPECT_EQ(Print(year10000, nullptr, nullptr, 0, Zone::Local), u"12/31/9999 7:00:00 PM");
    // Five hours later, at 36000000000 steps to the hour, local time reaches the year 10000 too
    // and is refused.
    EXPECT_THROWS_AT(OutOfRange,
                     Print(AbsTime::FromFileTime(2650467744000000000LL + 5 * 36000000000LL), u"%Y",
                           u"", 0, Zone::SystemLocal),
                     kSource, 245);
}

TEST(AbsTimeToString, LocalFallsBackToTheSystemOutsideTheRuntimeRange) {
    // The runtime rounds to the nearest second; the system's conversion, which
    // takes over before 1970, drops the part of a second.
    EXPECT_EQ(Print(Utc(1970, 1, 1, 0, 0, 1, 0.5), u"", u"%H:%M:%S", 0, Zone::Local), u"19:00:02");
    // The half second is dropped here and not rounded: 57.5 shows as 57, where rounding to even
    // would give 58.
    EXPECT_EQ(Print(Utc(1969, 12, 31, 23, 59, 57, 0.5), u"", u"%H:%M:%S", 0, Zone::Local),
              u"18:59:57");
    // With digits asked for, the fraction is printed and not dropped, on this side of 1970 as
    // well.
    EXPECT_EQ(Print(Utc(1969, 12, 31, 23, 59, 58, 0.5), u"", u"%H:%M:%S", 3, Zone::Local),
              u"18:59:58.500");
    // Within the last second before 1970 the digits count up from the second
    // before, in every zone, as they do after 1970.
    const AbsTime lastSecond = Utc(1969, 12, 31, 23, 59, 59, 0.75);
    EXPECT_EQ(Print(lastSecond, u"%Y-%m-%d", u"%H:%M:%S", 3, Zone::Local),
              u"1969-12-31 18:59:59.750");
    EXPECT_EQ(Print(lastSecond, u"%Y-%m-%d", u"%H:%M:%S", 3, Zone::Universal),
              u"1969-12-31 23:59:59.750");
    EXPECT_EQ(Print(Utc(1776, 7, 4, 17, 0, 0), u"%Y-%m-%d", u"%H:%M", 0, Zone::Local),
              u"1776-07-04 12:00");
    // The runtime's range ends with the year 3000, so this time goes through the system's
    // conversion too.
    EXPECT_EQ(Print(Utc(3001, 1, 1, 12, 0, 0), u"%Y-%m-%d", u"%H:%M", 0, Zone::Local),
              u"3001-01-01 07:00");
}

TEST(AbsTimeToString, TheTextMustFitTheBuffer) {
    // The buffer holds 512 characters with the closing null, so 511 are the longest text. One more
    // gives empty text, not a shortened one.
    const std::u16string fits(511, u'a');
    const std::u16string tooLong(512, u'a');
    EXPECT_EQ(Print(kSample, fits.c_str(), u"", 0, Zone::Universal), fits);
    EXPECT_EQ(Print(kSample, tooLong.c_str(), u"", 0, Zone::Universal), u"");
    // A format longer than the text it gives.
    std::u16string percents;
    for (int i = 0; i < 300; ++i) {
        percents += u"%%";
    }
    // The format has over 600 characters but its text only about half as many. The limit must
    // therefore not be applied to the format.
    EXPECT_EQ(Print(kSample, percents.c_str(), u"%S", 2, Zone::Universal),
              std::u16string(300, u'%') + Print(kSample, u"", u" %S", 2, Zone::Universal));
    // The opposite case: a short format whose conversions each grow into a long date and time, so
    // that the text no longer fits.
    EXPECT_EQ(Print(kSample, u"%#c%#c%#c%#c%#c%#c%#c%#c%#c%#c%#c%#c%#c%#c%#c%#c%#c", u"", 0,
                    Zone::Universal),
              u"");
}

TEST(AbsTimeToString, FormatsTheRuntimeRejectsGiveNoText) {
    // One unknown conversion empties the whole result, including the date part, which is valid.
    EXPECT_EQ(Print(kSample, u"%Y", u"%H %Q", 0, Zone::Universal), u"");
    EXPECT_EQ(Print(kSample, u"%e", u"", 0, Zone::Universal), u"");
    // A percent sign at the end with no letter after it is rejected as well.
    EXPECT_EQ(Print(kSample, u"%Y%", u"", 0, Zone::Universal), u"");
    // Two-digit years begin with 1900.
    const AbsTime t1850 = Utc(1850, 6, 1, 12, 0, 0);
    EXPECT_EQ(Print(t1850, u"%y", u"", 0, Zone::Universal), u"");
    // The same time prints with the system's formats, since those use the four-digit %Y; only %y
    // is refused for 1850.
    EXPECT_EQ(Print(t1850, nullptr, nullptr, 0, Zone::Universal), u"6/1/1850 12:00:00 PM");
}

// The program runs in a zone without daylight saving time (TZ=EST5) and again
// in one with it (TZ=EST5EDT): the same instants, across the hour skipped in
// spring and the one repeated in autumn, in the zone the run has.
TEST(DaylightSavingTime, LocalTimeFollowsTheZonesRules) {
    const char* zone = std::getenv("TZ");
    // A std::string must not be made from a null pointer, so a missing TZ becomes an empty name,
    // which the next check reports.
    const std::string name = zone == nullptr ? "" : zone;
    ASSERT_TRUE(name == "EST5" || name == "EST5EDT") << "runs with TZ=EST5 or TZ=EST5EDT";
    const bool daylight = name == "EST5EDT";
    struct Case {
        AbsTime time;
        const char16_t* standard;
        const char16_t* withDaylight;
    };
    // The rows come in pairs around each change. In spring 07:00 UTC is 02:00 in standard time but
    // 03:00 with daylight saving, one second after 01:59:59. In autumn 05:59:59 UTC is already
    // 01:59:59 with daylight saving, and one second later the clock shows 01:00:00 again, the same
    // as in standard time.
    const Case cases[] = {
        {Utc(2021, 1, 15, 17, 0, 0), u"2021-01-15 12:00:00", u"2021-01-15 12:00:00"},
        {Utc(2021, 7, 1, 16, 0, 0), u"2021-07-01 11:00:00", u"2021-07-01 12:00:00"},
        {Utc(2021, 3, 14, 6, 59, 59), u"2021-03-14 01:59:59", u"2021-03-14 01:59:59"},
        {Utc(2021, 3, 14, 7, 0, 0), u"2021-03-14 02:00:00", u"2021-03-14 03:00:00"},
        {Utc(2021, 11, 7, 5, 59, 59), u"2021-11-07 00:59:59", u"2021-11-07 01:59:59"},
        {Utc(2021, 11, 7, 6, 0, 0), u"2021-11-07 01:00:00", u"2021-11-07 01:00:00"},
    };
    for (const Case& c : cases) {
        // The index of the row in the table. This works because c is a reference into the array; a
        // copy would have an address of its own.
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(Print(c.time, u"%Y-%m-%d", u"%H:%M:%S", 0, Zone::Local),
                  daylight ? c.withDaylight : c.standard);
    }
}

}  // namespace
}  // namespace qv::zel::osdep
