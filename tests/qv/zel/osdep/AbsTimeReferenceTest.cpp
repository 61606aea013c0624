// The time arithmetic on two 64-bit halves against the same arithmetic on
// 128-bit integers: every result must have the same bits, over the whole range
// and at every edge and rounding tie. Doubles are taken apart and made here
// with the floating-point library, not with the module's bit handling, so that
// a fault there is not shared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "qv/zel/osdep/AbsTime.h"
#include "support/WideInteger.h"

namespace qv::zel::osdep {
namespace {

using Rounding = AbsTime::Rounding;

constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
constexpr std::uint64_t kAllBits = ~std::uint64_t{0};
constexpr std::int64_t kMaxInt64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinInt64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kSeconds1601To1904 = 9561628800LL;
constexpr std::int64_t kSeconds1904To1970 = 2082844800LL;

// The straightforward form of the arithmetic, on 128-bit integers.
namespace reference {

using test::Int128;
using test::UInt128;

UInt128 Bits(const AbsTime& t) {
    return (UInt128{static_cast<std::uint64_t>(t.seconds)} << 64) | t.fraction;
}

AbsTime FromBits(UInt128 bits) {
    return AbsTime{static_cast<std::uint64_t>(bits),
                   static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 64))};
}

bool IsNegative(UInt128 bits) {
    return (bits >> 127) != 0;
}

// Decoded by the floating-point library, not from the bits: scaled by 2^64
// and cut to a whole number, which is exact, then split into halves.
bool ToFixed(double x, UInt128& fixed, AbsTime& limit) {
    const double magnitude = std::fabs(x);
    if (!(magnitude < std::ldexp(1.0, 63))) {  // also a NaN
        limit = std::signbit(x) ? AbsTimeMin : AbsTimeMax;
        return false;
    }
    const double scaled = std::trunc(std::ldexp(magnitude, 64));
    const double high = std::trunc(std::ldexp(scaled, -64));
    // What is left is below 2^64 and holds at most 53 significant bits.
    const double low = scaled - std::ldexp(high, 64);
    const UInt128 value =
        (UInt128{static_cast<std::uint64_t>(high)} << 64) | static_cast<std::uint64_t>(low);
    fixed = std::signbit(x) ? -value : value;
    return true;
}

std::int64_t RoundToInteger(Int128 floor, std::uint64_t dropped, bool roundToNearest) {
    Int128 whole = floor;
    if (dropped != 0) {
        if (roundToNearest) {
            if (dropped > kHalf || (dropped == kHalf && (floor & 1) != 0)) {
                whole += 1;
            }
        } else if (floor < 0) {
            whole += 1;
        }
    }
    if (whole > kMaxInt64) {
        return kMaxInt64;
    }
    if (whole < kMinInt64) {
        return kMinInt64;
    }
    return static_cast<std::int64_t>(whole);
}

AbsTime FromSeconds(double whole, double fraction) {
    UInt128 a = 0;
    UInt128 b = 0;
    AbsTime limit{};
    if (!ToFixed(whole, a, limit) || !ToFixed(fraction, b, limit)) {
        return limit;
    }
    // A sum overflows when it has another sign than its two terms.
    const UInt128 sum = a + b;
    if (IsNegative(a) == IsNegative(b) && IsNegative(sum) != IsNegative(a)) {
        return IsNegative(a) ? AbsTimeMin : AbsTimeMax;
    }
    return FromBits(sum);
}

AbsTime FromFileTime(std::int64_t ticks) {
    const Int128 since1904 = Int128{ticks} - Int128{kSeconds1601To1904} * kTicksPerSecond;
    const std::int64_t whole = static_cast<std::int64_t>(since1904 / kTicksPerSecond);
    const std::int64_t rest =
        static_cast<std::int64_t>(since1904 - Int128{whole} * kTicksPerSecond);
    return FromSeconds(static_cast<double>(whole), static_cast<double>(rest) / 10000000.0);
}

double AsDouble(const AbsTime& t) {
    const UInt128 bits = Bits(t);
    const bool negative = IsNegative(bits);
    const UInt128 magnitude = negative ? -bits : bits;
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) {
        const auto word = static_cast<std::uint32_t>(magnitude >> (32 * i));
        // Each word weighed by its own power of two, not the module's table.
        sum += std::ldexp(static_cast<double>(word), 32 * i - 64);
    }
    return negative ? -sum : sum;
}

std::int64_t ToFileTime(const AbsTime& t, bool roundToNearest) {
    const UInt128 fractionTicks = UInt128{t.fraction} * kTicksPerSecond;
    const Int128 floor = (Int128{t.seconds} + kSeconds1601To1904) * kTicksPerSecond +
                         static_cast<Int128>(fractionTicks >> 64);
    return RoundToInteger(floor, static_cast<std::uint64_t>(fractionTicks), roundToNearest);
}

