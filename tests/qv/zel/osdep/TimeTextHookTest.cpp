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
using Zone = TimeZoneMode;
using Separator = DecimalSeparatorMode;

constexpr const char* kSource = "qv/zel/osdep/AbsTimeToString";

// 2021-03-07 16:05:09.123 UTC, 11:05:09.123 local.
const AbsTime kSample = AbsTime::FromSeconds(1615133109.0 + 2082844800.0, 0.123);
// 1969-12-31 23:00:00 UTC: before the runtime's range.
const AbsTime kBefore1970 = AbsTime::FromSeconds(-3600.0 + 2082844800.0, 0);

using qv::test::Text;

// The event log's form.
std::u16string EventLogText(AbsTime t) {
    return Text(AbsTimeToString(t, nullptr, nullptr, 3, Zone::Local, false, nullptr,
                                Separator::FromLocale));
}

class UserLocaleTest : public test::AllocationGuardTest {
  protected:
    emu::ScopedLocaleAndTimeHooks restore;
};

TEST_F(UserLocaleTest, PicturesAndSeparatorOfTheUser) {
    emu::SetUserLocaleInfo(platform::LOCALE_SSHORTDATE, "dd.MM.yyyy");
    emu::SetUserLocaleInfo(platform::LOCALE_STIMEFORMAT, "HH:mm:ss");
    emu::SetUserLocaleInfo(platform::LOCALE_SDECIMAL, ",");
    EXPECT_EQ(EventLogText(kSample), u"07.03.2021 11:05:09,123");
    emu::SetUserLocaleInfo(platform::LOCALE_SSHORTDATE, "yyyy'\xE5r' MMMM d");
    emu::SetUserLocaleInfo(platform::LOCALE_STIMEFORMAT, "H 'h' m 'min' s 's' tt");
    EXPECT_EQ(EventLogText(kSample), u"2021\u00E5r March 7 11 h 5 min 9,123 s AM");
}

TEST_F(UserLocaleTest, PercentSignsOfTheLocalePrintAsThemselves) {
    const std::pair<const char*, const char16_t*> cases[] = {
        {"d'%'M", u"7%3"},
        {"yyyy%MM%%dd", u"2021%03%%07"},
        {"'%d %Q %'", u"%d %Q %"},  // no conversion, and nothing the runtime rejects
    };
    for (const auto& c : cases) {
        emu::SetUserLocaleInfo(platform::LOCALE_SSHORTDATE, c.first);
        EXPECT_EQ(Text(AbsTimeToString(kSample, nullptr, u"", 0, Zone::Universal, false, nullptr,
                                       Separator::Point)),
                  c.second)
            << c.first;
    }
    emu::SetUserLocaleInfo(platform::LOCALE_SDECIMAL, "%");
    EXPECT_EQ(Text(AbsTimeToString(kSample, u"", u"%S", 3, Zone::Local, false, nullptr,
                                   Separator::FromLocale)),
              u"09%123");
    emu::SetUserLocaleInfo(platform::LOCALE_SDECIMAL, "%s%S");
    EXPECT_EQ(Text(AbsTimeToString(kSample, u"", u"%S", 3, Zone::Local, false, nullptr,
                                   Separator::FromLocale)),
              u"09%s%S123");
}

