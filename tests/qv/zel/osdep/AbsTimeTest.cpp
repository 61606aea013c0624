#include "qv/zel/osdep/AbsTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <utility>
#include <vector>

namespace qv::zel::osdep {
namespace {

using Rounding = AbsTime::Rounding;

constexpr std::int64_t kTicks1904 = 95616288000000000LL;  // 1904-01-01 as a file time
// Half a second: 2^63 of the 2^64 units that make up one second.
constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
constexpr std::uint64_t kAllBits = ~std::uint64_t{0};
constexpr std::int64_t kMaxInt64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinInt64 = std::numeric_limits<std::int64_t>::min();

::testing::AssertionResult Is(const AbsTime& actual, std::uint64_t fraction, std::int64_t seconds) {
    // Both words must match exactly, with no tolerance. The arguments follow the order of the
    // aggregate, fraction before seconds, so rows and expectations read alike.
    if (actual.fraction == fraction && actual.seconds == seconds) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got seconds " << actual.seconds << " fraction " << actual.fraction
           << ", expected seconds " << seconds << " fraction " << fraction;
}

// The smallest time has a zero fraction because the fraction only ever adds; any other fraction
// would be a later time. The size of 16 leaves no room for anything but the two 64-bit words.
TEST(AbsTimeConstants, LimitsOfTheRange) {
    EXPECT_TRUE(Is(AbsTimeMax, kAllBits, kMaxInt64));
    EXPECT_TRUE(Is(AbsTimeMin, 0, kMinInt64));
    EXPECT_EQ(sizeof(AbsTime), 16u);
}

TEST(AbsTimeFromFileTime, TicksSince1601) {
    struct Case {
        std::int64_t ticks;
        std::uint64_t fraction;
        std::int64_t seconds;
    };
    // For times before 1904 the seconds round down, not towards zero: 5000000 ticks before 1904 is
    // -0.5 s, stored as -1 with half a second added.
    const Case cases[] = {
        {kTicks1904, 0, 0},
        {kTicks1904 + 1, 1844674407370ULL, 0},  // 100 ns: 10^-7 as a double, times 2^64, cut
        {0, 0, -9561628800LL},
        {kTicks1904 - 5000000, kHalf, -1},  // half a second before 1904
        {kTicks1904 + 25000000, std::uint64_t{1} << 63, 2},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Is(AbsTime::FromFileTime(c.ticks), c.fraction, c.seconds)) << c.ticks;
    }
    EXPECT_EQ(AbsTime::FromFileTime(kTicks1904 - 5000000).FractionalSeconds(), 0.5);
}

// The sign of a NaN decides the limit, so copysign sets it explicitly instead of relying on the
// sign that quiet_NaN happens to have.
TEST(AbsTimeFromSeconds, InfinitiesAndNaNsByTheirSign) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(AbsTime::FromSeconds(inf, 0), AbsTimeMax);
    EXPECT_EQ(AbsTime::FromSeconds(std::copysign(nan, 1.0), 0), AbsTimeMax);
    EXPECT_EQ(AbsTime::FromSeconds(-inf, 0), AbsTimeMin);
    EXPECT_EQ(AbsTime::FromSeconds(std::copysign(nan, -1.0), 0), AbsTimeMin);
    // The sum of an infinity and a finite part is that infinity.
    EXPECT_EQ(AbsTime::FromSeconds(inf, 0.5), AbsTimeMax);
    EXPECT_EQ(AbsTime::FromSeconds(-inf, 0.5), AbsTimeMin);
    EXPECT_EQ(AbsTime::FromSeconds(0, inf), AbsTimeMax);
}

