#include "qv/zel/osdep/AbsTime.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/Time.h"

#if defined(_MSC_VER) && defined(_M_X64)
#include <intrin.h>  // _umul128
#endif

namespace qv::zel::osdep {

namespace {

constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kSeconds1601To1904 = 9561628800LL;
constexpr std::int64_t kSeconds1904To1970 = 2082844800LL;

// A two's-complement 128-bit number in two halves. The standard language has
// no such type, so the carries and the wide product are done by hand.
struct Wide {
    std::uint64_t low;
    std::uint64_t high;
};

Wide FromSigned(std::int64_t value) {
    return Wide{static_cast<std::uint64_t>(value), value < 0 ? ~std::uint64_t{0} : 0};
}

Wide Bits(const AbsTime& t) {
    return Wide{t.fraction, static_cast<std::uint64_t>(t.seconds)};
}

AbsTime FromBits(Wide bits) {
    return AbsTime{bits.low, static_cast<std::int64_t>(bits.high)};
}

bool IsNegative(Wide bits) {
    return (bits.high >> 63) != 0;
}

Wide Add(Wide a, Wide b) {
    const std::uint64_t low = a.low + b.low;
    return Wide{low, a.high + b.high + (low < a.low ? 1 : 0)};
}

Wide Negate(Wide a) {
    return Add(Wide{~a.low, ~a.high}, Wide{1, 0});
}

// The full 128-bit product of two unsigned 64-bit numbers.
Wide Multiply(std::uint64_t a, std::uint64_t b) {
#if defined(_MSC_VER) && defined(_M_X64)
    std::uint64_t high;
    const std::uint64_t low = _umul128(a, b, &high);
    return Wide{low, high};
#else
    constexpr std::uint64_t kLow32 = 0xFFFFFFFFU;
    const std::uint64_t a0 = a & kLow32;
    const std::uint64_t a1 = a >> 32;
    const std::uint64_t b0 = b & kLow32;
    const std::uint64_t b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0;
    const std::uint64_t p01 = a0 * b1;
    const std::uint64_t p10 = a1 * b0;
    // At most 3 * (2^32 - 1): no carry is lost.
    const std::uint64_t middle = (p00 >> 32) + (p01 & kLow32) + (p10 & kLow32);
    return Wide{(middle << 32) | (p00 & kLow32),
                a1 * b1 + (p01 >> 32) + (p10 >> 32) + (middle >> 32)};
#endif
}

// A signed number times a positive one, for products that fit in 128 bits:
// the two's-complement product modulo 2^128 is then the product itself.
Wide MultiplySigned(Wide a, std::uint64_t b) {
    const Wide low = Multiply(a.low, b);
    return Wide{low.low, low.high + a.high * b};
}

// One double in the fixed-point form. Returns false, with the limit by sign in
// `limit`, for an infinity, a NaN or a magnitude of 2^63 s or more.
bool ToFixed(double x, Wide& fixed, AbsTime& limit) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    // 2^63 s is exponent 1086; a larger magnitude does not fit either.
    if (exponent >= 1086) {
        limit = negative ? AbsTimeMin : AbsTimeMax;
        return false;
    }
    // The implicit leading one is set for zero and subnormals too: their
    // shift drops every bit, so they convert to 0.
    const std::uint64_t mantissa =
        (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    // Scaled by 2^64; bits shifted out at the right are dropped.
    Wide magnitude{0, 0};
    if (exponent < 1011) {
        const int shift = 1011 - exponent;
        magnitude.low = shift >= 64 ? 0 : mantissa >> shift;
    } else {
        // 0 to 74 places to the left: below 2^127.
        const int shift = exponent - 1011;
        if (shift == 0) {
            magnitude.low = mantissa;
        } else if (shift < 64) {
            magnitude = Wide{mantissa << shift, mantissa >> (64 - shift)};
        } else {
            magnitude.high = mantissa << (shift - 64);
        }
    }
    fixed = negative ? Negate(magnitude) : magnitude;
    return true;
}

// Rounds floor + dropped / 2^64 to a whole number and narrows it to 64 bits,
// at the nearest limit when it does not fit.
std::int64_t RoundToInteger(Wide floor, std::uint64_t dropped, bool roundToNearest) {
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    Wide whole = floor;
    if (dropped != 0) {
        if (roundToNearest) {
            // Nearest, a tie to the even number; symmetric about zero, so the
            // floor decides for negative values as well.
            if (dropped > kHalf || (dropped == kHalf && (floor.low & 1) != 0)) {
                whole = Add(whole, Wide{1, 0});
            }
        } else if (IsNegative(floor)) {
            whole = Add(whole, Wide{1, 0});  // towards zero
        }
    }
    // It fits when the high half only repeats the low half's sign.
    if (whole.high != FromSigned(static_cast<std::int64_t>(whole.low)).high) {
        return IsNegative(whole) ? std::numeric_limits<std::int64_t>::min()
                                 : std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(whole.low);
}

}  // namespace

namespace detail {

AbsTimeWeights::AbsTimeWeights() noexcept
    : word{std::pow(2.0, 0) / std::pow(2.0, 64), std::pow(2.0, 32) / std::pow(2.0, 64),
           std::pow(2.0, 64) / std::pow(2.0, 64), std::pow(2.0, 96) / std::pow(2.0, 64)} {}

}  // namespace detail

AbsTime AbsTime::Now() {
    platform::FILETIME now;
    platform::GetSystemTimeAsFileTime(&now);
    return FromFileTime(
        static_cast<std::int64_t>((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime));
}

AbsTime AbsTime::FromFileTime(std::int64_t ticks) {
    static const double kTicksPerSecondAsDouble = 10000000.0;
    // The ticks before 1904, taken apart into whole seconds and the rest, both
    // rounded towards zero. The seconds of the epoch are subtracted after the
    // division, so that the earliest tick counts do not overflow.
    std::int64_t whole = ticks / kTicksPerSecond - kSeconds1601To1904;
    std::int64_t rest = ticks % kTicksPerSecond;
    if (whole < 0 && rest > 0) {
        // A count after 1601 but before 1904: the rest takes the sign of the whole.
        whole += 1;
        rest -= kTicksPerSecond;
    }
    return FromSeconds(static_cast<double>(whole),
                       static_cast<double>(rest) / kTicksPerSecondAsDouble);
}

AbsTime AbsTime::FromSeconds(double whole, double fraction) {
    Wide a{0, 0};
    Wide b{0, 0};
    AbsTime limit{};
    // A part beyond the range makes the sum beyond it too.
    if (!ToFixed(whole, a, limit) || !ToFixed(fraction, b, limit)) {
        return limit;
    }
    const Wide sum = Add(a, b);
    // Two parts of one sign whose sum has the other sign overflowed.
    if (IsNegative(a) == IsNegative(b) && IsNegative(sum) != IsNegative(a)) {
        return IsNegative(a) ? AbsTimeMin : AbsTimeMax;
    }
    return FromBits(sum);
}

double AbsTime::AsDouble() const {
    const Wide bits = Bits(*this);
    const bool negative = IsNegative(bits);
    // The magnitude as an unsigned number: 2^127 for the smallest time.
    const Wide magnitude = negative ? Negate(bits) : bits;
    const std::uint32_t words[4] = {static_cast<std::uint32_t>(magnitude.low),
                                    static_cast<std::uint32_t>(magnitude.low >> 32),
                                    static_cast<std::uint32_t>(magnitude.high),
                                    static_cast<std::uint32_t>(magnitude.high >> 32)};
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) {
        sum += static_cast<double>(words[i]) * detail::g_absTimeWeights.word[i];
    }
    return negative ? -sum : sum;
}

double AbsTime::FractionalSeconds() const {
    const double x = AbsTime{fraction, 0}.AsDouble();
    if (!(x < 1.0) || std::fabs(x - 1.0) <=
                          std::fmax(1.0, std::fabs(x)) * std::numeric_limits<double>::epsilon()) {
        return 0.0;
    }
    return x;
}

std::int64_t AbsTime::ToFileTime(bool roundToNearest) const {
    // Exact: the whole seconds and the fraction are multiplied apart, and the
    // fraction's product carries its whole ticks into the seconds' product.
    const Wide fractionTicks = Multiply(fraction, kTicksPerSecond);
    const Wide since1601 = Add(FromSigned(seconds), FromSigned(kSeconds1601To1904));
    const Wide floor = Add(MultiplySigned(since1601, kTicksPerSecond), Wide{fractionTicks.high, 0});
    return RoundToInteger(floor, fractionTicks.low, roundToNearest);
}

std::int64_t AbsTime::ToPosixSeconds(bool roundToNearest) const {
    return RoundToInteger(Add(FromSigned(seconds), FromSigned(-kSeconds1904To1970)), fraction,
                          roundToNearest);
}

}  // namespace qv::zel::osdep