TEST_F(UserLocaleTest, UnreadablePicturesFailAtTheirSites) {
    const std::string tooLong(512, 'd');  // and its terminator: 513 bytes
    emu::SetUserLocaleInfo(platform::LOCALE_SSHORTDATE, tooLong.c_str());
    EXPECT_THROWS_AT(WinError, GetSystemDateFormat(), "qv/zel/osdep/GetSystemDateFormat", 47);
    EXPECT_THROWS_AT(WinError, EventLogText(kSample), "qv/zel/osdep/GetSystemDateFormat", 47);
    try {
        GetSystemDateFormat();
    } catch (const WinError& e) {
        EXPECT_EQ(e.GetOSErrorCode(),
                  static_cast<std::int32_t>(platform::ERROR_INSUFFICIENT_BUFFER));
    }
    // A given date format does not read the picture.
    EXPECT_EQ(Text(AbsTimeToString(kSample, u"%Y", u"", 0, Zone::Local, false, nullptr,
                                   Separator::FromLocale)),
              u"2021");
    emu::SetUserLocaleInfo(platform::LOCALE_SSHORTDATE, nullptr);

    emu::SetUserLocaleInfo(platform::LOCALE_STIMEFORMAT, tooLong.c_str());
    EXPECT_THROWS_AT(WinError, GetSystemTimeFormat(), "qv/zel/osdep/GetSystemTimeFormat", 47);
    EXPECT_THROWS_AT(WinError, EventLogText(kSample), "qv/zel/osdep/GetSystemTimeFormat", 47);
    // The longest picture that fits the buffer.
    emu::SetUserLocaleInfo(platform::LOCALE_STIMEFORMAT, std::string(511, 'x').c_str());
    EXPECT_EQ(Text(GetSystemTimeFormat()), std::u16string(511, u'x'));
}

TEST_F(UserLocaleTest, UnreadableSeparatorFailsOnlyWhenDigitsArePrinted) {
    emu::SetUserLocaleInfo(platform::LOCALE_SDECIMAL, "1234");  // the most 5 bytes hold
    EXPECT_EQ(Text(AbsTimeToString(kSample, u"", u"%S", 2, Zone::Local, false, nullptr,
                                   Separator::FromLocale)),
              u"09123412");
    emu::SetUserLocaleInfo(platform::LOCALE_SDECIMAL, "12345");
    EXPECT_THROWS_AT(WinError, EventLogText(kSample), kSource, 280);
    const auto print = [](std::uint32_t digits, const char16_t* time, Separator separator) {
        return Text(
            AbsTimeToString(kSample, u"", time, digits, Zone::Local, false, nullptr, separator));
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
    EXPECT_EQ(EventLogText(AbsTimeMin), u"");
}

// The zone is read again when TZ changes, and only then.
TEST_F(UserLocaleTest, LocalTimeFollowsTheZoneOfTheMoment) {
    EXPECT_EQ(EventLogText(kSample), u"3/7/2021 11:05:09.123 AM");
    ASSERT_EQ(::setenv("TZ", "UTC0", 1), 0);
    EXPECT_EQ(EventLogText(kSample), u"3/7/2021 4:05:09.123 PM");
    ASSERT_EQ(::setenv("TZ", "EST5", 1), 0);
    EXPECT_EQ(EventLogText(kSample), u"3/7/2021 11:05:09.123 AM");
}

TEST_F(UserLocaleTest, FailingLocalFileTimeIsOutOfRange) {
    emu::FailFileTimeToLocalFileTime(platform::ERROR_INVALID_PARAMETER);
    EXPECT_THROWS_AT(OutOfRange,
                     AbsTimeToString(kSample, u"%Y", u"", 0, Zone::SystemLocal, false, nullptr,
                                     Separator::Point),
                     kSource, 260);
    // Local needs the system's conversion only where the runtime refuses.
    EXPECT_THROWS_AT(
        OutOfRange,
        AbsTimeToString(kBefore1970, u"%Y", u"", 0, Zone::Local, false, nullptr, Separator::Point),
        kSource, 260);
    EXPECT_EQ(Text(AbsTimeToString(kSample, u"%Y", u"", 0, Zone::Local, false, nullptr,
                                   Separator::Point)),
              u"2021");
}

TEST_F(UserLocaleTest, AllocationFailuresLeaveNothingBehind) {
    emu::SetUserLocaleInfo(platform::LOCALE_SDECIMAL, ",");
    const std::u16string expected = u"3/7/2021 11:05:09,123 AM";
    for (std::uint64_t n = 1;; ++n) {
        emu::ScopedAllocationFailure failure(n);
        try {
            EXPECT_EQ(EventLogText(kSample), expected);
            break;  // n passed the number of allocations the call makes
        } catch (const BadAllocation&) {
        }
        ASSERT_LT(n, 200u);
    }
}

}  // namespace
}  // namespace qv::zel::osdep