TEST(AbsTimeFromSeconds, MantissaScaledByTwoToTheSixtyFour) {
    const double subnormal = std::numeric_limits<double>::denorm_min();
    struct Case {
        double whole, fraction;
        std::uint64_t expectedFraction;
        std::int64_t expectedSeconds;
    };
    // The two parts are summed first and the sum is then split. For -2.0 and 0.5 the sum is -1.5,
    // which is seconds -2 plus half; 2^62 and 2^62 are each in range, but their sum 2^63 is not.
    const Case cases[] = {
        {0, 0, 0, 0},
        {-0.0, 0, 0, 0},
        {subnormal, -subnormal, 0, 0},
        {0, 1e-30, 0, 0},   // below 2^-64: cut to zero
        {0, -1e-30, 0, 0},  // towards zero, not to -2^-64
        {-0.25, 0, 3 * (std::uint64_t{1} << 62), -1},
        {1.5, 0.25, 3 * (std::uint64_t{1} << 62), 1},
        {-2.0, 0.5, kHalf, -2},
        {std::ldexp(1.0, -64), 0, 1, 0},
        {std::ldexp(1.0, 62), std::ldexp(1.0, 61), 0, 3 * (std::int64_t{1} << 61)},
        {3697977909.0, 0, 0, 3697977909LL},
        // Beyond the range the result is the limit by sign.
        {std::ldexp(1.0, 63), 0, kAllBits, kMaxInt64},
        {-std::ldexp(1.0, 63), 0, 0, kMinInt64},
        {std::ldexp(1.0, 62), std::ldexp(1.0, 62), kAllBits, kMaxInt64},
        {1e300, 0, kAllBits, kMaxInt64},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(
            Is(AbsTime::FromSeconds(c.whole, c.fraction), c.expectedFraction, c.expectedSeconds))
            << c.whole << " + " << c.fraction;
    }
}

TEST(AbsTimeAsDouble, SumOfTheWeightedWords) {
    // A double has 53 significant bits, so the largest time cannot be held exactly and comes out
    // as 2^63, one step above its true value.
    const std::pair<AbsTime, double> cases[] = {
        {{0, 1}, 1.0},
        {{1, 0}, std::ldexp(1.0, -64)},
        {{kHalf, -1}, -0.5},
        {{3 * (std::uint64_t{1} << 62), -1}, -0.25},
        {{0, std::int64_t{1} << 40}, std::ldexp(1.0, 40)},
        {{kAllBits, kMaxInt64}, std::ldexp(1.0, 63)},
        {{0, kMinInt64}, -std::ldexp(1.0, 63)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.first.AsDouble(), c.second) << c.first.seconds << " " << c.first.fraction;
    }
}

// A plain conversion of a fraction just under 2^64 would round to 1.0 and break the promise of a
// result below one. The last rows step away from 1 by powers of two to find where the value is
// kept.
TEST(AbsTimeFractionalSeconds, NeverNegativeAndBelowOne) {
    const std::pair<std::uint64_t, double> cases[] = {
        {0, 0.0},
        {kHalf, 0.5},
        {kAllBits, 0.0},                                // rounds to 1: counts as 0
        {kAllBits - 2047, 0.0},                         // 1 - 2^-53
        {kAllBits - 4095, 0.0},                         // 1 - 2^-52, still within 2^-52
        {kAllBits - 8191, 1.0 - std::ldexp(1.0, -51)},  // far enough from 1
    };
    for (const auto& c : cases) {
        for (const std::int64_t seconds : {std::int64_t{-7}, std::int64_t{0}, std::int64_t{9}}) {
            // The extra parentheses keep the preprocessor from taking the comma inside the braces
            // as a separator of macro arguments. The whole seconds vary to show that they have no
            // influence.
            EXPECT_EQ((AbsTime{c.first, seconds}.FractionalSeconds()), c.second) << c.first;
        }
    }
    // -0.25 s is 0.75 s after the second before it.
    EXPECT_EQ(AbsTime::FromSeconds(-0.25, 0).FractionalSeconds(), 0.75);
}

TEST(AbsTimeAddSecond, KeepsTheFraction) {
    AbsTime t{kAllBits, 5};
    t.AddSecond();
    EXPECT_TRUE(Is(t, kAllBits, 6));
    AbsTime negative{kHalf, -1};
    negative.AddSecond();
    EXPECT_TRUE(Is(negative, kHalf, 0));
}

