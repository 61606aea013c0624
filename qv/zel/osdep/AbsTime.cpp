#include "qv/zel/osdep/AbsTime.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/Time.h"

namespace qv::zel::osdep {

namespace {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kTicks1601To1904 = 95616288000000000LL;
constexpr std::int64_t kSeconds1601To1904 = 9561628800LL;
constexpr std::int64_t kSeconds1904To1970 = 2082844800LL;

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

// One double in the fixed-point form. Returns false, with the limit by sign in
// `limit`, for an infinity, a NaN or a magnitude of 2^63 s or more.
bool ToFixed(double x, UInt128& fixed, AbsTime& limit) {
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
    UInt128 magnitude;
    if (exponent < 1011) {
        const int shift = 1011 - exponent;
        magnitude = shift >= 64 ? 0 : UInt128{mantissa >> shift};
    } else {
        magnitude = UInt128{mantissa} << (exponent - 1011);
    }
    fixed = negative ? -magnitude : magnitude;
    return true;
}

// Rounds floor + dropped / 2^64 to a whole number and narrows it to 64 bits,
// at the nearest limit when it does not fit.
std::int64_t RoundToInteger(Int128 floor, std::uint64_t dropped, bool roundToNearest) {
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    Int128 whole = floor;
    if (dropped != 0) {
        if (roundToNearest) {
            // Nearest, a tie to the even number; symmetric about zero, so the
            // floor decides for negative values as well.
            if (dropped > kHalf || (dropped == kHalf && (floor & 1) != 0)) {
                whole += 1;
            }
        } else if (floor < 0) {
            whole += 1;  // towards zero
        }
    }
    if (whole > std::numeric_limits<std::int64_t>::max()) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (whole < std::numeric_limits<std::int64_t>::min()) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(whole);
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
    // In 128 bits, so that the earliest tick counts do not overflow.
    const Int128 since1904 = Int128{ticks} - kTicks1601To1904;
    const std::int64_t whole = static_cast<std::int64_t>(since1904 / kTicksPerSecond);
    const std::int64_t rest =
        static_cast<std::int64_t>(since1904 - Int128{whole} * kTicksPerSecond);
    return FromSeconds(static_cast<double>(whole),
                       static_cast<double>(rest) / kTicksPerSecondAsDouble);
}

AbsTime AbsTime::FromSeconds(double whole, double fraction) {
    UInt128 a = 0;
    UInt128 b = 0;
    AbsTime limit{};
    // A part beyond the range makes the sum beyond it too.
    if (!ToFixed(whole, a, limit) || !ToFixed(fraction, b, limit)) {
        return limit;
    }
    Int128 sum;
    if (__builtin_add_overflow(static_cast<Int128>(a), static_cast<Int128>(b), &sum)) {
        return IsNegative(a) ? AbsTimeMin : AbsTimeMax;
    }
    return FromBits(static_cast<UInt128>(sum));
}

double AbsTime::AsDouble() const {
    const UInt128 bits = Bits(*this);
    const bool negative = IsNegative(bits);
    const UInt128 magnitude = negative ? -bits : bits;
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) {
        const auto word = static_cast<std::uint32_t>(magnitude >> (32 * i));
        sum += static_cast<double>(word) * detail::g_absTimeWeights.word[i];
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
    const UInt128 fractionTicks = UInt128{fraction} * kTicksPerSecond;
    const Int128 floor = (Int128{seconds} + kSeconds1601To1904) * kTicksPerSecond +
                         static_cast<Int128>(fractionTicks >> 64);
    return RoundToInteger(floor, static_cast<std::uint64_t>(fractionTicks), roundToNearest);
}

std::int64_t AbsTime::ToPosixSeconds(bool roundToNearest) const {
    return RoundToInteger(Int128{seconds} - kSeconds1904To1970, fraction, roundToNearest);
}

}  // namespace qv::zel::osdep