std::int64_t ToPosixSeconds(const AbsTime& t, bool roundToNearest) {
    return RoundToInteger(Int128{t.seconds} - kSeconds1904To1970, t.fraction, roundToNearest);
}

}  // namespace reference

std::uint64_t BitsOf(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// Everything a time gives, against the reference.
::testing::AssertionResult SameResults(const AbsTime& t) {
    const struct {
        const char* what;
        std::int64_t actual, expected;
    } results[] = {
        {"AsDouble", static_cast<std::int64_t>(BitsOf(t.AsDouble())),
         static_cast<std::int64_t>(BitsOf(reference::AsDouble(t)))},
        {"ToFileTime(Nearest)", t.ToFileTime(Rounding::Nearest), reference::ToFileTime(t, true)},
        {"ToFileTime(TowardsZero)", t.ToFileTime(Rounding::TowardsZero),
         reference::ToFileTime(t, false)},
        {"ToPosixSeconds(Nearest)", t.ToPosixSeconds(Rounding::Nearest),
         reference::ToPosixSeconds(t, true)},
        {"ToPosixSeconds(TowardsZero)", t.ToPosixSeconds(Rounding::TowardsZero),
         reference::ToPosixSeconds(t, false)},
    };
    for (const auto& r : results) {
        if (r.actual != r.expected) {
            return ::testing::AssertionFailure()
                   << r.what << " of seconds " << t.seconds << " fraction " << t.fraction
                   << ": got " << r.actual << ", the reference " << r.expected;
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameTime(const AbsTime& actual, const AbsTime& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got seconds " << actual.seconds << " fraction " << actual.fraction
           << ", the reference seconds " << expected.seconds << " fraction " << expected.fraction;
}

// The fractions whose product with 10^7 ticks ends in exactly half a tick:
// f * 10^7 = 2^63 modulo 2^64. As 10^7 = 2^7 * 5^7, they are 2^56 / 5^7
// modulo 2^57, and that plus every multiple of 2^57.
std::vector<std::uint64_t> TickTies() {
    constexpr std::uint64_t kOddPart = 78125;  // 5^7
    std::uint64_t inverse = kOddPart;          // correct to 3 bits; each step doubles them
    for (int i = 0; i < 5; ++i) {
        inverse *= 2 - kOddPart * inverse;
    }
    const std::uint64_t first =
        ((std::uint64_t{1} << 56) * inverse) & ((std::uint64_t{1} << 57) - 1);
    std::vector<std::uint64_t> ties;
    for (std::uint64_t k = 0; k < 128; ++k) {
        ties.push_back(first + (k << 57));
    }
    return ties;
}

// Seconds at the edges of the range and of each conversion's 64-bit result.
std::vector<std::int64_t> EdgeSeconds() {
    const std::int64_t fileTimeTop = kMaxInt64 / kTicksPerSecond - kSeconds1601To1904;
    const std::int64_t fileTimeBottom = kMinInt64 / kTicksPerSecond - kSeconds1601To1904;
    const std::int64_t posixBottom = kMinInt64 + kSeconds1904To1970;
    std::vector<std::int64_t> seconds;
    for (const std::int64_t centre :
         {kMinInt64 + 2, std::int64_t{0}, -kSeconds1601To1904, kSeconds1904To1970, fileTimeTop,
          fileTimeBottom, posixBottom, kMaxInt64 - 2}) {
        for (std::int64_t d = -2; d <= 2; ++d) {
            seconds.push_back(centre + d);
        }
    }
    return seconds;
}

std::vector<std::uint64_t> EdgeFractions() {
    std::vector<std::uint64_t> fractions = {0,
                                            1,
                                            2,
                                            kHalf - 1,
                                            kHalf,
                                            kHalf + 1,
                                            kAllBits,
                                            kAllBits - 1,
                                            2047,
                                            2048,
                                            kAllBits - 2047,
                                            kAllBits - 4095,
                                            kAllBits - 8191,
                                            1844674407370ULL,
                                            1844674407371ULL};
    for (const std::uint64_t tie : TickTies()) {
        fractions.push_back(tie);
        fractions.push_back(tie - 1);
        fractions.push_back(tie + 1);
    }
    return fractions;
}

// Doubles at the edges of the fixed-point form: zeros, subnormals, the
// smallest fraction kept, the largest magnitudes that fit, infinities, NaNs.
std::vector<double> EdgeDoubles() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> positive = {0.0,
                                    std::numeric_limits<double>::denorm_min(),
                                    std::numeric_limits<double>::min(),
                                    std::ldexp(1.0, -65),
                                    std::ldexp(1.0, -64),
                                    std::ldexp(3.0, -65),
                                    std::nextafter(std::ldexp(1.0, -64), 0.0),
                                    std::ldexp(1.0, -12),
                                    0.5,
                                    std::nextafter(1.0, 0.0),
                                    1.0,
                                    1.5,
                                    std::ldexp(1.0, 52),
                                    std::ldexp(1.0, 62),
                                    std::nextafter(std::ldexp(1.0, 63), 0.0),
                                    std::ldexp(1.0, 63),
                                    std::numeric_limits<double>::max(),
                                    inf,
                                    nan};
    std::vector<double> all;
    for (const double x : positive) {
        all.push_back(x);
        all.push_back(-x);
    }
    return all;
}

class AbsTimeAgainstReference : public ::testing::Test {
  protected:
    std::uint64_t Random() { return generator(); }
    // A 64-bit number of any magnitude, not only of the largest: the random
    // bits shifted right by a random count.
    std::int64_t AnyMagnitude() {
        const auto shift = static_cast<int>(Random() % 64);
        const auto magnitude = static_cast<std::int64_t>((Random() >> 1) >> shift);
        return (Random() & 1) != 0 ? -magnitude : magnitude;
    }
    // A double of random bits half of the time (every exponent, infinities and
    // NaNs too), otherwise a random mantissa within the fixed-point range.
    double AnyDouble() {
        if ((Random() & 1) != 0) {
            const std::uint64_t bits = Random();
            double x;
            std::memcpy(&x, &bits, sizeof x);
            return x;
        }
        const double mantissa = static_cast<double>(Random() >> 11);
        const int exponent = static_cast<int>(Random() % 140) - 128;  // 2^-128 to 2^64
        return std::ldexp((Random() & 1) != 0 ? -mantissa : mantissa, exponent);
    }

    std::mt19937_64 generator{20240611};
};

constexpr int kRandomTimes = 2000000;

TEST_F(AbsTimeAgainstReference, TimesGiveTheSameDoublesAndRoundedCounts) {
    for (const std::int64_t seconds : EdgeSeconds()) {
        for (const std::uint64_t fraction : EdgeFractions()) {
            ASSERT_TRUE(SameResults(AbsTime{fraction, seconds}));
        }
    }
    for (const std::uint64_t tie : TickTies()) {
        for (int i = 0; i < 100; ++i) {
            ASSERT_TRUE(SameResults(AbsTime{tie, AnyMagnitude()}));
        }
    }
    for (int i = 0; i < kRandomTimes; ++i) {
        const std::int64_t seconds =
            (i & 1) != 0 ? static_cast<std::int64_t>(Random()) : AnyMagnitude();
        ASSERT_TRUE(SameResults(AbsTime{Random(), seconds}));
    }
}

TEST_F(AbsTimeAgainstReference, FileTimesGiveTheSameTimes) {
    std::vector<std::int64_t> ticks;
    const std::int64_t epoch1904 = kSeconds1601To1904 * kTicksPerSecond;
    for (const std::int64_t centre :
         {kMinInt64 + 2, -kTicksPerSecond, std::int64_t{0}, kTicksPerSecond,
          epoch1904 - kTicksPerSecond, epoch1904, epoch1904 + kTicksPerSecond, kMaxInt64 - 2}) {
        for (std::int64_t d = -2; d <= 2; ++d) {
            ticks.push_back(centre + d);
        }
    }
    for (const std::int64_t t : ticks) {
        ASSERT_TRUE(SameTime(AbsTime::FromFileTime(t), reference::FromFileTime(t))) << t;
    }
    for (int i = 0; i < kRandomTimes; ++i) {
        const std::int64_t t = (i & 1) != 0 ? static_cast<std::int64_t>(Random()) : AnyMagnitude();
        ASSERT_TRUE(SameTime(AbsTime::FromFileTime(t), reference::FromFileTime(t))) << t;
    }
}

TEST_F(AbsTimeAgainstReference, SecondsGiveTheSameTimes) {
    const std::vector<double> edges = EdgeDoubles();
    for (const double whole : edges) {
        for (const double fraction : edges) {
            ASSERT_TRUE(SameTime(AbsTime::FromSeconds(whole, fraction),
                                 reference::FromSeconds(whole, fraction)))
                << whole << " + " << fraction;
        }
    }
    // Sums that just fit and just overflow: a large whole part and a part that
    // reaches up to, or beyond, 2^63 with it.
    const double large = std::nextafter(std::ldexp(1.0, 63), 0.0);
    for (const double fraction : {std::ldexp(1.0, 9), std::ldexp(1.0, 10), std::ldexp(1.0, 11)}) {
        for (const double sign : {1.0, -1.0}) {
            ASSERT_TRUE(SameTime(AbsTime::FromSeconds(sign * large, sign * fraction),
                                 reference::FromSeconds(sign * large, sign * fraction)))
                << sign * fraction;
        }
    }
    for (int i = 0; i < kRandomTimes; ++i) {
        const double whole = AnyDouble();
        const double fraction = (i & 1) != 0 ? AnyDouble() : std::ldexp(AnyDouble(), -70);
        ASSERT_TRUE(SameTime(AbsTime::FromSeconds(whole, fraction),
                             reference::FromSeconds(whole, fraction)))
            << whole << " + " << fraction;
    }
}

}  // namespace
}  // namespace qv::zel::osdep