TEST(AbsTimeToPosixSeconds, NearestEvenOrTowardsZero) {
    struct Case {
        double since1904;
        std::int64_t nearest, towardsZero;
    };
    const Case cases[] = {
        {2082844800.0, 0, 0},
        {2082844800.25, 0, 0},
        {2082844800.5, 0, 0},
        {2082844800.75, 1, 0},
        {2082844801.5, 2, 1},
        {2082844802.5, 2, 2},
        {2082844799.5, 0, 0},    // -0.5 s: the tie goes to the even 0
        {2082844798.5, -2, -1},  // -1.5 s
        {2082844799.25, -1, 0},  // -0.75 s
        {2082844796.5, -4, -3},  // -3.5 s
        {0, -2082844800LL, -2082844800LL},
    };
    for (const Case& c : cases) {
        const AbsTime t = AbsTime::FromSeconds(c.since1904, 0);
        EXPECT_EQ(t.ToPosixSeconds(true), c.nearest) << std::fixed << c.since1904;
        EXPECT_EQ(t.ToPosixSeconds(false), c.towardsZero) << std::fixed << c.since1904;
    }
}

TEST(AbsTimeToFileTime, ExactProductRoundedToTicks) {
    // 2^-8 s is 39062.5 ticks and 3 * 2^-8 s 117187.5: exact ties.
    const std::uint64_t tie = std::uint64_t{1} << 56;
    struct Case {
        AbsTime time;
        std::int64_t nearest, towardsZero;
    };
    const Case cases[] = {
        {{0, 0}, kTicks1904, kTicks1904},
        {{tie, 0}, kTicks1904 + 39062, kTicks1904 + 39062},
        {{3 * tie, 0}, kTicks1904 + 117188, kTicks1904 + 117187},
        {{tie, -9561628801LL}, -9960938, -9960937},  // before 1601
        {{3 * tie, -9561628801LL}, -9882812, -9882812},
        {{kAllBits, 0}, kTicks1904 + 10000000, kTicks1904 + 9999999},
        {{0, -9561628800LL}, 0, 0},
        {AbsTimeMax, kMaxInt64, kMaxInt64},  // beyond 64 bits: the limit
        {AbsTimeMin, kMinInt64, kMinInt64},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.time.ToFileTime(true), c.nearest) << c.time.seconds << " " << c.time.fraction;
        EXPECT_EQ(c.time.ToFileTime(false), c.towardsZero)
            << c.time.seconds << " " << c.time.fraction;
    }
}

// The round trip holds only with Nearest. One tick after 1904 is stored as a cut fraction worth
// about 0.9999999999995 ticks, which towards zero would lose.
TEST(AbsTimeToFileTime, RoundTripsEveryFileTime) {
    std::vector<std::int64_t> ticks = {
        kMinInt64, kMinInt64 + 1,  -10000001,  -10000000,      -9999999,      -1,       0, 1,
        9999999,   kTicks1904 - 1, kTicks1904, kTicks1904 + 1, kMaxInt64 - 1, kMaxInt64};
    // And a spread over the whole range, negative counts included.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < 20000; ++i) {
        // The unsigned product wraps modulo 2^64 by definition, and the fixed start gives the same
        // values in each run, so a failure can be repeated.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        ticks.push_back(static_cast<std::int64_t>(state));
    }
    for (const std::int64_t t : ticks) {
        ASSERT_EQ(AbsTime::FromFileTime(t).ToFileTime(Rounding::Nearest), t);
    }
}

TEST(AbsTimeNow, IsTheSystemTime) {
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    // Cutting matches the whole seconds of std::time. Nearest could turn 10.7 into 11 and land
    // past the later reading.
    const std::int64_t now = AbsTime::Now().ToPosixSeconds(Rounding::TowardsZero);
    const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

}  // namespace
}  // namespace qv::zel::osdep
