// Linux only: the user's locale settings and system failures, set through the
// emulated platform's hooks. Runs with TZ=EST5.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <string>
#include <utility>

#include "platform/Error.h"
#include "platform/Locale.h"
#include "platform/emulated/Hooks.h"
#include "qv/zel/DLLAllocator.h"
#include "qv/zel/Exceptions.h"
#include "qv/zel/osdep/AbsTimeToString.h"
#include "qv/zel/osdep/GetSystemDateFormat.h"
#include "qv/zel/osdep/GetSystemTimeFormat.h"
#include "qv/zel/osdep/OSException.h"
#include "support/AllocationGuard.h"
#include "support/ErrorSite.h"
#include "support/StringText.h"

namespace qv::zel::osdep {
namespace {

namespace emu = platform::emulated;
using exception::OutOfRange;
using zel::DllString;
using zel::DllWString;
using Zone = TimeZoneMode;
using Order = PartOrder;
using Separator = DecimalSeparatorMode;

// The site that errors raised in AbsTimeToString carry; the tests tell its failures apart by line,
// 260 for the local time and 280 for the decimal separator.
constexpr const char* kSource = "qv/zel/osdep/AbsTimeToString";

// 2021-03-07 16:05:09.123 UTC, 11:05:09.123 local.
const AbsTime kSample = AbsTime::FromSeconds(1615133109.0 + 2082844800.0, 0.123);
// 1969-12-31 23:00:00 UTC: before the runtime's range.
const AbsTime kBefore1970 = AbsTime::FromSeconds(-3600.0 + 2082844800.0, 0);

using qv::test::Text;

// The event log's form.
DllWString EventLogTextOf(AbsTime t) {
    // A null format means the user's own picture, while an empty one, as used in other tests,
    // leaves that part out.
    return AbsTimeToString(t, nullptr, nullptr, 3, Zone::Local, Order::DateFirst, nullptr,
                           Separator::FromLocale);
}

std::u16string EventLogText(AbsTime t) {
    return Text(EventLogTextOf(t));
}

class UserLocaleTest : public test::AllocationGuardTest {
  protected:
    // Puts the locale and time hooks back when the test object goes, so a test may change them
    // freely and the next one starts from the defaults.
    emu::ScopedLocaleAndTimeHooks restore;
};

TEST_F(UserLocaleTest, PicturesAndSeparatorOfTheUser) {
    emu::SetUserLocaleInfo(platform::LOCALE_SSHORTDATE, "dd.MM.yyyy");
    emu::SetUserLocaleInfo(platform::LOCALE_STIMEFORMAT, "HH:mm:ss");
    emu::SetUserLocaleInfo(platform::LOCALE_SDECIMAL, ",");
    EXPECT_EQ(EventLogText(kSample), u"07.03.2021 11:05:09,123");
    // Pictures are bytes in the ANSI code page: E5 must come out as U+00E5. Text in single quotes
    // is copied, and the fraction follows the seconds even when other text comes after them.
    emu::SetUserLocaleInfo(platform::LOCALE_SSHORTDATE, "yyyy'\xE5r' MMMM d");
    emu::SetUserLocaleInfo(platform::LOCALE_STIMEFORMAT, "H 'h' m 'min' s 's' tt");
    EXPECT_EQ(EventLogText(kSample), u"2021\u00E5r March 7 11 h 5 min 9,123 s AM");
}

TEST_F(UserLocaleTest, PercentSignsOfTheLocalePrintAsThemselves) {
    // AbsTimeToString's own formats use percent conversions, so a percent sign from a picture must
    // not be taken for the start of one. Two in a row must stay two.
    const std::pair<const char*, const char16_t*> cases[] = {
        {"d'%'M", u"7%3"},
        {"yyyy%MM%%dd", u"2021%03%%07"},
        {"'%d %Q %'", u"%d %Q %"},  // no conversion, and nothing the runtime rejects
    };
    for (const auto& c : cases) {
        emu::SetUserLocaleInfo(platform::LOCALE_SSHORTDATE, c.first);
        EXPECT_EQ(Text(AbsTimeToString(kSample, nullptr, u"", 0, Zone::Universal, Order::DateFirst,
                                       nullptr, Separator::Point)),
                  c.second)
            << c.first;
    }
    emu::SetUserLocaleInfo(platform::LOCALE_SDECIMAL, "%");
    EXPECT_EQ(Text(AbsTimeToString(kSample, u"", u"%S", 3, Zone::Local, Order::DateFirst, nullptr,
                                   Separator::FromLocale)),
              u"09%123");
    // Inserted into the format unprotected, the %S in this separator would print the seconds a
    // second time.
    emu::SetUserLocaleInfo(platform::LOCALE_SDECIMAL, "%s%S");
    EXPECT_EQ(Text(AbsTimeToString(kSample, u"", u"%S", 3, Zone::Local, Order::DateFirst, nullptr,
                                   Separator::FromLocale)),
              u"09%s%S123");
}

TEST_F(UserLocaleTest, UnreadablePicturesFailAtTheirSites) {
    const std::string tooLong(512, 'd');  // and its terminator: 513 bytes
    emu::SetUserLocaleInfo(platform::LOCALE_SSHORTDATE, tooLong.c_str());
    EXPECT_THROWS_AT(WinError, GetSystemDateFormat(), "qv/zel/osdep/GetSystemDateFormat", 47);
    EXPECT_THROWS_AT(WinError, EventLogText(kSample), "qv/zel/osdep/GetSystemDateFormat", 47);
    try {
        // The macro above checks the site only, so the call is repeated to look at the system's
        // error code.
        GetSystemDateFormat();
    } catch (const WinError& e) {
        EXPECT_EQ(e.GetOSErrorCode(),
                  static_cast<std::int32_t>(platform::ERROR_INSUFFICIENT_BUFFER));
    }
    // A given date format does not read the picture.
    EXPECT_EQ(Text(AbsTimeToString(kSample, u"%Y", u"", 0, Zone::Local, Order::DateFirst, nullptr,
                                   Separator::FromLocale)),
              u"2021");
    // Null brings the default picture back. The date picture is read first, so without this line
    // the time picture's failure below would not be reached through EventLogText.
    emu::SetUserLocaleInfo(platform::LOCALE_SSHORTDATE, nullptr);

    emu::SetUserLocaleInfo(platform::LOCALE_STIMEFORMAT, tooLong.c_str());
    EXPECT_THROWS_AT(WinError, GetSystemTimeFormat(), "qv/zel/osdep/GetSystemTimeFormat", 47);
    EXPECT_THROWS_AT(WinError, EventLogText(kSample), "qv/zel/osdep/GetSystemTimeFormat", 47);
    // The longest picture that fits the buffer.
    emu::SetUserLocaleInfo(platform::LOCALE_STIMEFORMAT, std::string(511, 'x').c_str());
    // With its terminator this fills 512 bytes exactly. x is no picture letter, so it comes back
    // as it is.
    EXPECT_EQ(Text(GetSystemTimeFormat()), std::u16string(511, u'x'));
}

TEST_F(UserLocaleTest, UnreadableSeparatorFailsOnlyWhenDigitsArePrinted) {
    emu::SetUserLocaleInfo(platform::LOCALE_SDECIMAL, "1234");  // the most 5 bytes hold
    // The seconds 09, the separator 1234 and two digits of .123 make 09123412.
    EXPECT_EQ(Text(AbsTimeToString(kSample, u"", u"%S", 2, Zone::Local, Order::DateFirst, nullptr,
                                   Separator::FromLocale)),
              u"09123412");
    emu::SetUserLocaleInfo(platform::LOCALE_SDECIMAL, "12345");
    EXPECT_THROWS_AT(WinError, EventLogText(kSample), kSource, 280);
    // The separator stays unreadable for the three calls below, so each one succeeds only if it
    // does not read the setting.
    const auto print = [](std::uint32_t digits, const char16_t* time, Separator separator) {
        return Text(AbsTimeToString(kSample, u"", time, digits, Zone::Local, Order::DateFirst,
                                    nullptr, separator));
    };
    EXPECT_EQ(print(0, u"%S", Separator::FromLocale), u"09");
    EXPECT_EQ(print(3, u"", Separator::FromLocale), u"");
    EXPECT_EQ(print(3, u"%S", Separator::Comma), u"09,123");
}

TEST_F(UserLocaleTest, NoTimeReadsNoSetting) {
    const std::string tooLong(600, 'd');
    for (const platform::LCTYPE type :
         {platform::LOCALE_SSHORTDATE, platform::LOCALE_STIMEFORMAT, platform::LOCALE_SDECIMAL}) {
        emu::SetUserLocaleInfo(type, tooLong.c_str());
    }
    // All three settings are too long to read, so any attempt would throw. The empty result shows
    // that the missing time is recognised first.
    EXPECT_EQ(EventLogText(AbsTimeMin), u"");
}

// The zone is read again when TZ changes, and only then.
TEST_F(UserLocaleTest, LocalTimeFollowsTheZoneOfTheMoment) {
    EXPECT_EQ(EventLogText(kSample), u"3/7/2021 11:05:09.123 AM");
    // The test does not call tzset, so the code under test has to notice the new value by itself.
    // 16:05 UTC is 11:05 under EST5 and 4:05 PM under UTC0.
    ASSERT_EQ(::setenv("TZ", "UTC0", 1), 0);
    EXPECT_EQ(EventLogText(kSample), u"3/7/2021 4:05:09.123 PM");
    ASSERT_EQ(::setenv("TZ", "EST5", 1), 0);
    EXPECT_EQ(EventLogText(kSample), u"3/7/2021 11:05:09.123 AM");
}

// The event log's time text is AbsTimeToString's in the ANSI code page, byte
// for byte, and follows the settings from one event to the next.
TEST_F(UserLocaleTest, EventTimeTextIsTheSameTextMadeOnce) {
    // Moves seconds counted from 1970 onto AbsTime's own scale, so the times below can be written
    // as Unix times.
    const auto posix = [](double seconds, double fraction) {
        return AbsTime::FromSeconds(seconds + 2082844800.0, fraction);
    };
    // The values aim at the edges: rounding that carries into the hour, midnight and noon on the
    // 12-hour clock, and times on both sides of the runtime's range.
    const AbsTime times[] = {
        kSample,
        posix(1104602399, 0.9996),  // 2005-01-01 12:59:59.9996: the next second
        posix(946702800, 0),        // 2000-01-01 0:00
        posix(946747800, 0.0004),   // 2000-01-01 12:30
        kBefore1970,                // the system's local time
        posix(32548262400, 0.5),    // 3001: beyond the runtime too
    };
    struct Settings {
        const char* codePage;  // of the pictures' bytes
        std::string date;
        std::string time;
        const char* decimal;
    };
    std::string months;
    // The picture is only 425 bytes long and can be read without trouble; it is the printed text
    // that nears the limit. For kSample one more M adds "3" and makes 511 units, while MM adds
    // "03" and makes 512.
    for (int i = 0; i < 85; ++i) {
        months += "MMMM,";  // 510 units of text in March
    }
    const Settings cases[] = {
        {"1252", "M/d/yyyy", "h:mm:ss tt", "."},
        {"1252", "dd.MM.yyyy", "HH:mm:ss", ","},
        {"1252", "yyyy'\xE5r' MMMM d", "H 'h' m 'min' s 's' tt", ","},
        {"1252", "ddd dddd MMM MMMM yy y gg yyy", "hh h H m s t '\x82'", "%"},
        {"1252", "d'%'M yyyy%MM%%dd", "'%S %#S' ss", "%s%S"},  // %S in text takes digits too
        {"1252", "'unclosed", "", "12345"},                    // no time part, no separator read
        {"1252", "", "s", "1234"},
        {"1252", months, "", "."},
        {"1252", months + "M", "", "."},   // 511 units and the terminator: the most that fit
        {"1252", months + "MM", "", "."},  // one more
        {"932", "yyyy'\x94\x4e'M'\x8c\x8e'd'\x93\xfa'", "H'\x8e\x9e'm'\x95\xaa' '\x82'", "."},
        {"1252", "yyyy'\x94\x4e'M'\x8c\x8e'd'\x93\xfa'", "H'\x8e\x9e'm'\x95\xaa' '\x82'", "."},
    };
    // One object serves all cases, so anything it kept from earlier settings or from another code
    // page would show as a difference.
    EventTimeText text;
    for (const Settings& c : cases) {
        SCOPED_TRACE(c.date + " | " + c.time + " | " + c.codePage);
        // The code page has to be in force for the reading of the pictures and for the conversion
        // of the result, so it lasts for the whole round.
        const emu::ScopedAnsiCodePage page(std::string(c.codePage) == "932" ? 932 : 1252);
        emu::SetUserLocaleInfo(platform::LOCALE_SSHORTDATE, c.date.c_str());
        emu::SetUserLocaleInfo(platform::LOCALE_STIMEFORMAT, c.time.c_str());
        emu::SetUserLocaleInfo(platform::LOCALE_SDECIMAL, c.decimal);
        for (const AbsTime& time : times) {
            // AbsTimeToString works in wide text; this conversion to DllString gives the ANSI
            // bytes that Print has to match.
            const DllString expected(EventLogTextOf(time));
            EventTimeText::Buffer out;
            const std::size_t length = text.Print(time, out);
            // The text is taken by the length Print returns, so nothing here relies on a
            // terminator in the buffer.
            EXPECT_EQ(std::string(out.data(), length),
                      std::string(expected.Text(), expected.Size()))
                << time.seconds;
        }
    }
    const auto print = [&](AbsTime time) {
        EventTimeText::Buffer out;
        return std::string(out.data(), text.Print(time, out));
    };
    emu::SetUserLocaleInfo(platform::LOCALE_SSHORTDATE, nullptr);
    emu::SetUserLocaleInfo(platform::LOCALE_STIMEFORMAT, nullptr);
    emu::SetUserLocaleInfo(platform::LOCALE_SDECIMAL, nullptr);
    // 12:59:59.9996 rounds to 1000 thousandths, so the carry runs through seconds and minutes into
    // the hour.
    EXPECT_EQ(print(times[1]), "1/1/2005 1:00:00.000 PM");
    EXPECT_EQ(print(times[2]), "1/1/2000 12:00:00.000 AM");
    EXPECT_EQ(print(AbsTimeMin), "");
    // From here on one setting changes at a time, and the same object must pick up each change at
    // its next call.
    emu::SetUserLocaleInfo(platform::LOCALE_SSHORTDATE, "yy-M-d");
    EXPECT_EQ(print(times[1]), "05-1-1 1:00:00.000 PM");
    emu::SetUserLocaleInfo(platform::LOCALE_SDECIMAL, ",");
    EXPECT_EQ(print(times[1]), "05-1-1 1:00:00,000 PM");
    // Settings that cannot be read fail as AbsTimeToString does.
    emu::SetUserLocaleInfo(platform::LOCALE_SDECIMAL, "12345");
    EXPECT_THROWS_AT(WinError, print(kSample), kSource, 280);
    // The separator is still unreadable, but the time picture is read before it, so the error now
    // comes from GetSystemTimeFormat.
    emu::SetUserLocaleInfo(platform::LOCALE_STIMEFORMAT, std::string(600, 'h').c_str());
    EXPECT_THROWS_AT(WinError, print(kSample), "qv/zel/osdep/GetSystemTimeFormat", 47);
    // With an empty time picture no digits are printed, so the separator, still unreadable, is not
    // read and the date comes out alone.
    emu::SetUserLocaleInfo(platform::LOCALE_STIMEFORMAT, "");
    EXPECT_EQ(print(times[1]), "05-1-1");
}

TEST_F(UserLocaleTest, FailingLocalFileTimeIsOutOfRange) {
    // Stays on for the whole test, so a call that succeeds below has not used the system's
    // conversion.
    emu::FailFileTimeToLocalFileTime(platform::ERROR_INVALID_PARAMETER);
    EXPECT_THROWS_AT(OutOfRange,
                     AbsTimeToString(kSample, u"%Y", u"", 0, Zone::SystemLocal, Order::DateFirst,
                                     nullptr, Separator::Point),
                     kSource, 260);
    // Local needs the system's conversion only where the runtime refuses.
    EXPECT_THROWS_AT(OutOfRange,
                     AbsTimeToString(kBefore1970, u"%Y", u"", 0, Zone::Local, Order::DateFirst,
                                     nullptr, Separator::Point),
                     kSource, 260);
    // This time lies within the runtime's range, so Local prints it although the system's
    // conversion fails.
    EXPECT_EQ(Text(AbsTimeToString(kSample, u"%Y", u"", 0, Zone::Local, Order::DateFirst, nullptr,
                                   Separator::Point)),
              u"2021");
}

TEST_F(UserLocaleTest, AllocationFailuresLeaveNothingBehind) {
    emu::SetUserLocaleInfo(platform::LOCALE_SDECIMAL, ",");
    const std::u16string expected = u"3/7/2021 11:05:09,123 AM";
    // Each round lets a later allocation fail: first the first one, then the second, and so on
    // until the call gets through with the right text.
    for (std::uint64_t n = 1;; ++n) {
        emu::ScopedAllocationFailure failure(n);
        try {
            EXPECT_EQ(EventLogText(kSample), expected);
            break;  // n passed the number of allocations the call makes
        } catch (const BadAllocation&) {
        }
        // Stops the loop if the call never succeeds, which would otherwise go on without end.
        ASSERT_LT(n, 200u);
    }
}

}  // namespace
}  // namespace qv::zel::osdep
